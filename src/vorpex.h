// Vorpex: the model of one class file, the error codes, the option bits,
// and the functions of the design's modules (the driver's banners, the
// stream readers, the reader, the tables, the listings and the labels).
// What an extension module provides is declared in its own header.
#ifndef VORPEX_H
#define VORPEX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Listing; // listing.h: the context every listing function is passed
struct Cursor;  // cursor.h: the reader's bounds-checked view of the bytes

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
  OPT_EXTENDED = 0x40,    // -x: the constant pool and every attribute decoded
  OPT_ATTRIBUTES = 0x80   // attribute-name summary
};
enum {
  FORMAT_DEFAULT = 0x00,
  FORMAT_JASMIN = 0x04,
  FORMAT_JAVAA = 0x08,
  FORMAT_ASM = 0x0C // the assembly listing (shasm.h), read under OPT_EXTENDED
};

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
  uint8_t reference_kind;       // MethodHandle: 1..9 when valid, as read
  uint16_t name_index;          // Class, NameAndType, Module, Package
  uint16_t string_index;        // String
  uint16_t class_index;         // the three ref kinds
  uint16_t name_and_type_index; // the three ref kinds, Dynamic, InvokeDynamic
  uint16_t descriptor_index;    // NameAndType, MethodType
  uint16_t reference_index;     // MethodHandle
  uint16_t bootstrap_method_attr_index; // Dynamic, InvokeDynamic: a row of
                                        // BootstrapMethods, not checked here
  uint16_t length;                      // Utf8: bytes in the file
  uint8_t *bytes;                       // Utf8: the stored bytes plus a NUL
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
// One row of a BootstrapMethods attribute.
struct BootstrapMethod {
  uint16_t bootstrap_method_ref;
  uint16_t num_bootstrap_arguments;
  uint16_t *bootstrap_arguments; // null when the count is 0
};

// The attribute kinds, resolved from the name constant when an attribute is
// read: one value per row of attribute_kinds (attributes.h), in its order.
enum AttributeKind : uint8_t {
  ATTR_UNKNOWN, // any other name, or a name index that is no Utf8
  ATTR_CONSTANT_VALUE,
  ATTR_CODE,
  ATTR_STACK_MAP_TABLE,
  ATTR_BOOTSTRAP_METHODS, // only in a file whose pool holds a later kind
  ATTR_NEST_HOST,
  ATTR_NEST_MEMBERS,
  ATTR_PERMITTED_SUBCLASSES,
  ATTR_EXCEPTIONS,
  ATTR_INNER_CLASSES,
  ATTR_ENCLOSING_METHOD,
  ATTR_SYNTHETIC,
  ATTR_SIGNATURE,
  ATTR_RECORD,
  ATTR_SOURCE_FILE,
  ATTR_LINE_NUMBER_TABLE,
  ATTR_LOCAL_VARIABLE_TABLE,
  ATTR_LOCAL_VARIABLE_TYPE_TABLE,
  ATTR_SOURCE_DEBUG_EXTENSION,
  ATTR_DEPRECATED,
  ATTR_RUNTIME_VISIBLE_ANNOTATIONS,
  ATTR_RUNTIME_INVISIBLE_ANNOTATIONS,
  ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS,
  ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS,
  ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS,
  ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS,
  ATTR_ANNOTATION_DEFAULT,
  ATTR_METHOD_PARAMETERS,
  ATTR_MODULE,
  ATTR_MODULE_PACKAGES,
  ATTR_MODULE_MAIN_CLASS,
  ATTR_MODULE_HASHES, // the JDK's own: jmods and the run-time image
  ATTR_MODULE_TARGET,
  ATTR_MODULE_RESOLUTION,
  ATTR_KIND_COUNT
};
struct ExtendedAttribute; // attributes.h

// One record for every attribute kind; which members mean anything depends
// on its kind.
struct AttributeInfo {
  uint16_t attribute_name_index;
  uint32_t attribute_length;
  AttributeKind kind;
  // -x: the decoded body of every kind the classic reader skips (an
  // unknown one's bytes); null without -x and for the classic kinds, but
  // for BootstrapMethods, whose bytes it keeps (for the assembly listing).
  ExtendedAttribute *x;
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
  // BootstrapMethods, read only in a file with later kinds. The rows are
  // read within attribute_length: bootstrap_methods holds the whole rows
  // found there, and bootstrap_methods_cut says that the count, or a row it
  // promises, did not fit.
  uint16_t num_bootstrap_methods; // as stored
  uint16_t bootstrap_methods_read;
  bool bootstrap_methods_cut;
  BootstrapMethod *bootstrap_methods;
};

struct FieldInfo {
  uint16_t access_flags;
  uint16_t name_index;
  uint16_t descriptor_index;
  uint16_t attributes_count;
  AttributeInfo **attributes;
};
typedef FieldInfo MethodInfo;

// The render cache: text a renderer wrote for one pool index, kept per
// form in the model's arena, so that a constant named again is one copy.
enum RenderForm {
  RENDER_OP_CONSTANT,     // showOpConstant: "<Method ...>"
  RENDER_UTF8,            // showConstantUtf8, display form off
  RENDER_UTF8_DISPLAY,    // showConstantUtf8, display form on
  RENDER_DESCRIPTOR_TYPE, // showDescriptorNoArgs
  RENDER_DESCRIPTOR_ARGS, // showDescriptorArgs
  RENDER_MEMBER,          // the Jasmin " class/namedescriptor"
  RENDER_MEMBER_BLANK,    // the Jasmin " class/name descriptor"
  RENDER_FORMS
};
struct RenderedText {
  const char *text; // null until rendered
  uint32_t length;
};
constexpr unsigned RENDER_CHUNK_BITS = 6;
constexpr unsigned RENDER_CHUNK = 1u << RENDER_CHUNK_BITS;
constexpr size_t RENDER_ROOM = 4096;
constexpr unsigned ATTR_NAME_SLOTS = 64;

// True when the bytes start with a class file's magic number, 0xCAFEBABE.
inline bool classMagic(const uint8_t *data, size_t size) {
  return size >= 4 && data[0] == 0xCA && data[1] == 0xFE && data[2] == 0xBA &&
         data[3] == 0xBE;
}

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
  // Where every record and array of this model lives; freeClassFile
  // releases it at once.
  struct ArenaBlock *arena;
  // Per form, one entry per pool index in chunks of RENDER_CHUNK (a chunk
  // is null until an index in it is rendered), and the option word the
  // texts were rendered under.
  RenderedText **rendered[RENDER_FORMS];
  int rendered_options;
  // Where the next rendered text is kept: the rest of a piece of the arena
  // taken RENDER_ROOM bytes at a time.
  char *render_room;
  size_t render_left;
  // The attribute kinds attributeKindOf resolved last: a name index (0
  // for none) and its kind per slot, the slot being the index modulo
  // ATTR_NAME_SLOTS. A class names few attributes, each once per member.
  mutable uint16_t kind_names[ATTR_NAME_SLOTS];
  mutable AttributeKind kind_of_name[ATTR_NAME_SLOTS];
};

// ---------------------------------------------------------------------------
// banner: the banners of the listings, and the build date ("Mmm dd yyyy",
// the compiler's __DATE__).
extern const char build_date[];
// Lines of text: on standard output through lc's output (listing text),
// on any other stream through stdio.
void writeBanner(Listing *lc, FILE *stream, const char *const *parts, size_t n);
void print_info(Listing *lc, FILE *stream);
void print_info_jasmin(Listing *lc, FILE *stream);

// getbytes: the input as bytes in memory (the readers over them: cursor.h).
// Reads what is left of f into one buffer that every call reuses (valid
// until the next call): the known size in one read for a regular file,
// otherwise up to the end. ERR_READ when the stream cannot be read.
[[nodiscard]] int readStream(Listing *lc, FILE *f, const uint8_t **data,
                             size_t *size);
// The same for a descriptor (a named file, standard input): a regular
// file's size from fstat in one read, with no stream in between.
[[nodiscard]] int readFile(Listing *lc, int fd, const uint8_t **data,
                           size_t *size);

// reclass: the reader and its release. readClassFile reads the stream to
// its end and reads the class from those bytes; readClassData reads one
// from memory (an archive entry, the fuzzer's bytes). Bytes after the
// class's attributes are ignored.
[[nodiscard]] int readClassFile(Listing *lc, FILE *f, ClassFile **out);
[[nodiscard]] int readClassData(Listing *lc, const uint8_t *data, size_t size,
                                ClassFile **out);
void freeClassFile(Listing *lc, ClassFile *cf);
// n bytes from the model's arena (8-aligned, not cleared), or null when
// there is no memory or the model has no arena.
void *arenaAlloc(ClassFile *cf, size_t n);
// The steps, for a model whose arena and counts readClassData has set up.
[[nodiscard]] int readConstantPool(Listing *lc, Cursor *c, ClassFile *cf);
[[nodiscard]] int readInterfaces(Listing *lc, Cursor *c, ClassFile *cf);
[[nodiscard]] int readFields(Listing *lc, Cursor *c, ClassFile *cf);
[[nodiscard]] int readMethods(Listing *lc, Cursor *c, ClassFile *cf);
// One attribute into *slot, with every attribute nested below it at any
// depth. On failure the slot may hold a partly filled record, released with
// the rest of the model.
[[nodiscard]] int readAttribute(Listing *lc, Cursor *c, ClassFile *cf,
                                AttributeInfo **slot);
[[nodiscard]] int readAttributes(Listing *lc, Cursor *c, ClassFile *cf);
// An empty model with its own arena (cf->arena), or null when there is no
// memory; freeClassFile releases it. size_hint is the input's size.
ClassFile *newClassFile(Listing *lc, size_t size_hint);

// Checked access to the pool: the entry at index when it exists and carries
// the wanted tag, otherwise null. Every renderer goes through these (inline:
// they are called for nearly every piece of a listing).
inline const ConstantPoolEntry *cp_entry(const ClassFile *cf, uint32_t index,
                                         int tag) {
  if (cf == nullptr || index == 0 || index >= cf->constant_pool_count ||
      cf->constant_pool == nullptr)
    return nullptr;
  const ConstantPoolEntry *e = &cf->constant_pool[index];
  return e->tag == tag ? e : nullptr;
}
// The text of the Utf8 entry at index, or null.
inline const char *cp_utf8(const ClassFile *cf, uint32_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Utf8);
  return e != nullptr && e->bytes != nullptr
             ? reinterpret_cast<const char *>(e->bytes)
             : nullptr;
}
// True when the attribute's name constant is a Utf8 equal to name.
bool isAttribute(const ClassFile *cf, const AttributeInfo *a, const char *name);
// The first attribute of the list with that name, or null.
AttributeInfo *findAttribute(const ClassFile *cf, AttributeInfo *const *list,
                             uint16_t count, const char *name);

// opcodes: the mnemonic of every opcode byte (0xBA as a classic file
// names it; opcodeName knows both meanings).
extern const char *const opcode_name[256];

// packages: the prefixes dropped from class names in display form, ended by
// an empty string.
extern const char *const packages[24];

// lltoa: value in radix 2..36 into buf (65 bytes suffice); null and EDOM
// for any other radix.
char *lltoa(int64_t value, char *buf, int radix);

// shclass: listing selection, summary, default listing, text rendering.
int showClassFile(Listing *lc, ClassFile *cf);
void showClassFile_attributes(Listing *lc, ClassFile *cf);
void showClassFile_default(Listing *lc, ClassFile *cf);
void showInterfaces(Listing *lc, ClassFile *cf);
void showFields(Listing *lc, ClassFile *cf);
void showMethods(Listing *lc, ClassFile *cf);
void showCode(Listing *lc, ClassFile *cf, AttributeInfo *code);
void showOpConstant(Listing *lc, ClassFile *cf, uint16_t index);
void showBootstrapMethods(Listing *lc, ClassFile *cf,
                          const AttributeInfo *table);
// The element type of a newarray operand, with its leading blank.
void showNewarrayType(Listing *lc, uint8_t type);
void showAccessFlags(Listing *lc, uint16_t flags);
// The three modifier words a class header shows: public, final, abstract.
void showClassModifiers(Listing *lc, uint16_t flags);
void showDescriptorNoArgs(Listing *lc, ClassFile *cf, uint16_t index);
void showDescriptorArgs(Listing *lc, ClassFile *cf, uint16_t index);
// Writes one type at pos (no brackets) and returns the position of its last
// character: the letter, or the ';' (or NUL) ending a class type.
const char *showFieldType(Listing *lc, const char *pos);
void showUtf8(Listing *lc, const char *text, uint16_t sourceForm);
// The first count bytes at text, up to a NUL among them, with the
// listing's escapes, one byte or one run at a time (count may run past the
// text: it stops at the NUL).
void _showUtf8(Listing *lc, const char *text, uint16_t count,
               uint16_t sourceForm);
// The same text when all count bytes are stored at text (a constant's
// length, a length measured up to a NUL), so that its plain runs can go
// out in blocks read ahead of the byte being written.
void showStoredUtf8(Listing *lc, const char *text, uint16_t count,
                    uint16_t sourceForm);
// The stored bytes of a Utf8 entry, all length of them: a NUL byte among
// them (part of no modified-UTF-8 form) is written like any such byte.
void showUtf8Bytes(Listing *lc, const uint8_t *bytes, uint16_t length,
                   uint16_t sourceForm);

// shattrib: default listing of attributes.
void showAttributeSourceFile(Listing *lc, ClassFile *cf, AttributeInfo *a);
void showAttributeConstantValue(Listing *lc, ClassFile *cf, AttributeInfo *a);
void showAttributeExceptions(Listing *lc, ClassFile *cf, AttributeInfo *a);
void showAttributeCode(Listing *lc, ClassFile *cf, AttributeInfo *a);
void showAttributeLineNumberTable(Listing *lc, ClassFile *cf, AttributeInfo *a);
void showAttributeLocalVariableTable(Listing *lc, ClassFile *cf,
                                     AttributeInfo *a);

// shconst: constants (the render cache that keeps their text: rendered.h).
void showConstant(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantClass(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantFieldref(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantMethodref(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantInterfaceMethodref(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantString(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantInteger(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantFloat(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantDouble(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantLong(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantNameAndType(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantUtf8(Listing *lc, ClassFile *cf, uint16_t index,
                      uint16_t sourceForm);
void showConstantMethodHandle(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantMethodType(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantDynamic(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantInvokeDynamic(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantModule(Listing *lc, ClassFile *cf, uint16_t index);
void showConstantPackage(Listing *lc, ClassFile *cf, uint16_t index);
// The BootstrapMethods attribute of a later file (null in a classic one,
// or when there is none), and its row index when that row was read.
const AttributeInfo *bootstrapTable(const ClassFile *cf);
const BootstrapMethod *bootstrapMethod(const ClassFile *cf, uint16_t index);
// A bootstrap row number, with " (cut off)" or " (past the table)" when
// there is no such row to follow.
void showBootstrapIndex(Listing *lc, ClassFile *cf, uint16_t index);
// The text the Jasmin listing writes for a loadable constant or a field's
// constant value: what the assembler turns back into the same constant.
void showConstant_jasmin(Listing *lc, ClassFile *cf, uint16_t index);

// labels: the sorted label table of one Jasmin method body.
// Collects, sorts and numbers the labels of code into lc->labels in
// one walk, in a table kept for the next body; ERR_NO_MEMORY when it cannot
// grow (then there are none).
int buildLabels(Listing *lc, ClassFile *cf, AttributeInfo *code);
int scanForLabels(Listing *lc, ClassFile *cf, AttributeInfo *code);
int insertLabels(Listing *lc, ClassFile *cf, AttributeInfo *code,
                 uint32_t *table);
int qsort_label_cmp(const void *a, const void *b);
unsigned removeDuplicateLabels(uint32_t *table, unsigned count);
int isLabel(const uint32_t *table, int count, uint32_t offset);
int getLabel(const uint32_t *table, int count, uint32_t offset);

// shjasmin: the Jasmin listing.
int showClassFile_jasmin(Listing *lc, ClassFile *cf);
void showInterfaces_jasmin(Listing *lc, ClassFile *cf);
void showFields_jasmin(Listing *lc, ClassFile *cf);
int showMethods_jasmin(Listing *lc, ClassFile *cf);
int showAttributeCode_jasmin(Listing *lc, ClassFile *cf, AttributeInfo *code);
int showCode_jasmin(Listing *lc, ClassFile *cf, AttributeInfo *code);
void printLineNumberTableEntry(Listing *lc, ClassFile *cf, AttributeInfo *code,
                               int offset);
void printLocalVariableTableEntry(Listing *lc, ClassFile *cf,
                                  AttributeInfo *code, int offset);
void printExceptionTableEntry(Listing *lc, ClassFile *cf, AttributeInfo *code,
                              int offset);

#endif
