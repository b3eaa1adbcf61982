// Attributes by kind: the one table of attribute kinds (name, where the
// kind may stand, its reader, its renderer in the default listing), the
// records the extended listing (-x) decodes every attribute into, and the
// renderers that write them.
#ifndef VORPEX_ATTRIBUTES_H
#define VORPEX_ATTRIBUTES_H

#include "cursor.h"
#include "vorpex.h"

// AttributeKind itself (one value per row of attribute_kinds, in the
// table's order) is declared in vorpex.h, where AttributeInfo stores it.

// Where a kind may stand: the lists the class-file format allows it in.
enum AttributePlace : uint8_t {
  PLACE_CLASS = 0x01,
  PLACE_FIELD = 0x02,
  PLACE_METHOD = 0x04,
  PLACE_CODE = 0x08,             // the attribute list of a Code attribute
  PLACE_RECORD_COMPONENT = 0x10, // the list of one Record component
};

// ---------------------------------------------------------------------------
// Decoded records. Every array holds the rows the attribute's length held;
// a body that does not decode whole is marked malformed, and then only its
// name, length, reason and bytes mean anything.

// One verification type of a stack map frame.
enum VerificationTag : uint8_t {
  ITEM_TOP = 0,
  ITEM_INTEGER = 1,
  ITEM_FLOAT = 2,
  ITEM_DOUBLE = 3,
  ITEM_LONG = 4,
  ITEM_NULL = 5,
  ITEM_UNINITIALIZED_THIS = 6,
  ITEM_OBJECT = 7,       // value: a Class constant
  ITEM_UNINITIALIZED = 8 // value: the offset of the new instruction
};
struct VerificationType {
  uint8_t tag;
  uint16_t value;
};
struct StackMapFrame {
  uint8_t frame_type; // as stored: 0-63 same, 64-127 same_locals_1_stack_item,
                      // 247 ..._extended, 248-250 chop, 251 same_extended,
                      // 252-254 append, 255 full_frame
  uint16_t offset_delta; // as stored, or implied by a short frame_type
  uint32_t offset;       // absolute: the code offset the frame stands for
  uint16_t locals_count; // append: the new locals; full_frame: all of them
  uint16_t stack_count;
  VerificationType *locals; // null when the count is 0
  VerificationType *stack;
};

// One node of an annotation tree. Annotations and element values are kept
// as one flat array in preorder: an annotation node ('@') is followed by
// its `count` pair values (each carrying its element name), an array node
// ('[') by its `count` element values, each of them followed by its own
// subtree. No walk needs recursion.
struct ElementValue {
  uint8_t tag;         // 'B' 'C' 'D' 'F' 'I' 'J' 'S' 'Z' 's' 'e' 'c' '@' '['
  uint16_t name_index; // the element name of a pair's value, else 0
  uint16_t index;      // const_value_index (B..Z, s), type_name_index
                       // (e), class_info_index (c), type_index (@)
  uint16_t const_name_index; // e: the enum constant's name
  uint16_t count;            // @: pairs; [: values; else 0
};
struct TypePathEntry {
  uint8_t type_path_kind;
  uint8_t type_argument_index;
};
struct LocalVarTargetEntry {
  uint16_t start_pc, length, index;
};
struct TypeAnnotation {
  uint8_t target_type;
  // The target_info by target_type:
  //   0x00 0x01 type_parameter: a = type_parameter_index
  //   0x10 supertype: a = supertype_index
  //   0x11 0x12 type_parameter_bound: a = type_parameter_index, b = bound
  //   0x13 0x14 0x15 empty
  //   0x16 formal_parameter: a = formal_parameter_index
  //   0x17 throws: a = throws_type_index
  //   0x40 0x41 localvar: localvars[localvar_count]
  //   0x42 catch: a = exception_table_index
  //   0x43-0x46 offset: a = offset
  //   0x47-0x4B type_argument: a = offset, b = type_argument_index
  uint16_t a, b;
  uint16_t localvar_count;
  LocalVarTargetEntry *localvars;
  uint8_t path_length;
  TypePathEntry *path;
  uint32_t annotation; // the annotation's '@' node in AnnotationsBody::nodes
};

// Runtime(In)VisibleAnnotations: count annotations, each one '@' subtree.
// Runtime(In)VisibleParameterAnnotations: count parameters, the annotations
// of parameter p are parameter_counts[p] subtrees in a row. Runtime(In)
// VisibleTypeAnnotations: count rows in type_annotations. AnnotationDefault:
// one element value subtree (count 1).
struct AnnotationsBody {
  uint16_t count;
  uint16_t *parameter_counts;
  TypeAnnotation *type_annotations;
  uint32_t node_count;
  ElementValue *nodes;
};

struct InnerClassEntry {
  uint16_t inner_class_info_index;
  uint16_t outer_class_info_index;
  uint16_t inner_name_index;
  uint16_t inner_class_access_flags;
};
struct MethodParameter {
  uint16_t name_index; // 0: no name
  uint16_t access_flags;
};
struct RecordComponent {
  uint16_t name_index;
  uint16_t descriptor_index;
  uint16_t attributes_count;
  AttributeInfo *
      *attributes; // decoded like any list, in PLACE_RECORD_COMPONENT
};
struct ModuleRequire {
  uint16_t requires_index; // Module
  uint16_t requires_flags;
  uint16_t requires_version_index; // Utf8 or 0
};
// An exports or an opens row.
struct ModulePackageRow {
  uint16_t index; // Package
  uint16_t flags;
  uint16_t to_count;
  uint16_t *to; // Module constants
};
struct ModuleProvide {
  uint16_t provides_index; // Class
  uint16_t with_count;
  uint16_t *with; // Class constants
};
struct ModuleBody {
  uint16_t module_name_index; // Module
  uint16_t module_flags;
  uint16_t module_version_index; // Utf8 or 0
  uint16_t requires_count;
  ModuleRequire *requires;
  uint16_t exports_count;
  ModulePackageRow *exports;
  uint16_t opens_count;
  ModulePackageRow *opens;
  uint16_t uses_count;
  uint16_t *uses; // Class constants
  uint16_t provides_count;
  ModuleProvide *provides;
};

// One row of ModuleHashes: a module and the hash of its contents.
struct ModuleHash {
  uint16_t module_name_index; // Module
  uint16_t hash_length;
  const uint8_t *hash; // hash_length bytes of the attribute's copy
};

// The decoded body of an attribute the extended listing reads (every kind
// but those the classic reader decodes: SourceFile, ConstantValue, Code,
// Exceptions, LineNumberTable, LocalVariableTable, BootstrapMethods of a
// later file). AttributeInfo::x points to one under -x, else it is null.
struct ExtendedAttribute {
  const char *malformed; // why the body does not decode, or null
  const uint8_t *bytes;  // the body as stored (attribute_length bytes)
  // Signature, NestHost, ModuleMainClass, ModuleTarget: the one index;
  // ModuleHashes: the algorithm's name; ModuleResolution: the flags.
  uint16_t index;
  // EnclosingMethod
  uint16_t class_index;
  uint16_t method_index; // 0: not in a method
  // The row count of the kind's array below.
  uint16_t count;
  uint16_t *indices; // NestMembers, PermittedSubclasses, ModulePackages
  InnerClassEntry *inner_classes;
  MethodParameter *parameters; // MethodParameters (count is a u1 there)
  LocalVariableEntry *local_variable_types; // descriptor_index: the signature
  StackMapFrame *frames;
  RecordComponent *components;
  AnnotationsBody annotations; // the annotation kinds and AnnotationDefault
  ModuleBody module;
  ModuleHash *hashes; // ModuleHashes
};

// ---------------------------------------------------------------------------
// The table. A row per kind, in AttributeKind order (checked at compile
// time): the name the kind is found by, where it may stand, whether the
// extended reader decodes it, its reader and its default-listing renderer.

// Decodes the body (exactly attribute_length bytes) into x; sets
// x->malformed and returns ERR_NONE when the bytes do not decode. Only
// ERR_NO_MEMORY is an error. code_length: that of the Code attribute whose
// list holds the attribute, 0 outside one.
typedef int (*AttributeReader)(Listing *lc, Cursor *body, ClassFile *cf,
                               uint32_t code_length, ExtendedAttribute *x);
struct AttributeKindRow {
  const char *name;
  uint8_t name_length;
  AttributeKind kind;
  uint8_t places;       // AttributePlace bits
  AttributeReader read; // null: read by the classic reader
};
extern const AttributeKindRow attribute_kinds[ATTR_KIND_COUNT];

// Decodes an attribute of the extended kinds (or an unknown one) from its
// body of a->attribute_length bytes into a new a->x, in the model's arena:
// the body's bytes are copied and the kind's reader runs over them. In a
// record component's list (component true) only the kinds that may stand
// there are decoded, any other as unknown, so that lists nest one deep.
// ERR_NO_MEMORY is the only failure.
[[nodiscard]] int readExtendedAttribute(Listing *lc, ClassFile *cf,
                                        AttributeInfo *a, const uint8_t *body,
                                        uint32_t code_length, bool component);

// The kind a name constant names (ATTR_UNKNOWN for any other text or an
// index that is no Utf8). BootstrapMethods is a kind only in a later file.
// The kind of each name index is looked up once per model and then kept
// in it (ClassFile::kind_names).
AttributeKind attributeKindOf(const ClassFile *cf, uint16_t name_index);
// The same, looked up in the table on every call.
AttributeKind attributeKindOfUncached(const ClassFile *cf, uint16_t name_index);
// The first attribute of the list of that kind, or null.
AttributeInfo *findAttributeKind(AttributeInfo *const *list, uint16_t count,
                                 AttributeKind kind);

#endif
