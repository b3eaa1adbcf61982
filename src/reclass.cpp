// Reads a class file into the model, with its checks, and releases it.
#include "vorpex.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Every stream read and every step records its result in `status`.
static int step(int rc) {
  status = rc;
  return rc;
}

static int checkIndex(const ClassFile *cf, uint16_t index) {
  return index == 0 || index >= cf->constant_pool_count ? ERR_BAD_CP_INDEX
                                                        : ERR_NONE;
}

// Reads a u16 pool index and requires it to lie inside the pool.
static int readIndex(FILE *f, const ClassFile *cf, uint16_t *index) {
  if (int rc = step(get_unsigned_word(f, index)); rc != ERR_NONE)
    return rc;
  return checkIndex(cf, *index);
}

template <typename T> static T *allocArray(size_t count) {
  return static_cast<T *>(calloc(count, sizeof(T)));
}

const ConstantPoolEntry *cp_entry(const ClassFile *cf, uint32_t index,
                                  int tag) {
  if (cf == nullptr || index == 0 || index >= cf->constant_pool_count ||
      cf->constant_pool == nullptr)
    return nullptr;
  const ConstantPoolEntry *e = &cf->constant_pool[index];
  return e->tag == tag ? e : nullptr;
}

const char *cp_utf8(const ClassFile *cf, uint32_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Utf8);
  return e != nullptr && e->bytes != nullptr
             ? reinterpret_cast<const char *>(e->bytes)
             : nullptr;
}

bool isAttribute(const ClassFile *cf, const AttributeInfo *a,
                 const char *name) {
  const char *text = cp_utf8(cf, a->attribute_name_index);
  return text != nullptr && strcmp(text, name) == 0;
}

AttributeInfo *findAttribute(const ClassFile *cf, AttributeInfo *const *list,
                             uint16_t count, const char *name) {
  if (list == nullptr)
    return nullptr;
  for (uint16_t i = 0; i < count; i++)
    if (list[i] != nullptr && isAttribute(cf, list[i], name))
      return list[i];
  return nullptr;
}

int readConstantPool(FILE *f, ClassFile *cf) {
  uint16_t count = cf->constant_pool_count;
  cf->constant_pool = allocArray<ConstantPoolEntry>(count);
  if (cf->constant_pool == nullptr)
    return ERR_NO_MEMORY;
  for (uint32_t i = 1; i < count; i++) {
    ConstantPoolEntry *e = &cf->constant_pool[i];
    if (int rc = step(get_unsigned_byte(f, &e->tag)); rc != ERR_NONE)
      return rc;
    int rc = ERR_NONE;
    switch (e->tag) {
    case CONSTANT_Utf8:
      if ((rc = step(get_unsigned_word(f, &e->length))) != ERR_NONE)
        return rc;
      e->bytes = allocArray<uint8_t>(e->length + 1u);
      if (e->bytes == nullptr)
        return ERR_NO_MEMORY;
      rc = step(get_bytes(f, e->bytes, e->length));
      break;
    case CONSTANT_Integer:
    case CONSTANT_Float: {
      uint32_t bits;
      rc = step(get_unsigned_dword(f, &bits));
      e->int_value = static_cast<int32_t>(bits);
      break;
    }
    case CONSTANT_Long:
    case CONSTANT_Double: {
      uint32_t high, low;
      if ((rc = step(get_unsigned_dword(f, &high))) != ERR_NONE)
        return rc;
      rc = step(get_unsigned_dword(f, &low));
      e->long_value = static_cast<int64_t>((uint64_t{high} << 32) | low);
      // The format leaves the next slot empty; in the last slot there is
      // no next one.
      i++;
      break;
    }
    case CONSTANT_Class: rc = readIndex(f, cf, &e->name_index); break;
    case CONSTANT_String: rc = readIndex(f, cf, &e->string_index); break;
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
      if ((rc = readIndex(f, cf, &e->class_index)) != ERR_NONE)
        return rc;
      rc = readIndex(f, cf, &e->name_and_type_index);
      break;
    case CONSTANT_NameAndType:
      if ((rc = readIndex(f, cf, &e->name_index)) != ERR_NONE)
        return rc;
      rc = readIndex(f, cf, &e->descriptor_index);
      break;
    default: return ERR_UNDEFINED_CONSTANT;
    }
    if (rc != ERR_NONE)
      return rc;
  }
  return ERR_NONE;
}

int readInterfaces(FILE *f, ClassFile *cf) {
  cf->interfaces = allocArray<uint16_t>(cf->interfaces_count);
  if (cf->interfaces == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < cf->interfaces_count; i++)
    if (int rc = step(get_unsigned_word(f, &cf->interfaces[i])); rc != 0)
      return rc;
  return ERR_NONE;
}

// Reads an attribute list of `count` entries into *list.
static int readAttributeList(FILE *f, ClassFile *cf, uint16_t count,
                             AttributeInfo ***list) {
  *list = allocArray<AttributeInfo *>(count);
  if (*list == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < count; i++)
    if (int rc = step(readAttribute(f, cf, &(*list)[i])); rc != ERR_NONE)
      return rc;
  return ERR_NONE;
}

static int readMembers(FILE *f, ClassFile *cf, uint16_t count,
                       FieldInfo **members) {
  *members = allocArray<FieldInfo>(count);
  if (*members == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < count; i++) {
    FieldInfo *m = &(*members)[i];
    if (int rc = step(get_unsigned_word(f, &m->access_flags)); rc != 0)
      return rc;
    if (int rc = readIndex(f, cf, &m->name_index); rc != ERR_NONE)
      return rc;
    if (int rc = readIndex(f, cf, &m->descriptor_index); rc != ERR_NONE)
      return rc;
    if (int rc = step(get_unsigned_word(f, &m->attributes_count)); rc != 0)
      return rc;
    if (m->attributes_count != 0)
      if (int rc =
              readAttributeList(f, cf, m->attributes_count, &m->attributes);
          rc != ERR_NONE)
        return rc;
  }
  return ERR_NONE;
}

int readFields(FILE *f, ClassFile *cf) {
  return readMembers(f, cf, cf->fields_count, &cf->fields);
}

int readMethods(FILE *f, ClassFile *cf) {
  return readMembers(f, cf, cf->methods_count, &cf->methods);
}

int readAttributes(FILE *f, ClassFile *cf) {
  return readAttributeList(f, cf, cf->attributes_count, &cf->attributes);
}

// The code array grows as its bytes arrive, so a length field that claims
// more than the input holds costs no more memory than the input itself.
static int readCode(FILE *f, AttributeInfo *a) {
  constexpr uint32_t CHUNK = 1u << 20;
  uint32_t have = 0;
  uint32_t room = a->code_length < CHUNK ? a->code_length : CHUNK;
  a->code = static_cast<uint8_t *>(malloc(room));
  if (a->code == nullptr)
    return ERR_NO_MEMORY;
  while (have < a->code_length) {
    if (have == room) {
      uint32_t grown = room > a->code_length - room ? a->code_length : 2 * room;
      uint8_t *p = static_cast<uint8_t *>(realloc(a->code, grown));
      if (p == nullptr)
        return ERR_NO_MEMORY;
      a->code = p;
      room = grown;
    }
    uint32_t want = room - have;
    if (want > CHUNK)
      want = CHUNK;
    if (int rc = step(get_bytes(f, a->code + have, static_cast<int32_t>(want)));
        rc != ERR_NONE)
      return rc;
    have += want;
  }
  return ERR_NONE;
}

// Nesting depth of Code attributes being read; bounded so that hostile
// input cannot exhaust the call stack.
static int code_depth;

static int readCodeBody(FILE *f, ClassFile *cf, AttributeInfo *a) {
  // code_depth is this Code's nesting level below the member's own.
  if (code_depth > MAX_ATTRIBUTE_DEPTH)
    return ERR_NO_MEMORY;
  if (int rc = step(get_unsigned_word(f, &a->max_stack)); rc != ERR_NONE)
    return rc;
  if (int rc = step(get_unsigned_word(f, &a->max_locals)); rc != ERR_NONE)
    return rc;
  if (int rc = step(get_unsigned_dword(f, &a->code_length)); rc != ERR_NONE)
    return rc;
  if (a->code_length == 0)
    return ERR_CODE_LENGTH_ZERO;
  if (int rc = readCode(f, a); rc != ERR_NONE)
    return rc;
  if (int rc = step(get_unsigned_word(f, &a->exception_table_length)); rc != 0)
    return rc;
  if (a->exception_table_length != 0) {
    a->exception_table =
        allocArray<ExceptionTableEntry>(a->exception_table_length);
    if (a->exception_table == nullptr)
      return ERR_NO_MEMORY;
    for (uint16_t i = 0; i < a->exception_table_length; i++) {
      ExceptionTableEntry *e = &a->exception_table[i];
      for (uint16_t *v :
           {&e->start_pc, &e->end_pc, &e->handler_pc, &e->catch_type})
        if (int rc = step(get_unsigned_word(f, v)); rc != ERR_NONE)
          return rc;
      if (e->catch_type != 0)
        if (int rc = checkIndex(cf, e->catch_type); rc != ERR_NONE)
          return rc;
    }
  }
  if (int rc = step(get_unsigned_word(f, &a->attributes_count)); rc != 0)
    return rc;
  if (a->attributes_count == 0)
    return ERR_NONE;
  code_depth++;
  int rc = readAttributeList(f, cf, a->attributes_count, &a->attributes);
  code_depth--;
  return rc;
}

// Moves the stream `length` bytes on. Reading and discarding works on every
// stream, pipes included, and a short stream fails here rather than later.
static int skipBytes(FILE *f, uint32_t length) {
  uint8_t scratch[4096];
  while (length > 0) {
    uint32_t n = length < sizeof scratch ? length : sizeof scratch;
    if (get_bytes(f, scratch, static_cast<int32_t>(n)) != ERR_NONE)
      return ERR_READ;
    length -= n;
  }
  return ERR_NONE;
}

int readAttribute(FILE *f, ClassFile *cf, AttributeInfo **slot) {
  uint16_t name_index;
  uint32_t length;
  if (int rc = step(get_unsigned_word(f, &name_index)); rc != ERR_NONE)
    return rc;
  if (int rc = checkIndex(cf, name_index); rc != ERR_NONE)
    return rc;
  if (int rc = step(get_unsigned_dword(f, &length)); rc != ERR_NONE)
    return rc;

  AttributeInfo *a = allocArray<AttributeInfo>(1);
  if (a == nullptr)
    return ERR_NO_MEMORY;
  *slot = a;
  a->attribute_name_index = name_index;
  a->attribute_length = length;

  // A name index that names no Utf8 constant has no text to match, so the
  // attribute is one of the unrecognised kind.
  const char *name = cp_utf8(cf, name_index);
  if (name == nullptr)
    name = "";
  if (strcmp(name, "SourceFile") == 0)
    return readIndex(f, cf, &a->sourcefile_index);
  if (strcmp(name, "ConstantValue") == 0)
    return readIndex(f, cf, &a->constantvalue_index);
  if (strcmp(name, "Code") == 0)
    return readCodeBody(f, cf, a);
  if (strcmp(name, "Exceptions") == 0) {
    if (int rc = step(get_unsigned_word(f, &a->number_of_exceptions)); rc != 0)
      return rc;
    if (a->number_of_exceptions == 0)
      return ERR_NONE;
    a->exception_index_table = allocArray<uint16_t>(a->number_of_exceptions);
    if (a->exception_index_table == nullptr)
      return ERR_NO_MEMORY;
    for (uint16_t i = 0; i < a->number_of_exceptions; i++)
      if (int rc = readIndex(f, cf, &a->exception_index_table[i]); rc != 0)
        return rc;
    return ERR_NONE;
  }
  if (strcmp(name, "LineNumberTable") == 0) {
    if (int rc = step(get_unsigned_word(f, &a->line_number_table_length));
        rc != ERR_NONE)
      return rc;
    if (a->line_number_table_length == 0)
      return ERR_NONE;
    a->line_number_table =
        allocArray<LineNumberEntry>(a->line_number_table_length);
    if (a->line_number_table == nullptr)
      return ERR_NO_MEMORY;
    for (uint16_t i = 0; i < a->line_number_table_length; i++) {
      LineNumberEntry *e = &a->line_number_table[i];
      if (int rc = step(get_unsigned_word(f, &e->start_pc)); rc != ERR_NONE)
        return rc;
      if (int rc = step(get_unsigned_word(f, &e->line_number)); rc != 0)
        return rc;
    }
    return ERR_NONE;
  }
  if (strcmp(name, "LocalVariableTable") == 0) {
    if (int rc = step(get_unsigned_word(f, &a->local_variable_table_length));
        rc != ERR_NONE)
      return rc;
    if (a->local_variable_table_length == 0)
      return ERR_NONE;
    a->local_variable_table =
        allocArray<LocalVariableEntry>(a->local_variable_table_length);
    if (a->local_variable_table == nullptr)
      return ERR_NO_MEMORY;
    for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
      LocalVariableEntry *e = &a->local_variable_table[i];
      if (int rc = step(get_unsigned_word(f, &e->start_pc)); rc != ERR_NONE)
        return rc;
      if (int rc = step(get_unsigned_word(f, &e->length)); rc != ERR_NONE)
        return rc;
      if (int rc = readIndex(f, cf, &e->name_index); rc != ERR_NONE)
        return rc;
      if (int rc = readIndex(f, cf, &e->descriptor_index); rc != ERR_NONE)
        return rc;
      if (int rc = step(get_unsigned_word(f, &e->index)); rc != ERR_NONE)
        return rc;
    }
    return ERR_NONE;
  }
  if (options & OPT_VERBOSE)
    fprintf(errfile, "Ignoring attribute \"%s\"\n", name);
  return skipBytes(f, length);
}

void freeAttribute(ClassFile *cf, AttributeInfo *a) {
  if (isAttribute(cf, a, "Code")) {
    if (a->attributes != nullptr) {
      for (uint16_t i = 0; i < a->attributes_count; i++)
        if (a->attributes[i] != nullptr)
          freeAttribute(cf, a->attributes[i]);
      free(a->attributes);
    }
    free(a->exception_table);
    free(a->code);
  } else if (isAttribute(cf, a, "Exceptions")) {
    free(a->exception_index_table);
  } else if (isAttribute(cf, a, "LineNumberTable")) {
    free(a->line_number_table);
  } else if (isAttribute(cf, a, "LocalVariableTable")) {
    free(a->local_variable_table);
  }
  free(a);
}

static void freeAttributeList(ClassFile *cf, AttributeInfo **list,
                              uint16_t count) {
  if (list == nullptr)
    return;
  for (uint16_t i = 0; i < count; i++)
    if (list[i] != nullptr)
      freeAttribute(cf, list[i]);
  free(list);
}

static void freeMembers(ClassFile *cf, FieldInfo *members, uint16_t count) {
  if (members == nullptr)
    return;
  for (uint16_t i = 0; i < count; i++)
    freeAttributeList(cf, members[i].attributes, members[i].attributes_count);
  free(members);
}

void freeClassFile(ClassFile *cf) {
  if (cf == nullptr)
    return;
  // Attributes go before the pool: their kind is found through their name.
  freeAttributeList(cf, cf->attributes, cf->attributes_count);
  freeMembers(cf, cf->methods, cf->methods_count);
  freeMembers(cf, cf->fields, cf->fields_count);
  free(cf->interfaces);
  if (cf->constant_pool != nullptr) {
    for (uint32_t i = 1; i < cf->constant_pool_count; i++)
      if (cf->constant_pool[i].tag == CONSTANT_Utf8)
        free(cf->constant_pool[i].bytes);
    free(cf->constant_pool);
  }
  free(cf);
}

static int readClassBody(FILE *f, ClassFile *cf) {
  if (int rc = step(get_unsigned_dword(f, &cf->magic)); rc != ERR_NONE)
    return rc;
  if (cf->magic != 0xCAFEBABE)
    return ERR_NOT_CLASS;
  if (int rc = step(get_unsigned_word(f, &cf->minor_version)); rc != 0)
    return rc;
  if (int rc = step(get_unsigned_word(f, &cf->major_version)); rc != 0)
    return rc;
  if (int rc = step(get_unsigned_word(f, &cf->constant_pool_count)); rc != 0)
    return rc;
  if (cf->constant_pool_count == 0)
    return ERR_CP_COUNT_ZERO;
  if (int rc = step(readConstantPool(f, cf)); rc != ERR_NONE)
    return rc;
  for (uint16_t *v : {&cf->access_flags, &cf->this_class, &cf->super_class,
                      &cf->interfaces_count})
    if (int rc = step(get_unsigned_word(f, v)); rc != ERR_NONE)
      return rc;
  if (cf->interfaces_count != 0)
    if (int rc = step(readInterfaces(f, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(get_unsigned_word(f, &cf->fields_count)); rc != ERR_NONE)
    return rc;
  if (cf->fields_count != 0)
    if (int rc = step(readFields(f, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(get_unsigned_word(f, &cf->methods_count)); rc != ERR_NONE)
    return rc;
  if (cf->methods_count != 0)
    if (int rc = step(readMethods(f, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(get_unsigned_word(f, &cf->attributes_count)); rc != 0)
    return rc;
  if (cf->attributes_count != 0)
    if (int rc = step(readAttributes(f, cf)); rc != ERR_NONE)
      return rc;
  return ERR_NONE;
}

int readClassFile(FILE *f, ClassFile **out) {
  ClassFile *cf = allocArray<ClassFile>(1);
  *out = cf;
  if (cf == nullptr)
    return ERR_NO_MEMORY;
  code_depth = 0;
  int rc = readClassBody(f, cf);
  if (rc != ERR_NONE) {
    freeClassFile(cf);
    *out = nullptr;
  }
  return rc;
}
