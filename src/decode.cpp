// The instruction decoder that the default listing, the label walk and the
// Jasmin listing share: one operand kind per opcode, and one function that
// measures an instruction and reads its operands.
#include "decode.h"

#include <cstring>

// The kind of every opcode byte. 0xBA has its later meaning here; in a
// classic file it is an unused byte (decodeInstruction knows).
constexpr OperandKind operand_kind[256] = {
    KIND_NONE,            // 0x00 nop
    KIND_NONE,            // 0x01 aconst_null
    KIND_NONE,            // 0x02 iconst_m1
    KIND_NONE,            // 0x03 iconst_0
    KIND_NONE,            // 0x04 iconst_1
    KIND_NONE,            // 0x05 iconst_2
    KIND_NONE,            // 0x06 iconst_3
    KIND_NONE,            // 0x07 iconst_4
    KIND_NONE,            // 0x08 iconst_5
    KIND_NONE,            // 0x09 lconst_0
    KIND_NONE,            // 0x0A lconst_1
    KIND_NONE,            // 0x0B fconst_0
    KIND_NONE,            // 0x0C fconst_1
    KIND_NONE,            // 0x0D fconst_2
    KIND_NONE,            // 0x0E dconst_0
    KIND_NONE,            // 0x0F dconst_1
    KIND_S1,              // 0x10 bipush
    KIND_S2,              // 0x11 sipush
    KIND_CP1,             // 0x12 ldc
    KIND_CP2,             // 0x13 ldc_w
    KIND_CP2,             // 0x14 ldc2_w
    KIND_LOCAL,           // 0x15 iload
    KIND_LOCAL,           // 0x16 lload
    KIND_LOCAL,           // 0x17 fload
    KIND_LOCAL,           // 0x18 dload
    KIND_LOCAL,           // 0x19 aload
    KIND_NONE,            // 0x1A iload_0
    KIND_NONE,            // 0x1B iload_1
    KIND_NONE,            // 0x1C iload_2
    KIND_NONE,            // 0x1D iload_3
    KIND_NONE,            // 0x1E lload_0
    KIND_NONE,            // 0x1F lload_1
    KIND_NONE,            // 0x20 lload_2
    KIND_NONE,            // 0x21 lload_3
    KIND_NONE,            // 0x22 fload_0
    KIND_NONE,            // 0x23 fload_1
    KIND_NONE,            // 0x24 fload_2
    KIND_NONE,            // 0x25 fload_3
    KIND_NONE,            // 0x26 dload_0
    KIND_NONE,            // 0x27 dload_1
    KIND_NONE,            // 0x28 dload_2
    KIND_NONE,            // 0x29 dload_3
    KIND_NONE,            // 0x2A aload_0
    KIND_NONE,            // 0x2B aload_1
    KIND_NONE,            // 0x2C aload_2
    KIND_NONE,            // 0x2D aload_3
    KIND_NONE,            // 0x2E iaload
    KIND_NONE,            // 0x2F laload
    KIND_NONE,            // 0x30 faload
    KIND_NONE,            // 0x31 daload
    KIND_NONE,            // 0x32 aaload
    KIND_NONE,            // 0x33 baload
    KIND_NONE,            // 0x34 caload
    KIND_NONE,            // 0x35 saload
    KIND_LOCAL,           // 0x36 istore
    KIND_LOCAL,           // 0x37 lstore
    KIND_LOCAL,           // 0x38 fstore
    KIND_LOCAL,           // 0x39 dstore
    KIND_LOCAL,           // 0x3A astore
    KIND_NONE,            // 0x3B istore_0
    KIND_NONE,            // 0x3C istore_1
    KIND_NONE,            // 0x3D istore_2
    KIND_NONE,            // 0x3E istore_3
    KIND_NONE,            // 0x3F lstore_0
    KIND_NONE,            // 0x40 lstore_1
    KIND_NONE,            // 0x41 lstore_2
    KIND_NONE,            // 0x42 lstore_3
    KIND_NONE,            // 0x43 fstore_0
    KIND_NONE,            // 0x44 fstore_1
    KIND_NONE,            // 0x45 fstore_2
    KIND_NONE,            // 0x46 fstore_3
    KIND_NONE,            // 0x47 dstore_0
    KIND_NONE,            // 0x48 dstore_1
    KIND_NONE,            // 0x49 dstore_2
    KIND_NONE,            // 0x4A dstore_3
    KIND_NONE,            // 0x4B astore_0
    KIND_NONE,            // 0x4C astore_1
    KIND_NONE,            // 0x4D astore_2
    KIND_NONE,            // 0x4E astore_3
    KIND_NONE,            // 0x4F iastore
    KIND_NONE,            // 0x50 lastore
    KIND_NONE,            // 0x51 fastore
    KIND_NONE,            // 0x52 dastore
    KIND_NONE,            // 0x53 aastore
    KIND_NONE,            // 0x54 bastore
    KIND_NONE,            // 0x55 castore
    KIND_NONE,            // 0x56 sastore
    KIND_NONE,            // 0x57 pop
    KIND_NONE,            // 0x58 pop2
    KIND_NONE,            // 0x59 dup
    KIND_NONE,            // 0x5A dup_x1
    KIND_NONE,            // 0x5B dup_x2
    KIND_NONE,            // 0x5C dup2
    KIND_NONE,            // 0x5D dup2_x1
    KIND_NONE,            // 0x5E dup2_x2
    KIND_NONE,            // 0x5F swap
    KIND_NONE,            // 0x60 iadd
    KIND_NONE,            // 0x61 ladd
    KIND_NONE,            // 0x62 fadd
    KIND_NONE,            // 0x63 dadd
    KIND_NONE,            // 0x64 isub
    KIND_NONE,            // 0x65 lsub
    KIND_NONE,            // 0x66 fsub
    KIND_NONE,            // 0x67 dsub
    KIND_NONE,            // 0x68 imul
    KIND_NONE,            // 0x69 lmul
    KIND_NONE,            // 0x6A fmul
    KIND_NONE,            // 0x6B dmul
    KIND_NONE,            // 0x6C idiv
    KIND_NONE,            // 0x6D ldiv
    KIND_NONE,            // 0x6E fdiv
    KIND_NONE,            // 0x6F ddiv
    KIND_NONE,            // 0x70 irem
    KIND_NONE,            // 0x71 lrem
    KIND_NONE,            // 0x72 frem
    KIND_NONE,            // 0x73 drem
    KIND_NONE,            // 0x74 ineg
    KIND_NONE,            // 0x75 lneg
    KIND_NONE,            // 0x76 fneg
    KIND_NONE,            // 0x77 dneg
    KIND_NONE,            // 0x78 ishl
    KIND_NONE,            // 0x79 lshl
    KIND_NONE,            // 0x7A ishr
    KIND_NONE,            // 0x7B lshr
    KIND_NONE,            // 0x7C iushr
    KIND_NONE,            // 0x7D lushr
    KIND_NONE,            // 0x7E iand
    KIND_NONE,            // 0x7F land
    KIND_NONE,            // 0x80 ior
    KIND_NONE,            // 0x81 lor
    KIND_NONE,            // 0x82 ixor
    KIND_NONE,            // 0x83 lxor
    KIND_IINC,            // 0x84 iinc
    KIND_NONE,            // 0x85 i2l
    KIND_NONE,            // 0x86 i2f
    KIND_NONE,            // 0x87 i2d
    KIND_NONE,            // 0x88 l2i
    KIND_NONE,            // 0x89 l2f
    KIND_NONE,            // 0x8A l2d
    KIND_NONE,            // 0x8B f2i
    KIND_NONE,            // 0x8C f2l
    KIND_NONE,            // 0x8D f2d
    KIND_NONE,            // 0x8E d2i
    KIND_NONE,            // 0x8F d2l
    KIND_NONE,            // 0x90 d2f
    KIND_NONE,            // 0x91 i2b
    KIND_NONE,            // 0x92 i2c
    KIND_NONE,            // 0x93 i2s
    KIND_NONE,            // 0x94 lcmp
    KIND_NONE,            // 0x95 fcmpl
    KIND_NONE,            // 0x96 fcmpg
    KIND_NONE,            // 0x97 dcmpl
    KIND_NONE,            // 0x98 dcmpg
    KIND_BRANCH2,         // 0x99 ifeq
    KIND_BRANCH2,         // 0x9A ifne
    KIND_BRANCH2,         // 0x9B iflt
    KIND_BRANCH2,         // 0x9C ifge
    KIND_BRANCH2,         // 0x9D ifgt
    KIND_BRANCH2,         // 0x9E ifle
    KIND_BRANCH2,         // 0x9F if_icmpeq
    KIND_BRANCH2,         // 0xA0 if_icmpne
    KIND_BRANCH2,         // 0xA1 if_icmplt
    KIND_BRANCH2,         // 0xA2 if_icmpge
    KIND_BRANCH2,         // 0xA3 if_icmpgt
    KIND_BRANCH2,         // 0xA4 if_icmple
    KIND_BRANCH2,         // 0xA5 if_acmpeq
    KIND_BRANCH2,         // 0xA6 if_acmpne
    KIND_BRANCH2,         // 0xA7 goto
    KIND_BRANCH2,         // 0xA8 jsr
    KIND_RET,             // 0xA9 ret
    KIND_TABLESWITCH,     // 0xAA tableswitch
    KIND_LOOKUPSWITCH,    // 0xAB lookupswitch
    KIND_NONE,            // 0xAC ireturn
    KIND_NONE,            // 0xAD lreturn
    KIND_NONE,            // 0xAE freturn
    KIND_NONE,            // 0xAF dreturn
    KIND_NONE,            // 0xB0 areturn
    KIND_NONE,            // 0xB1 return
    KIND_FIELD,           // 0xB2 getstatic
    KIND_FIELD,           // 0xB3 putstatic
    KIND_FIELD,           // 0xB4 getfield
    KIND_FIELD,           // 0xB5 putfield
    KIND_METHOD,          // 0xB6 invokevirtual
    KIND_METHOD,          // 0xB7 invokespecial
    KIND_METHOD,          // 0xB8 invokestatic
    KIND_INVOKEINTERFACE, // 0xB9 invokeinterface
    KIND_INVOKEDYNAMIC,   // 0xBA invokedynamic (later files; classic: unused)
    KIND_CLASS,           // 0xBB new
    KIND_NEWARRAY,        // 0xBC newarray
    KIND_CLASS,           // 0xBD anewarray
    KIND_NONE,            // 0xBE arraylength
    KIND_NONE,            // 0xBF athrow
    KIND_CLASS,           // 0xC0 checkcast
    KIND_CLASS,           // 0xC1 instanceof
    KIND_NONE,            // 0xC2 monitorenter
    KIND_NONE,            // 0xC3 monitorexit
    KIND_WIDE,            // 0xC4 wide
    KIND_MULTIANEWARRAY,  // 0xC5 multianewarray
    KIND_BRANCH2,         // 0xC6 ifnull
    KIND_BRANCH2,         // 0xC7 ifnonnull
    KIND_BRANCH4,         // 0xC8 goto_w
    KIND_BRANCH4,         // 0xC9 jsr_w
    KIND_NONE,            // 0xCA breakpoint
    KIND_NONE,            // 0xCB NO_OPCODE
    KIND_NONE,            // 0xCC NO_OPCODE
    KIND_NONE,            // 0xCD NO_OPCODE
    KIND_NONE,            // 0xCE NO_OPCODE
    KIND_NONE,            // 0xCF NO_OPCODE
    KIND_NONE,            // 0xD0 NO_OPCODE
    KIND_NONE,            // 0xD1 NO_OPCODE
    KIND_NONE,            // 0xD2 NO_OPCODE
    KIND_NONE,            // 0xD3 NO_OPCODE
    KIND_NONE,            // 0xD4 NO_OPCODE
    KIND_NONE,            // 0xD5 NO_OPCODE
    KIND_NONE,            // 0xD6 NO_OPCODE
    KIND_NONE,            // 0xD7 NO_OPCODE
    KIND_NONE,            // 0xD8 NO_OPCODE
    KIND_NONE,            // 0xD9 NO_OPCODE
    KIND_NONE,            // 0xDA NO_OPCODE
    KIND_NONE,            // 0xDB NO_OPCODE
    KIND_NONE,            // 0xDC NO_OPCODE
    KIND_NONE,            // 0xDD NO_OPCODE
    KIND_NONE,            // 0xDE NO_OPCODE
    KIND_NONE,            // 0xDF NO_OPCODE
    KIND_NONE,            // 0xE0 NO_OPCODE
    KIND_NONE,            // 0xE1 NO_OPCODE
    KIND_NONE,            // 0xE2 NO_OPCODE
    KIND_NONE,            // 0xE3 NO_OPCODE
    KIND_NONE,            // 0xE4 NO_OPCODE
    KIND_NONE,            // 0xE5 NO_OPCODE
    KIND_NONE,            // 0xE6 NO_OPCODE
    KIND_NONE,            // 0xE7 NO_OPCODE
    KIND_NONE,            // 0xE8 NO_OPCODE
    KIND_NONE,            // 0xE9 NO_OPCODE
    KIND_NONE,            // 0xEA NO_OPCODE
    KIND_NONE,            // 0xEB NO_OPCODE
    KIND_NONE,            // 0xEC NO_OPCODE
    KIND_NONE,            // 0xED NO_OPCODE
    KIND_NONE,            // 0xEE NO_OPCODE
    KIND_NONE,            // 0xEF NO_OPCODE
    KIND_NONE,            // 0xF0 NO_OPCODE
    KIND_NONE,            // 0xF1 NO_OPCODE
    KIND_NONE,            // 0xF2 NO_OPCODE
    KIND_NONE,            // 0xF3 NO_OPCODE
    KIND_NONE,            // 0xF4 NO_OPCODE
    KIND_NONE,            // 0xF5 NO_OPCODE
    KIND_NONE,            // 0xF6 NO_OPCODE
    KIND_NONE,            // 0xF7 NO_OPCODE
    KIND_NONE,            // 0xF8 NO_OPCODE
    KIND_NONE,            // 0xF9 NO_OPCODE
    KIND_NONE,            // 0xFA NO_OPCODE
    KIND_NONE,            // 0xFB NO_OPCODE
    KIND_NONE,            // 0xFC NO_OPCODE
    KIND_NONE,            // 0xFD NO_OPCODE
    KIND_NONE,            // 0xFE impdep1
    KIND_NONE,            // 0xFF impdep2
};
static_assert(operand_kind[0x00] == KIND_NONE && operand_kind[0x10] == KIND_S1);
static_assert(operand_kind[0x11] == KIND_S2 && operand_kind[0x12] == KIND_CP1);
static_assert(operand_kind[0x14] == KIND_CP2 &&
              operand_kind[0x3A] == KIND_LOCAL);
static_assert(operand_kind[0x3B] == KIND_NONE &&
              operand_kind[0x84] == KIND_IINC);
static_assert(operand_kind[0x99] == KIND_BRANCH2 &&
              operand_kind[0xA9] == KIND_RET);
static_assert(operand_kind[0xAA] == KIND_TABLESWITCH);
static_assert(operand_kind[0xAB] == KIND_LOOKUPSWITCH);
static_assert(operand_kind[0xB5] == KIND_FIELD &&
              operand_kind[0xB8] == KIND_METHOD);
static_assert(operand_kind[0xB9] == KIND_INVOKEINTERFACE);
static_assert(operand_kind[0xBA] == KIND_INVOKEDYNAMIC);
static_assert(operand_kind[0xBC] == KIND_NEWARRAY &&
              operand_kind[0xC1] == KIND_CLASS);
static_assert(operand_kind[0xC4] == KIND_WIDE);
static_assert(operand_kind[0xC5] == KIND_MULTIANEWARRAY);
static_assert(operand_kind[0xC7] == KIND_BRANCH2 &&
              operand_kind[0xC9] == KIND_BRANCH4);
static_assert(operand_kind[0xCA] == KIND_NONE &&
              operand_kind[0xFF] == KIND_NONE);

// Whole length of an instruction of each kind, opcode included; 0 for the
// kinds whose length their operands give.
static constexpr uint8_t kind_length[KIND_COUNT] = {
    1, // KIND_NONE
    2, // KIND_S1
    3, // KIND_S2
    2, // KIND_CP1
    3, // KIND_CP2
    3, // KIND_CLASS
    3, // KIND_FIELD
    3, // KIND_METHOD
    5, // KIND_INVOKEINTERFACE
    5, // KIND_INVOKEDYNAMIC
    4, // KIND_MULTIANEWARRAY
    2, // KIND_NEWARRAY
    2, // KIND_LOCAL
    3, // KIND_IINC
    2, // KIND_RET
    3, // KIND_BRANCH2
    5, // KIND_BRANCH4
    0, // KIND_TABLESWITCH
    0, // KIND_LOOKUPSWITCH
    0, // KIND_WIDE
};
static_assert(kind_length[KIND_INVOKEDYNAMIC] == 5 &&
              kind_length[KIND_WIDE] == 0);

// An instruction names an offset by its kind: a branch or a switch.
static constexpr bool namesOffset(OperandKind kind) {
  return kind == KIND_BRANCH2 || kind == KIND_BRANCH4 ||
         kind == KIND_TABLESWITCH || kind == KIND_LOOKUPSWITCH;
}

constexpr struct StepLengths {
  uint8_t of[256];
  constexpr StepLengths() : of() {
    for (int op = 0; op < 256; op++) {
      OperandKind kind = operand_kind[op];
      // 0xBA's length depends on the file; wide's on what follows it.
      if (op != 0xBA && !namesOffset(kind))
        of[op] = kind_length[kind];
    }
  }
} step_lengths;
static_assert(step_lengths.of[0x00] == 1 && step_lengths.of[0x11] == 3 &&
              step_lengths.of[0x99] == 0 && step_lengths.of[0xAA] == 0 &&
              step_lengths.of[0xB9] == 5 && step_lengths.of[0xBA] == 0 &&
              step_lengths.of[0xC4] == 0 && step_lengths.of[0xC8] == 0);
const uint8_t *const step_length = step_lengths.of;

const char *opcodeName(uint8_t op, bool later_kinds) {
  return op == 0xBA && later_kinds ? "invokedynamic" : opcode_name[op];
}

int getPadding(int offset) { return 3 - (offset & 3); }

uint16_t u1tou2(const uint8_t *pos) {
  return static_cast<uint16_t>((pos[0] << 8) | pos[1]);
}

int u1tos2(const uint8_t *pos) { return static_cast<int16_t>(u1tou2(pos)); }

int32_t u1tos4(const uint8_t *pos) {
  return static_cast<int32_t>((uint32_t{pos[0]} << 24) |
                              (uint32_t{pos[1]} << 16) |
                              (uint32_t{pos[2]} << 8) | pos[3]);
}

// The length of every mnemonic, so that a walker writes it without strlen.
static const struct NameLengths {
  uint8_t of[256];
  NameLengths() : of() {
    for (int op = 0; op < 256; op++)
      of[op] = static_cast<uint8_t>(strlen(opcode_name[op]));
  }
} name_lengths;

// The wide prefix: a load, store or ret takes a 16-bit local, iinc a 16-bit
// local and constant; after any other opcode the prefix and that opcode
// stand alone, and the bytes after them are instructions of their own.
static uint32_t decodeWide(bool later, const uint8_t *p, uint32_t remaining,
                           Instruction *out) {
  if (remaining < 2)
    return 0;
  uint8_t m = p[1];
  OperandKind kind = operand_kind[m];
  uint32_t length = kind == KIND_IINC                        ? 6
                    : kind == KIND_LOCAL || kind == KIND_RET ? 4
                                                             : 2;
  if (length > remaining)
    return 0;
  out->opcode = m;
  out->name = opcodeName(m, later);
  out->name_length = static_cast<uint8_t>(strlen(out->name));
  out->wide = true;
  if (length == 2) {
    kind = KIND_NONE;
  } else {
    out->local = u1tou2(p + 2);
    if (kind == KIND_IINC)
      out->value = u1tos2(p + 4);
  }
  out->kind = kind;
  out->length = length;
  return length;
}

// The two switches: the padding that aligns their fields on a multiple of 4
// from the start of the code, their head, then their rows. A count that
// gives no rows (high below low - 1, a negative npairs) or rows beyond the
// code is refused.
static uint32_t decodeSwitch(const uint8_t *p, uint32_t offset,
                             uint32_t remaining, Instruction *out) {
  bool table = out->kind == KIND_TABLESWITCH;
  uint32_t pad =
      static_cast<uint32_t>(getPadding(static_cast<int>(offset & 3)));
  uint64_t head = 1u + pad + (table ? 12 : 8);
  if (head > remaining)
    return 0;
  const uint8_t *q = p + 1 + pad;
  out->target = offset + static_cast<uint32_t>(u1tos4(q));
  int64_t rows;
  if (table) {
    out->low = u1tos4(q + 4);
    out->high = u1tos4(q + 8);
    rows = int64_t{out->high} - out->low + 1;
  } else {
    rows = u1tos4(q + 4);
  }
  if (rows < 0 ||
      head + static_cast<uint64_t>(rows) * (table ? 4 : 8) > remaining)
    return 0;
  out->rows = static_cast<uint32_t>(rows);
  out->table = q + (table ? 12 : 8);
  out->length = static_cast<uint32_t>(head) + out->rows * (table ? 4 : 8);
  return out->length;
}

// The operands of an instruction of a fixed-length kind.
static inline void readFixedOperands(OperandKind kind, const uint8_t *p,
                                     uint32_t offset, Instruction *out) {
  switch (kind) {
  case KIND_S1: out->value = static_cast<int8_t>(p[1]); break;
  case KIND_S2: out->value = u1tos2(p + 1); break;
  case KIND_CP1: out->index = p[1]; break;
  case KIND_CP2:
  case KIND_CLASS:
  case KIND_FIELD:
  case KIND_METHOD: out->index = u1tou2(p + 1); break;
  case KIND_INVOKEINTERFACE:
    out->index = u1tou2(p + 1);
    out->count = p[3];
    out->filler = p[4];
    break;
  case KIND_INVOKEDYNAMIC:
    out->index = u1tou2(p + 1);
    out->filler = u1tou2(p + 3);
    break;
  case KIND_MULTIANEWARRAY:
    out->index = u1tou2(p + 1);
    out->count = p[3];
    break;
  case KIND_NEWARRAY: out->atype = p[1]; break;
  case KIND_LOCAL:
  case KIND_RET: out->local = p[1]; break;
  case KIND_IINC:
    out->local = p[1];
    out->value = static_cast<int8_t>(p[2]);
    break;
  case KIND_BRANCH2:
    out->target = offset + static_cast<uint32_t>(u1tos2(p + 1));
    break;
  case KIND_BRANCH4:
    out->target = offset + static_cast<uint32_t>(u1tos4(p + 1));
    break;
  default: break;
  }
}

// Any instruction, also a cut-off one, a switch, a wide form and 0xBA.
__attribute__((noinline)) static uint32_t
decodeAny(const ClassFile *cf, const uint8_t *code, uint32_t code_length,
          uint32_t offset, Instruction *out) {
  out->length = 0;
  if (offset >= code_length)
    return 0;
  const uint8_t *p = code + offset;
  uint32_t remaining = code_length - offset;
  uint8_t op = p[0];
  bool later = cf->later_kinds;
  OperandKind kind = operand_kind[op];
  if (kind == KIND_INVOKEDYNAMIC && !later)
    kind = KIND_NONE;
  out->offset = offset;
  out->opcode = op;
  if (op == 0xBA) {
    out->name = opcodeName(op, later);
    out->name_length = static_cast<uint8_t>(strlen(out->name));
  } else {
    out->name = opcode_name[op];
    out->name_length = name_lengths.of[op];
  }
  out->kind = kind;
  out->wide = false;
  if (kind == KIND_WIDE)
    return decodeWide(later, p, remaining, out);
  if (kind == KIND_TABLESWITCH || kind == KIND_LOOKUPSWITCH)
    return decodeSwitch(p, offset, remaining, out);
  uint32_t length = kind_length[kind];
  if (length > remaining)
    return 0;
  readFixedOperands(kind, p, offset, out);
  out->length = length;
  return length;
}

// The common case without calls: a whole instruction of a fixed length,
// not 0xBA (whose meaning depends on the file).
uint32_t decodeInstruction(const ClassFile *cf, const uint8_t *code,
                           uint32_t code_length, uint32_t offset,
                           Instruction *out) {
  if (offset < code_length) {
    const uint8_t *p = code + offset;
    uint8_t op = p[0];
    OperandKind kind = operand_kind[op];
    uint32_t length = kind_length[kind];
    // A length of 0 is a kind whose operands give it.
    if (kind != KIND_INVOKEDYNAMIC && length != 0 &&
        length <= code_length - offset) {
      out->offset = offset;
      out->opcode = op;
      out->name = opcode_name[op];
      out->name_length = name_lengths.of[op];
      out->kind = kind;
      out->wide = false;
      readFixedOperands(kind, p, offset, out);
      out->length = length;
      return length;
    }
  }
  return decodeAny(cf, code, code_length, offset, out);
}
