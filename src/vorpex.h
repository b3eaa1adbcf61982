// Vorpex: the model of one class file, the error codes, the option bits and
// every function the modules share.
#ifndef VORPEX_H
#define VORPEX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Error codes. err_string[] holds one message per code, in the same order;
// keep the two in step (ERR_COUNT is checked against the table's size).
enum {
  ERR_NONE = 0,
  ERR_USAGE = 1,
  ERR_OPEN = 2,
  ERR_CLOSE = 3,
  ERR_EOF = 4,
  ERR_NOT_CLASS = 5,
  ERR_CP_COUNT_ZERO = 6,
  ERR_UNDEFINED_CONSTANT = 7,
  ERR_BAD_CP_INDEX = 8,
  ERR_CODE_LENGTH_ZERO = 9,
  ERR_READ = 10,
  ERR_NO_MEMORY = 11,
  ERR_FIELD_TYPE = 12,
  ERR_OPCODE = 13,
  ERR_WRITE = 14,
  ERR_COUNT = 15
};
extern const char *const err_string[ERR_COUNT];

// ---------------------------------------------------------------------------
// The option word: low eight bits are flags, bits 2-3 the output format.
enum {
  OPT_LVT = 0x01,         // list local variable tables
  OPT_LNT = 0x02,         // list line number tables
  OPT_FORMAT = 0x0C,      // two-bit format field
  OPT_VERBOSE = 0x10,     // progress and skipped-attribute notes on errfile
  OPT_FIELDS_ONLY = 0x20, // default listing without method bodies
  OPT_ATTRIBUTES = 0x80   // attribute-name summary
};
enum { FORMAT_DEFAULT = 0x00, FORMAT_JASMIN = 0x04, FORMAT_JAVAA = 0x08 };

extern int options;
extern int status;    // error code of the current step
extern FILE *errfile; // diagnostics: stderr or the -e log

// ---------------------------------------------------------------------------
// The model. Every record and array is allocated zero-filled; arrays are
// null when their count is 0.
enum {
  CONSTANT_Utf8 = 1,
  CONSTANT_Integer = 3,
  CONSTANT_Float = 4,
  CONSTANT_Long = 5,
  CONSTANT_Double = 6,
  CONSTANT_Class = 7,
  CONSTANT_String = 8,
  CONSTANT_Fieldref = 9,
  CONSTANT_Methodref = 10,
  CONSTANT_InterfaceMethodref = 11,
  CONSTANT_NameAndType = 12,
  // The later kinds: a pool that holds one of them gives the class the
  // later meanings (0xBA is invokedynamic).
  CONSTANT_MethodHandle = 15,
  CONSTANT_MethodType = 16,
  CONSTANT_Dynamic = 17,
  CONSTANT_InvokeDynamic = 18,
  CONSTANT_Module = 19,
  CONSTANT_Package = 20
};

struct ConstantPoolEntry {
  uint8_t tag; // 0 marks an empty slot (slot 0, the slot after Long/Double)
  uint16_t name_index;          // Class, NameAndType
  uint16_t string_index;        // String
  uint16_t class_index;         // the three ref kinds
  uint16_t name_and_type_index; // the three ref kinds
  uint16_t descriptor_index;    // NameAndType
  uint16_t length;              // Utf8: bytes in the file
  uint8_t *bytes;               // Utf8: the stored bytes plus a NUL
  union {
    int32_t int_value;
    float float_value;
    int64_t long_value;
    double double_value;
  };
};

struct ExceptionTableEntry {
  uint16_t start_pc, end_pc, handler_pc, catch_type;
};
struct LineNumberEntry {
  uint16_t start_pc, line_number;
};
struct LocalVariableEntry {
  uint16_t start_pc, length, name_index, descriptor_index, index;
};

// One record for every attribute kind; which members mean anything depends
// on the text of the name constant.
struct AttributeInfo {
  uint16_t attribute_name_index;
  uint32_t attribute_length;
  // SourceFile / ConstantValue
  uint16_t sourcefile_index;
  uint16_t constantvalue_index;
  // Code
  uint16_t max_stack;
  uint16_t max_locals;
  uint32_t code_length;
  uint8_t *code;
  uint16_t exception_table_length;
  ExceptionTableEntry *exception_table;
  uint16_t attributes_count;
  AttributeInfo **attributes;
  // Exceptions
  uint16_t number_of_exceptions;
  uint16_t *exception_index_table;
  // LineNumberTable
  uint16_t line_number_table_length;
  LineNumberEntry *line_number_table;
  // LocalVariableTable
  uint16_t local_variable_table_length;
  LocalVariableEntry *local_variable_table;
};

struct FieldInfo {
  uint16_t access_flags;
  uint16_t name_index;
  uint16_t descriptor_index;
  uint16_t attributes_count;
  AttributeInfo **attributes;
};
typedef FieldInfo MethodInfo;

struct ClassFile {
  bool later_kinds; // the pool holds a kind above CONSTANT_NameAndType
  uint32_t magic;
  uint16_t minor_version;
  uint16_t major_version;
  uint16_t constant_pool_count;
  ConstantPoolEntry *constant_pool;
  uint16_t access_flags;
  uint16_t this_class;
  uint16_t super_class;
  uint16_t interfaces_count;
  uint16_t *interfaces;
  uint16_t fields_count;
  FieldInfo *fields;
  uint16_t methods_count;
  MethodInfo *methods;
  uint16_t attributes_count;
  AttributeInfo **attributes;
};

// ---------------------------------------------------------------------------
// output: every byte of listing text on standard output goes through one
// buffer, handed to the system in large writes. Nothing on the listing path
// writes through stdio.
void out_init(int fd); // the descriptor the buffer is written to
// Collects the text in *sink instead (tests); null goes back to the
// descriptor.
void out_to_memory(std::string *sink);
// Hands everything buffered to the system; ERR_WRITE when it fails.
[[nodiscard]] int out_flush();
// The errno of the first write that failed, 0 while every write succeeded.
// After a failure the text is no longer written anywhere.
int out_error();
void out_u(uint32_t v);    // %u
void out_d(int32_t v);     // %d
void out_u5(uint32_t v);   // %5u
void out_d5(int32_t v);    // %5d
void out_oct3(unsigned v); // %03o
void out_hex4(unsigned v); // %04X
void out_hex2(unsigned v); // %02X
void out_i64(int64_t v);   // decimal text of a 64-bit value
void out_f(double v);      // %f
// A diagnostic on errfile, after the listing text written so far.
void diag(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One character on errfile (the -v progress dots), after the listing text.
void diag_char(char c);

// The text writers' fast path: the next free byte of the buffer and the
// end of the room the fast path may fill (no room at all while every line
// is flushed at its end, on a terminal).
extern char *out_next;
extern char *out_room_end;
void out_bytes_slow(const char *text, size_t n);
inline void out_bytes(const char *text, size_t n) {
  if (n <= static_cast<size_t>(out_room_end - out_next)) {
    memcpy(out_next, text, n);
    out_next += n;
  } else {
    out_bytes_slow(text, n);
  }
}
inline void out_str(const char *text) { out_bytes(text, strlen(text)); }
inline void out_char(char c) {
  if (out_next < out_room_end)
    *out_next++ = c;
  else
    out_bytes_slow(&c, 1);
}

// ---------------------------------------------------------------------------
// vorpex: banners (the build date is the compiler's __DATE__).
void print_info(FILE *stream);
void print_info_jasmin(FILE *stream);

// getbytes: big-endian readers; ERR_EOF at end of input, ERR_READ on error.
[[nodiscard]] int get_signed_byte(FILE *f, int8_t *v);
[[nodiscard]] int get_unsigned_byte(FILE *f, uint8_t *v);
[[nodiscard]] int get_signed_word(FILE *f, int16_t *v);
[[nodiscard]] int get_unsigned_word(FILE *f, uint16_t *v);
[[nodiscard]] int get_signed_dword(FILE *f, int32_t *v);
[[nodiscard]] int get_unsigned_dword(FILE *f, uint32_t *v);
// Reads exactly count bytes; ERR_READ when they are not all there.
[[nodiscard]] int get_bytes(FILE *f, uint8_t *dest, int32_t count);

// reclass: the reader and its release.
[[nodiscard]] int readClassFile(FILE *f, ClassFile **out);
void freeClassFile(ClassFile *cf);
[[nodiscard]] int readConstantPool(FILE *f, ClassFile *cf);
[[nodiscard]] int readInterfaces(FILE *f, ClassFile *cf);
[[nodiscard]] int readFields(FILE *f, ClassFile *cf);
[[nodiscard]] int readMethods(FILE *f, ClassFile *cf);
[[nodiscard]] int readAttribute(FILE *f, ClassFile *cf, AttributeInfo **slot);
[[nodiscard]] int readAttributes(FILE *f, ClassFile *cf);
void freeAttribute(ClassFile *cf, AttributeInfo *attribute);
// Deepest nesting of Code attributes inside Code attributes that is read.
constexpr int MAX_ATTRIBUTE_DEPTH = 16;

// Checked access to the pool: the entry at index when it exists and carries
// the wanted tag, otherwise null. Every renderer goes through these.
const ConstantPoolEntry *cp_entry(const ClassFile *cf, uint32_t index, int tag);
// The text of the Utf8 entry at index, or null.
const char *cp_utf8(const ClassFile *cf, uint32_t index);
// True when the attribute's name constant is a Utf8 equal to name.
bool isAttribute(const ClassFile *cf, const AttributeInfo *a, const char *name);
// The first attribute of the list with that name, or null.
AttributeInfo *findAttribute(const ClassFile *cf, AttributeInfo *const *list,
                             uint16_t count, const char *name);

// opcodes: the mnemonic of every opcode byte (0xBA as a classic file
// names it; opcodeName knows both meanings).
extern const char *const opcode_name[256];

// decode: the one instruction decoder of the code walkers. Every opcode has
// one operand kind; a walker renders an instruction by its kind.
enum OperandKind : uint8_t {
  KIND_NONE,            // no operand
  KIND_S1,              // bipush: signed byte
  KIND_S2,              // sipush: signed 16 bits
  KIND_CP1,             // ldc: pool index in one byte
  KIND_CP2,             // ldc_w, ldc2_w: 16-bit index of a constant
  KIND_CLASS,           // new, anewarray, checkcast, instanceof
  KIND_FIELD,           // getstatic .. putfield
  KIND_METHOD,          // invokevirtual, invokespecial, invokestatic
  KIND_INVOKEINTERFACE, // index, argument count, reserved byte
  KIND_INVOKEDYNAMIC,   // later files only: index and two filler bytes
  KIND_MULTIANEWARRAY,  // Class index and dimensions
  KIND_NEWARRAY,        // array type code
  KIND_LOCAL,           // loads and stores: local index
  KIND_IINC,            // local index and signed constant
  KIND_RET,             // local index
  KIND_BRANCH2,         // signed 16-bit displacement
  KIND_BRANCH4,         // signed 32-bit displacement
  KIND_TABLESWITCH,     // padding, default, low, high, jump offsets
  KIND_LOOKUPSWITCH,    // padding, default, npairs, (match, offset) pairs
  KIND_WIDE,            // the prefix; decoded as the form it modifies
  KIND_COUNT
};
extern const OperandKind operand_kind[256];

// One decoded instruction. Targets are absolute offsets, formed in 32 bits
// from the instruction's own offset (one before 0 wraps near 2^32).
struct Instruction {
  uint32_t offset;      // of the opcode byte, or of the wide prefix
  uint32_t length;      // of the whole instruction, prefix included
  const char *name;     // mnemonic of opcode
  uint8_t opcode;       // for a wide form, the modified opcode
  OperandKind kind;     // never KIND_WIDE; a wide form without operands: NONE
  bool wide;            // the wide prefix came first
  uint8_t count;        // invokeinterface arguments, multianewarray dimensions
  uint8_t atype;        // newarray type code
  uint16_t index;       // pool index
  uint16_t filler;      // invokeinterface: its last byte; invokedynamic: two
  uint16_t local;       // local-variable index (16 bits in a wide form)
  int32_t value;        // bipush, sipush, the iinc constant
  uint32_t target;      // branch target, or a switch's default target
  int32_t low, high;    // tableswitch bounds
  uint32_t rows;        // switch rows: high - low + 1 offsets, or npairs pairs
  const uint8_t *table; // a switch's first row
};

// Decodes the instruction at offset within code[0..code_length) and returns
// its length, or 0 when it is cut off by the end of the code or its switch
// counts are malformed: every walker ends its body after the last whole
// instruction. cf->later_kinds selects the meaning of 0xBA.
uint32_t decodeInstruction(const ClassFile *cf, const uint8_t *code,
                           uint32_t code_length, uint32_t offset,
                           Instruction *out);
// The mnemonic of op in a classic or a later file.
const char *opcodeName(uint8_t op, bool later_kinds);
int getPadding(int offset);
uint16_t u1tou2(const uint8_t *pos);
int u1tos2(const uint8_t *pos);
int32_t u1tos4(const uint8_t *pos);
// Row r of a decoded switch: its key and its absolute target.
inline int32_t switchKey(const Instruction *in, uint32_t r) {
  return in->kind == KIND_TABLESWITCH
             ? static_cast<int32_t>(int64_t{in->low} + r)
             : u1tos4(in->table + 8 * size_t{r});
}
inline uint32_t switchTarget(const Instruction *in, uint32_t r) {
  const uint8_t *row = in->kind == KIND_TABLESWITCH
                           ? in->table + 4 * size_t{r}
                           : in->table + 8 * size_t{r} + 4;
  return in->offset + static_cast<uint32_t>(u1tos4(row));
}

// packages: the prefixes dropped from class names in display form, ended by
// an empty string.
extern const char *const packages[24];

// lltoa: value in radix 2..36 into buf (65 bytes suffice); null and EDOM
// for any other radix.
char *lltoa(int64_t value, char *buf, int radix);

// shclass: listing selection, summary, default listing, text rendering.
int showClassFile(ClassFile *cf);
void showClassFile_attributes(ClassFile *cf);
void showClassFile_default(ClassFile *cf);
void showInterfaces(ClassFile *cf);
void showFields(ClassFile *cf);
void showMethods(ClassFile *cf);
void showCode(ClassFile *cf, AttributeInfo *code);
void showOpConstant(ClassFile *cf, uint16_t index);
// The element type of a newarray operand, with its leading blank.
void showNewarrayType(uint8_t type);
void showAccessFlags(uint16_t flags);
// The three modifier words a class header shows: public, final, abstract.
void showClassModifiers(uint16_t flags);
void showDescriptorNoArgs(ClassFile *cf, uint16_t index);
void showDescriptorArgs(ClassFile *cf, uint16_t index);
// Writes one type at pos (no brackets) and returns the position of its last
// character: the letter, or the ';' (or NUL) ending a class type.
const char *showFieldType(const char *pos);
void showUtf8(const char *text, uint16_t sourceForm);
void _showUtf8(const char *text, uint16_t count, uint16_t sourceForm);

// shattrib: default listing of attributes.
void showAttributeSourceFile(ClassFile *cf, AttributeInfo *a);
void showAttributeConstantValue(ClassFile *cf, AttributeInfo *a);
void showAttributeExceptions(ClassFile *cf, AttributeInfo *a);
void showAttributeCode(ClassFile *cf, AttributeInfo *a);
void showAttributeLineNumberTable(ClassFile *cf, AttributeInfo *a);
void showAttributeLocalVariableTable(ClassFile *cf, AttributeInfo *a);

// shconst: constants.
void showConstant(ClassFile *cf, uint16_t index);
void showConstantClass(ClassFile *cf, uint16_t index);
void showConstantFieldref(ClassFile *cf, uint16_t index);
void showConstantMethodref(ClassFile *cf, uint16_t index);
void showConstantInterfaceMethodref(ClassFile *cf, uint16_t index);
void showConstantString(ClassFile *cf, uint16_t index);
void showConstantInteger(ClassFile *cf, uint16_t index);
void showConstantFloat(ClassFile *cf, uint16_t index);
void showConstantDouble(ClassFile *cf, uint16_t index);
void showConstantLong(ClassFile *cf, uint16_t index);
void showConstantNameAndType(ClassFile *cf, uint16_t index);
void showConstantUtf8(ClassFile *cf, uint16_t index, uint16_t sourceForm);

// labels: the sorted label table of one Jasmin method body.
extern uint32_t *labels;
extern int num_labels;
int scanForLabels(ClassFile *cf, AttributeInfo *code);
int insertLabels(ClassFile *cf, AttributeInfo *code, uint32_t *table);
int qsort_label_cmp(const void *a, const void *b);
unsigned removeDuplicateLabels(uint32_t *table, unsigned count);
int isLabel(const uint32_t *table, int count, uint32_t offset);
int getLabel(const uint32_t *table, int count, uint32_t offset);

// shjasmin: the Jasmin listing.
int showClassFile_jasmin(ClassFile *cf);
void showInterfaces_jasmin(ClassFile *cf);
void showFields_jasmin(ClassFile *cf);
int showMethods_jasmin(ClassFile *cf);
int showAttributeCode_jasmin(ClassFile *cf, AttributeInfo *code);
int showCode_jasmin(ClassFile *cf, AttributeInfo *code);
void printLineNumberTableEntry(ClassFile *cf, AttributeInfo *code, int offset);
void printLocalVariableTableEntry(ClassFile *cf, AttributeInfo *code,
                                  int offset);
void printExceptionTableEntry(ClassFile *cf, AttributeInfo *code, int offset);

#endif
