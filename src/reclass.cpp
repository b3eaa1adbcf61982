// Reads a class file into the model, with its checks, and releases it.
#include "attributes.h"
#include "cursor.h"
#include "listing.h"
#include "output.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define VORPEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORPEX_ASAN 1
#endif
#endif
#ifdef VORPEX_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// Unused bytes after every allocation, so that the sanitizer catches a read
// past the end of one array even though the next one follows in the block.
constexpr size_t REDZONE = 16;
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
constexpr size_t REDZONE = 0;
#endif

// Every stream read and every step records its result in `status`.
static int step(Listing *lc, int rc) {
  lc->status = rc;
  return rc;
}

static int checkIndex(const ClassFile *cf, uint16_t index) {
  return index == 0 || index >= cf->constant_pool_count ? ERR_BAD_CP_INDEX
                                                        : ERR_NONE;
}

// The big-endian numbers at p, for bytes already known to be there.
static uint16_t be16(const uint8_t *p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
static uint32_t be32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | p[3];
}

// Reads a u16 pool index and requires it to lie inside the pool.
static int readIndex(Listing *lc, Cursor *c, const ClassFile *cf,
                     uint16_t *index) {
  if (int rc = step(lc, get_unsigned_word(c, index)); rc != ERR_NONE)
    return rc;
  return checkIndex(cf, *index);
}

// ---------------------------------------------------------------------------
// The arena: every record and array of one model is carved from a few large
// blocks, released together. The newest block heads the list in cf->arena;
// the oldest holds the ClassFile itself.

struct ArenaBlock {
  ArenaBlock *next;
  size_t size; // bytes after the header
  size_t used;
  size_t unused_; // keeps the header a multiple of 16 bytes
};
static_assert(sizeof(ArenaBlock) % 16 == 0, "blocks start aligned");

constexpr size_t FIRST_BLOCK = 16u << 10;
// The block kept for the next model when it is no larger than this.
constexpr size_t SPARE_BLOCK = 1u << 20;

static uint8_t *blockData(ArenaBlock *b) {
  return reinterpret_cast<uint8_t *>(b + 1);
}

static ArenaBlock *newBlock(size_t size) {
  ArenaBlock *b = static_cast<ArenaBlock *>(malloc(sizeof(ArenaBlock) + size));
  if (b == nullptr)
    return nullptr;
  b->next = nullptr;
  b->size = size;
  b->used = 0;
  POISON(blockData(b), size);
  return b;
}

// n bytes, 8-aligned, not cleared.
static void *arenaRaw(ClassFile *cf, size_t n) {
  size_t need = ((n + 7) & ~size_t{7}) + REDZONE;
  ArenaBlock *b = cf->arena;
  if (b->size - b->used < need) {
    // A quarter of the first block (sized from the input) at a time, so
    // that the render cache of a listing, which seldom fills one, takes
    // little room beyond the model.
    const ArenaBlock *first = b;
    while (first->next != nullptr)
      first = first->next;
    size_t size = first->size / 4 > FIRST_BLOCK ? first->size / 4 : FIRST_BLOCK;
    if (size < need)
      size = need;
    ArenaBlock *grown = newBlock(size);
    if (grown == nullptr)
      return nullptr;
    grown->next = b;
    cf->arena = grown;
    b = grown;
  }
  uint8_t *p = blockData(b) + b->used;
  b->used += need;
  UNPOISON(p, n);
  return p;
}

void *arenaAlloc(ClassFile *cf, size_t n) {
  return cf->arena != nullptr ? arenaRaw(cf, n) : nullptr;
}

// count zero-filled elements; count is not 0.
template <typename T> static T *arenaArray(ClassFile *cf, size_t count) {
  void *p = arenaRaw(cf, count * sizeof(T));
  if (p != nullptr)
    memset(p, 0, count * sizeof(T));
  return static_cast<T *>(p);
}

// The elements of a table of count entries, each at least `least` bytes
// long in the file, that the bytes left can hold, plus one: the read of the
// one after them fails, so a count that claims more costs no more memory
// than the input. A table read whole always gets its full count.
static size_t fitting(const Cursor *c, size_t count, size_t least) {
  size_t most = remaining(c) / least + 1;
  return count < most ? count : most;
}

ClassFile *newClassFile(Listing *lc, size_t size_hint) {
  ArenaBlock *b = lc->spare.release();
  if (b == nullptr) {
    // A model takes a few times the bytes of its file.
    size_t size = size_hint < FIRST_BLOCK / 4 ? FIRST_BLOCK : 4 * size_hint;
    b = newBlock(size > SPARE_BLOCK ? SPARE_BLOCK : size);
    if (b == nullptr)
      return nullptr;
  }
  ClassFile *cf = reinterpret_cast<ClassFile *>(blockData(b));
  b->used = ((sizeof(ClassFile) + 7) & ~size_t{7}) + REDZONE;
  UNPOISON(cf, sizeof(ClassFile));
  memset(static_cast<void *>(cf), 0, sizeof(ClassFile));
  cf->arena = b;
  return cf;
}

void freeClassFile(Listing *lc, ClassFile *cf) {
  if (cf == nullptr)
    return;
  // The largest block that is not too large serves the next model.
  ArenaBlock *keep = nullptr;
  for (ArenaBlock *b = cf->arena; b != nullptr; b = b->next)
    if (b->size <= SPARE_BLOCK && (keep == nullptr || b->size > keep->size))
      keep = b;
  for (ArenaBlock *b = cf->arena; b != nullptr;) {
    ArenaBlock *next = b->next;
    if (b == keep && !lc->spare) {
      b->next = nullptr;
      b->used = 0;
      POISON(blockData(b), b->size);
      lc->spare.reset(b);
    } else {
      UNPOISON(blockData(b), b->size);
      free(b);
    }
    b = next;
  }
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
  // As text, the stored name ends at its first NUL: equal to name when its
  // first n + 1 bytes are, which needs at least n stored bytes.
  size_t n = strlen(name);
  for (uint16_t i = 0; i < count; i++) {
    if (list[i] == nullptr)
      continue;
    const ConstantPoolEntry *e =
        cp_entry(cf, list[i]->attribute_name_index, CONSTANT_Utf8);
    if (e != nullptr && e->bytes != nullptr && e->length >= n &&
        memcmp(e->bytes, name, n + 1) == 0)
      return list[i];
  }
  return nullptr;
}

// The entries from *at on, into a pool of slots entries; *at is the slot
// reached (cleared) when it fails.
static int readPoolEntries(Listing *lc, Cursor *c, ClassFile *cf, size_t slots,
                           uint32_t *at);

int readConstantPool(Listing *lc, Cursor *c, ClassFile *cf) {
  uint16_t count = cf->constant_pool_count;
  // Slot 0 and every slot the bytes left can begin; an entry takes at least
  // three bytes.
  size_t slots = fitting(c, count - 1u, 3) + 1;
  cf->constant_pool = static_cast<ConstantPoolEntry *>(
      arenaRaw(cf, slots * sizeof(ConstantPoolEntry)));
  if (cf->constant_pool == nullptr)
    return ERR_NO_MEMORY;
  // Each slot is cleared as it is reached; the slots not reached are
  // cleared when the pool ends early.
  cf->constant_pool[0] = ConstantPoolEntry{};
  uint32_t i = 1;
  int rc = readPoolEntries(lc, c, cf, slots, &i);
  if (rc != ERR_NONE && i + 1 < slots)
    memset(static_cast<void *>(&cf->constant_pool[i + 1]), 0,
           (slots - i - 1) * sizeof(ConstantPoolEntry));
  return rc;
}

// The fast path of the pool: the common kinds read with one check of the
// bytes left for the whole entry. Returns false, having read nothing, for
// an entry it leaves to the checked reads (another kind, an entry cut off,
// an index outside the pool); ERR_NO_MEMORY in *rc when that failed.
static bool readPoolEntryFast(Cursor *c, ClassFile *cf, ConstantPoolEntry *e,
                              int *rc) {
  size_t left = remaining(c);
  if (left < 5)
    return false;
  const uint8_t *p = c->pos;
  switch (p[0]) {
  case CONSTANT_Utf8: {
    uint16_t length = be16(p + 1);
    if (left - 3 < length)
      return false;
    e->bytes = static_cast<uint8_t *>(arenaRaw(cf, length + 1u));
    if (e->bytes == nullptr) {
      *rc = ERR_NO_MEMORY;
      return true;
    }
    memcpy(e->bytes, p + 3, length);
    e->bytes[length] = 0;
    e->length = length;
    c->pos += 3 + length;
    break;
  }
  case CONSTANT_Integer:
  case CONSTANT_Float:
    e->int_value = static_cast<int32_t>(be32(p + 1));
    c->pos += 5;
    break;
  case CONSTANT_Class:
  case CONSTANT_String: {
    uint16_t index = be16(p + 1);
    if (checkIndex(cf, index) != ERR_NONE)
      return false;
    (p[0] == CONSTANT_Class ? e->name_index : e->string_index) = index;
    c->pos += 3;
    break;
  }
  case CONSTANT_Fieldref:
  case CONSTANT_Methodref:
  case CONSTANT_InterfaceMethodref:
  case CONSTANT_NameAndType: {
    uint16_t first = be16(p + 1), second = be16(p + 3);
    if (checkIndex(cf, first) != ERR_NONE || checkIndex(cf, second) != ERR_NONE)
      return false;
    if (p[0] == CONSTANT_NameAndType) {
      e->name_index = first;
      e->descriptor_index = second;
    } else {
      e->class_index = first;
      e->name_and_type_index = second;
    }
    c->pos += 5;
    break;
  }
  default: return false;
  }
  e->tag = p[0];
  *rc = ERR_NONE;
  return true;
}

static int readPoolEntries(Listing *lc, Cursor *c, ClassFile *cf, size_t slots,
                           uint32_t *at) {
  uint16_t count = cf->constant_pool_count;
  for (uint32_t &i = *at; i < count; i++) {
    ConstantPoolEntry *e = &cf->constant_pool[i];
    *e = ConstantPoolEntry{};
    if (int rc; !lc->plain_reads && readPoolEntryFast(c, cf, e, &rc)) {
      if (rc != ERR_NONE)
        return rc;
      continue;
    }
    if (int rc = step(lc, get_unsigned_byte(c, &e->tag)); rc != ERR_NONE)
      return rc;
    int rc = ERR_NONE;
    switch (e->tag) {
    case CONSTANT_Utf8:
      if ((rc = step(lc, get_unsigned_word(c, &e->length))) != ERR_NONE)
        return rc;
      if (remaining(c) < e->length) {
        c->pos = c->end;
        return step(lc, ERR_READ);
      }
      e->bytes = static_cast<uint8_t *>(arenaRaw(cf, e->length + 1u));
      if (e->bytes == nullptr)
        return ERR_NO_MEMORY;
      rc = step(lc, get_bytes(c, e->bytes, e->length));
      e->bytes[e->length] = 0;
      break;
    case CONSTANT_Integer:
    case CONSTANT_Float: {
      uint32_t bits = 0;
      rc = step(lc, get_unsigned_dword(c, &bits));
      e->int_value = static_cast<int32_t>(bits);
      break;
    }
    case CONSTANT_Long:
    case CONSTANT_Double: {
      uint32_t high = 0, low = 0;
      if ((rc = step(lc, get_unsigned_dword(c, &high))) != ERR_NONE)
        return rc;
      rc = step(lc, get_unsigned_dword(c, &low));
      e->long_value = static_cast<int64_t>((uint64_t{high} << 32) | low);
      // The format leaves the next slot empty; in the last slot there is
      // no next one.
      if (i + 1 < slots)
        cf->constant_pool[i + 1] = ConstantPoolEntry{};
      i++;
      break;
    }
    case CONSTANT_Class: rc = readIndex(lc, c, cf, &e->name_index); break;
    case CONSTANT_String: rc = readIndex(lc, c, cf, &e->string_index); break;
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
      if ((rc = readIndex(lc, c, cf, &e->class_index)) != ERR_NONE)
        return rc;
      rc = readIndex(lc, c, cf, &e->name_and_type_index);
      break;
    case CONSTANT_NameAndType:
      if ((rc = readIndex(lc, c, cf, &e->name_index)) != ERR_NONE)
        return rc;
      rc = readIndex(lc, c, cf, &e->descriptor_index);
      break;
    case CONSTANT_MethodHandle:
      // Any reference_kind is kept; the listings show one outside 1..9 by
      // its number.
      cf->later_kinds = true;
      if ((rc = step(lc, get_unsigned_byte(c, &e->reference_kind))) != ERR_NONE)
        return rc;
      rc = readIndex(lc, c, cf, &e->reference_index);
      break;
    case CONSTANT_MethodType:
      cf->later_kinds = true;
      rc = readIndex(lc, c, cf, &e->descriptor_index);
      break;
    case CONSTANT_Dynamic:
    case CONSTANT_InvokeDynamic:
      // bootstrap_method_attr_index is a row of BootstrapMethods, checked
      // where it is used.
      cf->later_kinds = true;
      if ((rc = step(lc, get_unsigned_word(
                             c, &e->bootstrap_method_attr_index))) != ERR_NONE)
        return rc;
      rc = readIndex(lc, c, cf, &e->name_and_type_index);
      break;
    case CONSTANT_Module:
    case CONSTANT_Package:
      cf->later_kinds = true;
      rc = readIndex(lc, c, cf, &e->name_index);
      break;
    default: return ERR_UNDEFINED_CONSTANT;
    }
    if (rc != ERR_NONE)
      return rc;
  }
  return ERR_NONE;
}

int readInterfaces(Listing *lc, Cursor *c, ClassFile *cf) {
  cf->interfaces =
      arenaArray<uint16_t>(cf, fitting(c, cf->interfaces_count, 2));
  if (cf->interfaces == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < cf->interfaces_count; i++)
    if (int rc = step(lc, get_unsigned_word(c, &cf->interfaces[i])); rc != 0)
      return rc;
  return ERR_NONE;
}

// ---------------------------------------------------------------------------
// Attributes.

static int readAttributeTree(Listing *lc, Cursor *c, ClassFile *cf,
                             AttributeInfo **list, uint16_t count);

// An attribute list of count entries (each at least 6 bytes in the file).
static AttributeInfo **newAttributeList(Cursor *c, ClassFile *cf,
                                        uint16_t count) {
  return arenaArray<AttributeInfo *>(cf, fitting(c, count, 6));
}

static int readMembers(Listing *lc, Cursor *c, ClassFile *cf, uint16_t count,
                       FieldInfo **members) {
  *members = arenaArray<FieldInfo>(cf, fitting(c, count, 8));
  if (*members == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < count; i++) {
    FieldInfo *m = &(*members)[i];
    if (int rc = step(lc, get_unsigned_word(c, &m->access_flags)); rc != 0)
      return rc;
    if (int rc = readIndex(lc, c, cf, &m->name_index); rc != ERR_NONE)
      return rc;
    if (int rc = readIndex(lc, c, cf, &m->descriptor_index); rc != ERR_NONE)
      return rc;
    if (int rc = step(lc, get_unsigned_word(c, &m->attributes_count)); rc != 0)
      return rc;
    if (m->attributes_count != 0) {
      m->attributes = newAttributeList(c, cf, m->attributes_count);
      if (m->attributes == nullptr)
        return ERR_NO_MEMORY;
      if (int rc =
              readAttributeTree(lc, c, cf, m->attributes, m->attributes_count);
          rc != ERR_NONE)
        return rc;
    }
  }
  return ERR_NONE;
}

int readFields(Listing *lc, Cursor *c, ClassFile *cf) {
  return readMembers(lc, c, cf, cf->fields_count, &cf->fields);
}

int readMethods(Listing *lc, Cursor *c, ClassFile *cf) {
  return readMembers(lc, c, cf, cf->methods_count, &cf->methods);
}

int readAttributes(Listing *lc, Cursor *c, ClassFile *cf) {
  cf->attributes = newAttributeList(c, cf, cf->attributes_count);
  if (cf->attributes == nullptr)
    return ERR_NO_MEMORY;
  return readAttributeTree(lc, c, cf, cf->attributes, cf->attributes_count);
}

// A Code attribute up to its own attribute list, which is allocated but not
// read: readAttributeTree reads it next.
static int readCodeBody(Listing *lc, Cursor *c, ClassFile *cf,
                        AttributeInfo *a) {
  if (int rc = step(lc, get_unsigned_word(c, &a->max_stack)); rc != ERR_NONE)
    return rc;
  if (int rc = step(lc, get_unsigned_word(c, &a->max_locals)); rc != ERR_NONE)
    return rc;
  if (int rc = step(lc, get_unsigned_dword(c, &a->code_length)); rc != ERR_NONE)
    return rc;
  if (a->code_length == 0)
    return ERR_CODE_LENGTH_ZERO;
  if (remaining(c) < a->code_length) {
    c->pos = c->end;
    return step(lc, ERR_READ);
  }
  a->code = static_cast<uint8_t *>(arenaRaw(cf, a->code_length));
  if (a->code == nullptr)
    return ERR_NO_MEMORY;
  if (int rc = step(lc, get_bytes(c, a->code, a->code_length)); rc != ERR_NONE)
    return rc;
  if (int rc = step(lc, get_unsigned_word(c, &a->exception_table_length));
      rc != 0)
    return rc;
  if (a->exception_table_length != 0) {
    a->exception_table = arenaArray<ExceptionTableEntry>(
        cf, fitting(c, a->exception_table_length, 8));
    if (a->exception_table == nullptr)
      return ERR_NO_MEMORY;
    for (uint16_t i = 0; i < a->exception_table_length; i++) {
      ExceptionTableEntry *e = &a->exception_table[i];
      for (uint16_t *v :
           {&e->start_pc, &e->end_pc, &e->handler_pc, &e->catch_type})
        if (int rc = step(lc, get_unsigned_word(c, v)); rc != ERR_NONE)
          return rc;
      if (e->catch_type != 0)
        if (int rc = checkIndex(cf, e->catch_type); rc != ERR_NONE)
          return rc;
    }
  }
  if (int rc = step(lc, get_unsigned_word(c, &a->attributes_count)); rc != 0)
    return rc;
  if (a->attributes_count != 0) {
    a->attributes = newAttributeList(c, cf, a->attributes_count);
    if (a->attributes == nullptr)
      return ERR_NO_MEMORY;
  }
  return ERR_NONE;
}

static int readExceptions(Listing *lc, Cursor *c, ClassFile *cf,
                          AttributeInfo *a) {
  if (int rc = step(lc, get_unsigned_word(c, &a->number_of_exceptions));
      rc != 0)
    return rc;
  if (a->number_of_exceptions == 0)
    return ERR_NONE;
  a->exception_index_table =
      arenaArray<uint16_t>(cf, fitting(c, a->number_of_exceptions, 2));
  if (a->exception_index_table == nullptr)
    return ERR_NO_MEMORY;
  for (uint16_t i = 0; i < a->number_of_exceptions; i++)
    if (int rc = readIndex(lc, c, cf, &a->exception_index_table[i]); rc != 0)
      return rc;
  return ERR_NONE;
}

static int readLineNumbers(Listing *lc, Cursor *c, ClassFile *cf,
                           AttributeInfo *a) {
  if (int rc = step(lc, get_unsigned_word(c, &a->line_number_table_length));
      rc != ERR_NONE)
    return rc;
  if (a->line_number_table_length == 0)
    return ERR_NONE;
  a->line_number_table = arenaArray<LineNumberEntry>(
      cf, fitting(c, a->line_number_table_length, 4));
  if (a->line_number_table == nullptr)
    return ERR_NO_MEMORY;
  // The fast path: a table the bytes left hold whole, read with one check.
  if (!lc->plain_reads && remaining(c) / 4 >= a->line_number_table_length) {
    for (uint16_t i = 0; i < a->line_number_table_length; i++, c->pos += 4) {
      a->line_number_table[i].start_pc = be16(c->pos);
      a->line_number_table[i].line_number = be16(c->pos + 2);
    }
    return step(lc, ERR_NONE);
  }
  for (uint16_t i = 0; i < a->line_number_table_length; i++) {
    LineNumberEntry *e = &a->line_number_table[i];
    if (int rc = step(lc, get_unsigned_word(c, &e->start_pc)); rc != ERR_NONE)
      return rc;
    if (int rc = step(lc, get_unsigned_word(c, &e->line_number)); rc != 0)
      return rc;
  }
  return ERR_NONE;
}

static int readLocalVariables(Listing *lc, Cursor *c, ClassFile *cf,
                              AttributeInfo *a) {
  if (int rc = step(lc, get_unsigned_word(c, &a->local_variable_table_length));
      rc != ERR_NONE)
    return rc;
  if (a->local_variable_table_length == 0)
    return ERR_NONE;
  a->local_variable_table = arenaArray<LocalVariableEntry>(
      cf, fitting(c, a->local_variable_table_length, 10));
  if (a->local_variable_table == nullptr)
    return ERR_NO_MEMORY;
  uint16_t i = 0;
  // The fast path: while the bytes left hold the table whole, its rows are
  // read with one check; from a row with an index outside the pool on, the
  // checked reads below take over (and fail on it).
  if (!lc->plain_reads && remaining(c) / 10 >= a->local_variable_table_length) {
    for (; i < a->local_variable_table_length; i++, c->pos += 10) {
      uint16_t name = be16(c->pos + 4), descriptor = be16(c->pos + 6);
      if (checkIndex(cf, name) != ERR_NONE ||
          checkIndex(cf, descriptor) != ERR_NONE)
        break;
      LocalVariableEntry *e = &a->local_variable_table[i];
      e->start_pc = be16(c->pos);
      e->length = be16(c->pos + 2);
      e->name_index = name;
      e->descriptor_index = descriptor;
      e->index = be16(c->pos + 8);
    }
    if (i == a->local_variable_table_length)
      return step(lc, ERR_NONE);
  }
  for (; i < a->local_variable_table_length; i++) {
    LocalVariableEntry *e = &a->local_variable_table[i];
    if (int rc = step(lc, get_unsigned_word(c, &e->start_pc)); rc != ERR_NONE)
      return rc;
    if (int rc = step(lc, get_unsigned_word(c, &e->length)); rc != ERR_NONE)
      return rc;
    if (int rc = readIndex(lc, c, cf, &e->name_index); rc != ERR_NONE)
      return rc;
    if (int rc = readIndex(lc, c, cf, &e->descriptor_index); rc != ERR_NONE)
      return rc;
    if (int rc = step(lc, get_unsigned_word(c, &e->index)); rc != ERR_NONE)
      return rc;
  }
  return ERR_NONE;
}

// The rows of a BootstrapMethods attribute, read within its
// attribute_length, which it always consumes whole. What does not fit there
// is marked as cut off, never read from what follows.
static int readBootstrapMethods(Listing *lc, Cursor *c, ClassFile *cf,
                                AttributeInfo *a) {
  if (remaining(c) < a->attribute_length) {
    c->pos = c->end;
    return step(lc, ERR_READ);
  }
  Cursor body = {c->pos, c->pos + a->attribute_length};
  c->pos = body.end;
  if (lc->options & OPT_EXTENDED) {
    // The body as stored, for a table whose rows do not fill it.
    a->x = static_cast<ExtendedAttribute *>(
        arenaRaw(cf, sizeof(ExtendedAttribute)));
    uint8_t *copy = static_cast<uint8_t *>(arenaRaw(cf, a->attribute_length));
    if (a->x == nullptr || copy == nullptr)
      return ERR_NO_MEMORY;
    memset(static_cast<void *>(a->x), 0, sizeof(ExtendedAttribute));
    if (a->attribute_length != 0)
      memcpy(copy, body.pos, a->attribute_length);
    a->x->bytes = copy;
  }
  if (get_unsigned_word(&body, &a->num_bootstrap_methods) != ERR_NONE) {
    a->bootstrap_methods_cut = true;
    return ERR_NONE;
  }
  // A row takes at least four bytes.
  size_t room = remaining(&body) / 4;
  if (room > a->num_bootstrap_methods)
    room = a->num_bootstrap_methods;
  if (room != 0) {
    a->bootstrap_methods = arenaArray<BootstrapMethod>(cf, room);
    if (a->bootstrap_methods == nullptr)
      return ERR_NO_MEMORY;
  }
  uint16_t rows = 0;
  while (rows < a->num_bootstrap_methods) {
    BootstrapMethod row{};
    if (rows == room || get_unsigned_word(&body, &row.bootstrap_method_ref) ||
        get_unsigned_word(&body, &row.num_bootstrap_arguments) ||
        remaining(&body) / 2 < row.num_bootstrap_arguments)
      break;
    if (row.num_bootstrap_arguments != 0) {
      row.bootstrap_arguments =
          arenaArray<uint16_t>(cf, row.num_bootstrap_arguments);
      if (row.bootstrap_arguments == nullptr)
        return ERR_NO_MEMORY;
      for (uint16_t k = 0; k < row.num_bootstrap_arguments; k++)
        (void)get_unsigned_word(&body, &row.bootstrap_arguments[k]);
    }
    a->bootstrap_methods[rows++] = row;
  }
  a->bootstrap_methods_read = rows;
  a->bootstrap_methods_cut = rows < a->num_bootstrap_methods;
  return ERR_NONE;
}

// One attribute into *slot. A Code attribute whose own list is not empty
// is returned in *parent with that list allocated and not yet read.
static int readOneAttribute(Listing *lc, Cursor *c, ClassFile *cf,
                            AttributeInfo **slot, AttributeInfo **parent,
                            uint32_t code_length) {
  uint16_t name_index;
  uint32_t length;
  if (int rc = step(lc, get_unsigned_word(c, &name_index)); rc != ERR_NONE)
    return rc;
  if (int rc = checkIndex(cf, name_index); rc != ERR_NONE)
    return rc;
  if (int rc = step(lc, get_unsigned_dword(c, &length)); rc != ERR_NONE)
    return rc;

  // One record, cleared in place (no call for a fixed size).
  AttributeInfo *a =
      static_cast<AttributeInfo *>(arenaRaw(cf, sizeof(AttributeInfo)));
  if (a == nullptr)
    return ERR_NO_MEMORY;
  *a = AttributeInfo{};
  *slot = a;
  a->attribute_name_index = name_index;
  a->attribute_length = length;
  // A name index that names no Utf8 constant has no text to match, so the
  // attribute is one of the unknown kind.
  a->kind = attributeKindOf(cf, name_index);

  switch (a->kind) {
  case ATTR_SOURCE_FILE: return readIndex(lc, c, cf, &a->sourcefile_index);
  case ATTR_CONSTANT_VALUE:
    return readIndex(lc, c, cf, &a->constantvalue_index);
  case ATTR_CODE: {
    int rc = readCodeBody(lc, c, cf, a);
    if (rc == ERR_NONE && a->attributes_count != 0)
      *parent = a;
    return rc;
  }
  case ATTR_EXCEPTIONS: return readExceptions(lc, c, cf, a);
  case ATTR_LINE_NUMBER_TABLE: return readLineNumbers(lc, c, cf, a);
  case ATTR_LOCAL_VARIABLE_TABLE: return readLocalVariables(lc, c, cf, a);
  case ATTR_BOOTSTRAP_METHODS: return readBootstrapMethods(lc, c, cf, a);
  default: break;
  }
  if (lc->options & OPT_EXTENDED) {
    // Every other kind is decoded within its own bytes, and never fails
    // the class: a body that does not decode is marked malformed.
    if (remaining(c) < length) {
      c->pos = c->end;
      return ERR_READ;
    }
    int rc = readExtendedAttribute(lc, cf, a, c->pos, code_length, false);
    c->pos += length;
    return rc;
  }
  if (lc->options & OPT_VERBOSE) {
    const char *name = cp_utf8(cf, name_index);
    diag(&lc->out, "Ignoring attribute \"%s\"\n",
         shownText(name != nullptr ? name : "", true).c_str());
  }
  return skip_bytes(c, length);
}

// The lists being read, outermost first: Code attributes nest to any depth
// and are read with this work list rather than the call stack. It grows
// with the depth of the input and is kept for the next file.
struct ListFrame {
  AttributeInfo **list;
  uint16_t count;
  uint16_t next;
  uint32_t code_length; // of the Code attribute the list belongs to, or 0
};

// Reads the count attributes of list, and every list nested below them.
static int readAttributeTree(Listing *lc, Cursor *c, ClassFile *cf,
                             AttributeInfo **list, uint16_t count) {
  if (!lc->work.reserve(16))
    return ERR_NO_MEMORY;
  size_t depth = 0;
  lc->work[0] = {list, count, 0, 0};
  for (;;) {
    ListFrame *top = &lc->work[depth];
    if (top->next == top->count) {
      if (depth == 0)
        return ERR_NONE;
      depth--;
      continue;
    }
    AttributeInfo **slot = &top->list[top->next++];
    AttributeInfo *parent = nullptr;
    if (int rc = step(
            lc, readOneAttribute(lc, c, cf, slot, &parent, top->code_length));
        rc != ERR_NONE)
      return rc;
    if (parent == nullptr)
      continue;
    if (!lc->work.reserveAfter(depth + 1, 16))
      return ERR_NO_MEMORY;
    lc->work[++depth] = {parent->attributes, parent->attributes_count, 0,
                         parent->code_length};
  }
}

int readAttribute(Listing *lc, Cursor *c, ClassFile *cf, AttributeInfo **slot) {
  return readAttributeTree(lc, c, cf, slot, 1);
}

static int readClassBody(Listing *lc, Cursor *c, ClassFile *cf) {
  if (int rc = step(lc, get_unsigned_dword(c, &cf->magic)); rc != ERR_NONE)
    return rc;
  if (cf->magic != 0xCAFEBABE)
    return ERR_NOT_CLASS;
  if (int rc = step(lc, get_unsigned_word(c, &cf->minor_version)); rc != 0)
    return rc;
  if (int rc = step(lc, get_unsigned_word(c, &cf->major_version)); rc != 0)
    return rc;
  if (int rc = step(lc, get_unsigned_word(c, &cf->constant_pool_count));
      rc != 0)
    return rc;
  if (cf->constant_pool_count == 0)
    return ERR_CP_COUNT_ZERO;
  if (int rc = step(lc, readConstantPool(lc, c, cf)); rc != ERR_NONE)
    return rc;
  for (uint16_t *v : {&cf->access_flags, &cf->this_class, &cf->super_class,
                      &cf->interfaces_count})
    if (int rc = step(lc, get_unsigned_word(c, v)); rc != ERR_NONE)
      return rc;
  if (cf->interfaces_count != 0)
    if (int rc = step(lc, readInterfaces(lc, c, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(lc, get_unsigned_word(c, &cf->fields_count));
      rc != ERR_NONE)
    return rc;
  if (cf->fields_count != 0)
    if (int rc = step(lc, readFields(lc, c, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(lc, get_unsigned_word(c, &cf->methods_count));
      rc != ERR_NONE)
    return rc;
  if (cf->methods_count != 0)
    if (int rc = step(lc, readMethods(lc, c, cf)); rc != ERR_NONE)
      return rc;
  if (int rc = step(lc, get_unsigned_word(c, &cf->attributes_count)); rc != 0)
    return rc;
  if (cf->attributes_count != 0)
    if (int rc = step(lc, readAttributes(lc, c, cf)); rc != ERR_NONE)
      return rc;
  return ERR_NONE;
}

int readClassData(Listing *lc, const uint8_t *data, size_t size,
                  ClassFile **out) {
  ClassFile *cf = newClassFile(lc, size);
  *out = cf;
  if (cf == nullptr)
    return ERR_NO_MEMORY;
  Cursor c = {data, data + size};
  int rc = readClassBody(lc, &c, cf);
  if (rc != ERR_NONE) {
    freeClassFile(lc, cf);
    *out = nullptr;
  }
  return rc;
}

int readClassFile(Listing *lc, FILE *f, ClassFile **out) {
  *out = nullptr;
  const uint8_t *data;
  size_t size;
  if (int rc = step(lc, readStream(lc, f, &data, &size)); rc != ERR_NONE)
    return rc;
  return readClassData(lc, data, size, out);
}
