// Mnemonic and fixed instruction length of every opcode byte.
#include "vorpex.h"

// Undefined bytes keep a name so that every byte can be listed.
constexpr const char *opcode_name[256] = {
    "nop",             // 0x00
    "aconst_null",     // 0x01
    "iconst_m1",       // 0x02
    "iconst_0",        // 0x03
    "iconst_1",        // 0x04
    "iconst_2",        // 0x05
    "iconst_3",        // 0x06
    "iconst_4",        // 0x07
    "iconst_5",        // 0x08
    "lconst_0",        // 0x09
    "lconst_1",        // 0x0A
    "fconst_0",        // 0x0B
    "fconst_1",        // 0x0C
    "fconst_2",        // 0x0D
    "dconst_0",        // 0x0E
    "dconst_1",        // 0x0F
    "bipush",          // 0x10
    "sipush",          // 0x11
    "ldc",             // 0x12
    "ldc_w",           // 0x13
    "ldc2_w",          // 0x14
    "iload",           // 0x15
    "lload",           // 0x16
    "fload",           // 0x17
    "dload",           // 0x18
    "aload",           // 0x19
    "iload_0",         // 0x1A
    "iload_1",         // 0x1B
    "iload_2",         // 0x1C
    "iload_3",         // 0x1D
    "lload_0",         // 0x1E
    "lload_1",         // 0x1F
    "lload_2",         // 0x20
    "lload_3",         // 0x21
    "fload_0",         // 0x22
    "fload_1",         // 0x23
    "fload_2",         // 0x24
    "fload_3",         // 0x25
    "dload_0",         // 0x26
    "dload_1",         // 0x27
    "dload_2",         // 0x28
    "dload_3",         // 0x29
    "aload_0",         // 0x2A
    "aload_1",         // 0x2B
    "aload_2",         // 0x2C
    "aload_3",         // 0x2D
    "iaload",          // 0x2E
    "laload",          // 0x2F
    "faload",          // 0x30
    "daload",          // 0x31
    "aaload",          // 0x32
    "baload",          // 0x33
    "caload",          // 0x34
    "saload",          // 0x35
    "istore",          // 0x36
    "lstore",          // 0x37
    "fstore",          // 0x38
    "dstore",          // 0x39
    "astore",          // 0x3A
    "istore_0",        // 0x3B
    "istore_1",        // 0x3C
    "istore_2",        // 0x3D
    "istore_3",        // 0x3E
    "lstore_0",        // 0x3F
    "lstore_1",        // 0x40
    "lstore_2",        // 0x41
    "lstore_3",        // 0x42
    "fstore_0",        // 0x43
    "fstore_1",        // 0x44
    "fstore_2",        // 0x45
    "fstore_3",        // 0x46
    "dstore_0",        // 0x47
    "dstore_1",        // 0x48
    "dstore_2",        // 0x49
    "dstore_3",        // 0x4A
    "astore_0",        // 0x4B
    "astore_1",        // 0x4C
    "astore_2",        // 0x4D
    "astore_3",        // 0x4E
    "iastore",         // 0x4F
    "lastore",         // 0x50
    "fastore",         // 0x51
    "dastore",         // 0x52
    "aastore",         // 0x53
    "bastore",         // 0x54
    "castore",         // 0x55
    "sastore",         // 0x56
    "pop",             // 0x57
    "pop2",            // 0x58
    "dup",             // 0x59
    "dup_x1",          // 0x5A
    "dup_x2",          // 0x5B
    "dup2",            // 0x5C
    "dup2_x1",         // 0x5D
    "dup2_x2",         // 0x5E
    "swap",            // 0x5F
    "iadd",            // 0x60
    "ladd",            // 0x61
    "fadd",            // 0x62
    "dadd",            // 0x63
    "isub",            // 0x64
    "lsub",            // 0x65
    "fsub",            // 0x66
    "dsub",            // 0x67
    "imul",            // 0x68
    "lmul",            // 0x69
    "fmul",            // 0x6A
    "dmul",            // 0x6B
    "idiv",            // 0x6C
    "ldiv",            // 0x6D
    "fdiv",            // 0x6E
    "ddiv",            // 0x6F
    "irem",            // 0x70
    "lrem",            // 0x71
    "frem",            // 0x72
    "drem",            // 0x73
    "ineg",            // 0x74
    "lneg",            // 0x75
    "fneg",            // 0x76
    "dneg",            // 0x77
    "ishl",            // 0x78
    "lshl",            // 0x79
    "ishr",            // 0x7A
    "lshr",            // 0x7B
    "iushr",           // 0x7C
    "lushr",           // 0x7D
    "iand",            // 0x7E
    "land",            // 0x7F
    "ior",             // 0x80
    "lor",             // 0x81
    "ixor",            // 0x82
    "lxor",            // 0x83
    "iinc",            // 0x84
    "i2l",             // 0x85
    "i2f",             // 0x86
    "i2d",             // 0x87
    "l2i",             // 0x88
    "l2f",             // 0x89
    "l2d",             // 0x8A
    "f2i",             // 0x8B
    "f2l",             // 0x8C
    "f2d",             // 0x8D
    "d2i",             // 0x8E
    "d2l",             // 0x8F
    "d2f",             // 0x90
    "i2b",             // 0x91
    "i2c",             // 0x92
    "i2s",             // 0x93
    "lcmp",            // 0x94
    "fcmpl",           // 0x95
    "fcmpg",           // 0x96
    "dcmpl",           // 0x97
    "dcmpg",           // 0x98
    "ifeq",            // 0x99
    "ifne",            // 0x9A
    "iflt",            // 0x9B
    "ifge",            // 0x9C
    "ifgt",            // 0x9D
    "ifle",            // 0x9E
    "if_icmpeq",       // 0x9F
    "if_icmpne",       // 0xA0
    "if_icmplt",       // 0xA1
    "if_icmpge",       // 0xA2
    "if_icmpgt",       // 0xA3
    "if_icmple",       // 0xA4
    "if_acmpeq",       // 0xA5
    "if_acmpne",       // 0xA6
    "goto",            // 0xA7
    "jsr",             // 0xA8
    "ret",             // 0xA9
    "tableswitch",     // 0xAA
    "lookupswitch",    // 0xAB
    "ireturn",         // 0xAC
    "lreturn",         // 0xAD
    "freturn",         // 0xAE
    "dreturn",         // 0xAF
    "areturn",         // 0xB0
    "return",          // 0xB1
    "getstatic",       // 0xB2
    "putstatic",       // 0xB3
    "getfield",        // 0xB4
    "putfield",        // 0xB5
    "invokevirtual",   // 0xB6
    "invokespecial",   // 0xB7
    "invokestatic",    // 0xB8
    "invokeinterface", // 0xB9
    "xxxunusedxxx",    // 0xBA
    "new",             // 0xBB
    "newarray",        // 0xBC
    "anewarray",       // 0xBD
    "arraylength",     // 0xBE
    "athrow",          // 0xBF
    "checkcast",       // 0xC0
    "instanceof",      // 0xC1
    "monitorenter",    // 0xC2
    "monitorexit",     // 0xC3
    "wide",            // 0xC4
    "multianewarray",  // 0xC5
    "ifnull",          // 0xC6
    "ifnonnull",       // 0xC7
    "goto_w",          // 0xC8
    "jsr_w",           // 0xC9
    "breakpoint",      // 0xCA
    "NO_OPCODE",       // 0xCB
    "NO_OPCODE",       // 0xCC
    "NO_OPCODE",       // 0xCD
    "NO_OPCODE",       // 0xCE
    "NO_OPCODE",       // 0xCF
    "NO_OPCODE",       // 0xD0
    "NO_OPCODE",       // 0xD1
    "NO_OPCODE",       // 0xD2
    "NO_OPCODE",       // 0xD3
    "NO_OPCODE",       // 0xD4
    "NO_OPCODE",       // 0xD5
    "NO_OPCODE",       // 0xD6
    "NO_OPCODE",       // 0xD7
    "NO_OPCODE",       // 0xD8
    "NO_OPCODE",       // 0xD9
    "NO_OPCODE",       // 0xDA
    "NO_OPCODE",       // 0xDB
    "NO_OPCODE",       // 0xDC
    "NO_OPCODE",       // 0xDD
    "NO_OPCODE",       // 0xDE
    "NO_OPCODE",       // 0xDF
    "NO_OPCODE",       // 0xE0
    "NO_OPCODE",       // 0xE1
    "NO_OPCODE",       // 0xE2
    "NO_OPCODE",       // 0xE3
    "NO_OPCODE",       // 0xE4
    "NO_OPCODE",       // 0xE5
    "NO_OPCODE",       // 0xE6
    "NO_OPCODE",       // 0xE7
    "NO_OPCODE",       // 0xE8
    "NO_OPCODE",       // 0xE9
    "NO_OPCODE",       // 0xEA
    "NO_OPCODE",       // 0xEB
    "NO_OPCODE",       // 0xEC
    "NO_OPCODE",       // 0xED
    "NO_OPCODE",       // 0xEE
    "NO_OPCODE",       // 0xEF
    "NO_OPCODE",       // 0xF0
    "NO_OPCODE",       // 0xF1
    "NO_OPCODE",       // 0xF2
    "NO_OPCODE",       // 0xF3
    "NO_OPCODE",       // 0xF4
    "NO_OPCODE",       // 0xF5
    "NO_OPCODE",       // 0xF6
    "NO_OPCODE",       // 0xF7
    "NO_OPCODE",       // 0xF8
    "NO_OPCODE",       // 0xF9
    "NO_OPCODE",       // 0xFA
    "NO_OPCODE",       // 0xFB
    "NO_OPCODE",       // 0xFC
    "NO_OPCODE",       // 0xFD
    "impdep1",         // 0xFE
    "impdep2",         // 0xFF
};

// Total length with the opcode; 99 marks the two switches, whose length
// depends on their operands; -1 marks bytes that are no instruction. wide
// counts its prefix byte alone.
constexpr int16_t opcode_length[256] = {
    1,  // 0x00 nop
    1,  // 0x01 aconst_null
    1,  // 0x02 iconst_m1
    1,  // 0x03 iconst_0
    1,  // 0x04 iconst_1
    1,  // 0x05 iconst_2
    1,  // 0x06 iconst_3
    1,  // 0x07 iconst_4
    1,  // 0x08 iconst_5
    1,  // 0x09 lconst_0
    1,  // 0x0A lconst_1
    1,  // 0x0B fconst_0
    1,  // 0x0C fconst_1
    1,  // 0x0D fconst_2
    1,  // 0x0E dconst_0
    1,  // 0x0F dconst_1
    2,  // 0x10 bipush
    3,  // 0x11 sipush
    2,  // 0x12 ldc
    3,  // 0x13 ldc_w
    3,  // 0x14 ldc2_w
    2,  // 0x15 iload
    2,  // 0x16 lload
    2,  // 0x17 fload
    2,  // 0x18 dload
    2,  // 0x19 aload
    1,  // 0x1A iload_0
    1,  // 0x1B iload_1
    1,  // 0x1C iload_2
    1,  // 0x1D iload_3
    1,  // 0x1E lload_0
    1,  // 0x1F lload_1
    1,  // 0x20 lload_2
    1,  // 0x21 lload_3
    1,  // 0x22 fload_0
    1,  // 0x23 fload_1
    1,  // 0x24 fload_2
    1,  // 0x25 fload_3
    1,  // 0x26 dload_0
    1,  // 0x27 dload_1
    1,  // 0x28 dload_2
    1,  // 0x29 dload_3
    1,  // 0x2A aload_0
    1,  // 0x2B aload_1
    1,  // 0x2C aload_2
    1,  // 0x2D aload_3
    1,  // 0x2E iaload
    1,  // 0x2F laload
    1,  // 0x30 faload
    1,  // 0x31 daload
    1,  // 0x32 aaload
    1,  // 0x33 baload
    1,  // 0x34 caload
    1,  // 0x35 saload
    2,  // 0x36 istore
    2,  // 0x37 lstore
    2,  // 0x38 fstore
    2,  // 0x39 dstore
    2,  // 0x3A astore
    1,  // 0x3B istore_0
    1,  // 0x3C istore_1
    1,  // 0x3D istore_2
    1,  // 0x3E istore_3
    1,  // 0x3F lstore_0
    1,  // 0x40 lstore_1
    1,  // 0x41 lstore_2
    1,  // 0x42 lstore_3
    1,  // 0x43 fstore_0
    1,  // 0x44 fstore_1
    1,  // 0x45 fstore_2
    1,  // 0x46 fstore_3
    1,  // 0x47 dstore_0
    1,  // 0x48 dstore_1
    1,  // 0x49 dstore_2
    1,  // 0x4A dstore_3
    1,  // 0x4B astore_0
    1,  // 0x4C astore_1
    1,  // 0x4D astore_2
    1,  // 0x4E astore_3
    1,  // 0x4F iastore
    1,  // 0x50 lastore
    1,  // 0x51 fastore
    1,  // 0x52 dastore
    1,  // 0x53 aastore
    1,  // 0x54 bastore
    1,  // 0x55 castore
    1,  // 0x56 sastore
    1,  // 0x57 pop
    1,  // 0x58 pop2
    1,  // 0x59 dup
    1,  // 0x5A dup_x1
    1,  // 0x5B dup_x2
    1,  // 0x5C dup2
    1,  // 0x5D dup2_x1
    1,  // 0x5E dup2_x2
    1,  // 0x5F swap
    1,  // 0x60 iadd
    1,  // 0x61 ladd
    1,  // 0x62 fadd
    1,  // 0x63 dadd
    1,  // 0x64 isub
    1,  // 0x65 lsub
    1,  // 0x66 fsub
    1,  // 0x67 dsub
    1,  // 0x68 imul
    1,  // 0x69 lmul
    1,  // 0x6A fmul
    1,  // 0x6B dmul
    1,  // 0x6C idiv
    1,  // 0x6D ldiv
    1,  // 0x6E fdiv
    1,  // 0x6F ddiv
    1,  // 0x70 irem
    1,  // 0x71 lrem
    1,  // 0x72 frem
    1,  // 0x73 drem
    1,  // 0x74 ineg
    1,  // 0x75 lneg
    1,  // 0x76 fneg
    1,  // 0x77 dneg
    1,  // 0x78 ishl
    1,  // 0x79 lshl
    1,  // 0x7A ishr
    1,  // 0x7B lshr
    1,  // 0x7C iushr
    1,  // 0x7D lushr
    1,  // 0x7E iand
    1,  // 0x7F land
    1,  // 0x80 ior
    1,  // 0x81 lor
    1,  // 0x82 ixor
    1,  // 0x83 lxor
    3,  // 0x84 iinc
    1,  // 0x85 i2l
    1,  // 0x86 i2f
    1,  // 0x87 i2d
    1,  // 0x88 l2i
    1,  // 0x89 l2f
    1,  // 0x8A l2d
    1,  // 0x8B f2i
    1,  // 0x8C f2l
    1,  // 0x8D f2d
    1,  // 0x8E d2i
    1,  // 0x8F d2l
    1,  // 0x90 d2f
    1,  // 0x91 i2b
    1,  // 0x92 i2c
    1,  // 0x93 i2s
    1,  // 0x94 lcmp
    1,  // 0x95 fcmpl
    1,  // 0x96 fcmpg
    1,  // 0x97 dcmpl
    1,  // 0x98 dcmpg
    3,  // 0x99 ifeq
    3,  // 0x9A ifne
    3,  // 0x9B iflt
    3,  // 0x9C ifge
    3,  // 0x9D ifgt
    3,  // 0x9E ifle
    3,  // 0x9F if_icmpeq
    3,  // 0xA0 if_icmpne
    3,  // 0xA1 if_icmplt
    3,  // 0xA2 if_icmpge
    3,  // 0xA3 if_icmpgt
    3,  // 0xA4 if_icmple
    3,  // 0xA5 if_acmpeq
    3,  // 0xA6 if_acmpne
    3,  // 0xA7 goto
    3,  // 0xA8 jsr
    2,  // 0xA9 ret
    99, // 0xAA tableswitch
    99, // 0xAB lookupswitch
    1,  // 0xAC ireturn
    1,  // 0xAD lreturn
    1,  // 0xAE freturn
    1,  // 0xAF dreturn
    1,  // 0xB0 areturn
    1,  // 0xB1 return
    3,  // 0xB2 getstatic
    3,  // 0xB3 putstatic
    3,  // 0xB4 getfield
    3,  // 0xB5 putfield
    3,  // 0xB6 invokevirtual
    3,  // 0xB7 invokespecial
    3,  // 0xB8 invokestatic
    5,  // 0xB9 invokeinterface
    1,  // 0xBA xxxunusedxxx
    3,  // 0xBB new
    2,  // 0xBC newarray
    3,  // 0xBD anewarray
    1,  // 0xBE arraylength
    1,  // 0xBF athrow
    3,  // 0xC0 checkcast
    3,  // 0xC1 instanceof
    1,  // 0xC2 monitorenter
    1,  // 0xC3 monitorexit
    1,  // 0xC4 wide
    4,  // 0xC5 multianewarray
    3,  // 0xC6 ifnull
    3,  // 0xC7 ifnonnull
    5,  // 0xC8 goto_w
    5,  // 0xC9 jsr_w
    1,  // 0xCA breakpoint
    -1, // 0xCB NO_OPCODE
    -1, // 0xCC NO_OPCODE
    -1, // 0xCD NO_OPCODE
    -1, // 0xCE NO_OPCODE
    -1, // 0xCF NO_OPCODE
    -1, // 0xD0 NO_OPCODE
    -1, // 0xD1 NO_OPCODE
    -1, // 0xD2 NO_OPCODE
    -1, // 0xD3 NO_OPCODE
    -1, // 0xD4 NO_OPCODE
    -1, // 0xD5 NO_OPCODE
    -1, // 0xD6 NO_OPCODE
    -1, // 0xD7 NO_OPCODE
    -1, // 0xD8 NO_OPCODE
    -1, // 0xD9 NO_OPCODE
    -1, // 0xDA NO_OPCODE
    -1, // 0xDB NO_OPCODE
    -1, // 0xDC NO_OPCODE
    -1, // 0xDD NO_OPCODE
    -1, // 0xDE NO_OPCODE
    -1, // 0xDF NO_OPCODE
    -1, // 0xE0 NO_OPCODE
    -1, // 0xE1 NO_OPCODE
    -1, // 0xE2 NO_OPCODE
    -1, // 0xE3 NO_OPCODE
    -1, // 0xE4 NO_OPCODE
    -1, // 0xE5 NO_OPCODE
    -1, // 0xE6 NO_OPCODE
    -1, // 0xE7 NO_OPCODE
    -1, // 0xE8 NO_OPCODE
    -1, // 0xE9 NO_OPCODE
    -1, // 0xEA NO_OPCODE
    -1, // 0xEB NO_OPCODE
    -1, // 0xEC NO_OPCODE
    -1, // 0xED NO_OPCODE
    -1, // 0xEE NO_OPCODE
    -1, // 0xEF NO_OPCODE
    -1, // 0xF0 NO_OPCODE
    -1, // 0xF1 NO_OPCODE
    -1, // 0xF2 NO_OPCODE
    -1, // 0xF3 NO_OPCODE
    -1, // 0xF4 NO_OPCODE
    -1, // 0xF5 NO_OPCODE
    -1, // 0xF6 NO_OPCODE
    -1, // 0xF7 NO_OPCODE
    -1, // 0xF8 NO_OPCODE
    -1, // 0xF9 NO_OPCODE
    -1, // 0xFA NO_OPCODE
    -1, // 0xFB NO_OPCODE
    -1, // 0xFC NO_OPCODE
    -1, // 0xFD NO_OPCODE
    -1, // 0xFE impdep1
    -1, // 0xFF impdep2
};

static constexpr bool same(const char *a, const char *b) {
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}
static_assert(same(opcode_name[0x00], "nop"));
static_assert(same(opcode_name[0x84], "iinc"));
static_assert(same(opcode_name[0xAA], "tableswitch"));
static_assert(same(opcode_name[0xBA], "xxxunusedxxx"));
static_assert(same(opcode_name[0xC4], "wide"));
static_assert(same(opcode_name[0xC9], "jsr_w"));
static_assert(same(opcode_name[0xCA], "breakpoint"));
static_assert(same(opcode_name[0xCB], "NO_OPCODE"));
static_assert(same(opcode_name[0xFD], "NO_OPCODE"));
static_assert(same(opcode_name[0xFF], "impdep2"));
static_assert(opcode_length[0x10] == 2 && opcode_length[0x11] == 3);
static_assert(opcode_length[0xAB] == 99 && opcode_length[0xB9] == 5);
static_assert(opcode_length[0xC4] == 1 && opcode_length[0xC5] == 4);
static_assert(opcode_length[0xCA] == 1 && opcode_length[0xCB] == -1);
