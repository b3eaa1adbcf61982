// Vorpex: the model of one class file, the error codes, the option bits and
// every function the modules share.
#ifndef VORPEX_H
#define VORPEX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
void out_bytes(const char *text, size_t n);
void out_str(const char *text);
void out_char(char c);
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

// opcodes: mnemonic and fixed length per opcode byte.
extern const char *const opcode_name[256];
extern const int16_t opcode_length[256];

// packages: the prefixes dropped from class names in display form, ended by
// an empty string.
extern const char *const packages[24];

// lltoa: value in radix 2..36 into buf (65 bytes suffice); null and EDOM
// for any other radix.
char *lltoa(int64_t value, char *buf, int radix);

// shclass: instruction sizes and code operands.
int getPadding(int offset);
int nextOpcode(const uint8_t *pos, int offset);
uint16_t u1tou2(const uint8_t *pos);
int u1tos2(const uint8_t *pos);
int32_t u1tos4(const uint8_t *pos);
// Length of the instruction at offset within code[0..code_length), or 0 when
// it is cut off by the end of the code or its switch counts are malformed.
// Every walker stops its body at a 0.
uint32_t instructionLength(const uint8_t *code, uint32_t code_length,
                           uint32_t offset);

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
// The text the Jasmin listing writes for a loadable constant or a field's
// constant value: what the assembler turns back into the same constant.
void showConstant_jasmin(ClassFile *cf, uint16_t index);

// floattext: the text of a Float or Double constant. The "%f" text when it
// reads back as the same value (-0.0 is -0.000000, the infinities inf and
// -inf), otherwise the shortest digits that read back exactly, laid out as
// Java writes floating values (3.141592653589793, 6.673E-11, 1.0E-45).
// Every NaN is "NaN". buf holds FLOAT_TEXT_SIZE bytes; returns buf.
constexpr size_t FLOAT_TEXT_SIZE = 330; // "%f" of -DBL_MAX and the NUL fit
char *formatDouble(double value, char *buf);
char *formatFloat(float value, char *buf); // read back as a float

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
