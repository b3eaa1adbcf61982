// The attribute kind table, the lookup of a name's kind, and the readers of
// the kinds the extended listing decodes. Every reader stays within the
// attribute's own bytes and checks each pool index for the kind it names;
// bytes that do not decode mark the attribute malformed, never the class.
#include "attributes.h"
#include "cursor.h"
#include "listing.h"

#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The body being decoded and the first reason it does not decode.

struct Body {
  // A copy of the caller's cursor, so reading here moves only this one and leaves the caller's
  // where it was.
  Cursor c;
  Listing *lc; // whose scratch the annotation reader uses
  ClassFile *cf;
  // Null as long as everything has decoded. It ends up in the attribute's malformed field, so it
  // has to point at text that outlives the Body; the reasons here are string literals.
  const char *bad;
  // Kept apart from bad because the two go different ways: bad only marks the attribute, while rc
  // is returned to the caller as an error.
  int rc; // ERR_NO_MEMORY once an allocation failed
};

constexpr const char *CUT = "cut off by the attribute's length";
constexpr const char *COUNT = "a count past the attribute's length";
constexpr const char *TRAILING = "bytes after its contents";

// Returns false in every case, so a check can be written as "condition || fail(...)" and returned
// directly. The first reason stays: a caller further out that also calls fail cannot replace the
// more exact one found deeper down.
bool fail(Body *b, const char *reason) {
  if (b->bad == nullptr)
    b->bad = reason;
  return false;
}

bool u1(Body *b, uint8_t *v) {
  return get_unsigned_byte(&b->c, v) == ERR_NONE || fail(b, CUT);
}
bool u2(Body *b, uint16_t *v) {
  return get_unsigned_word(&b->c, v) == ERR_NONE || fail(b, CUT);
}

// The reason a pool index does not name the tag it must.
const char *badIndexReason(int tag) {
  switch (tag) {
  case CONSTANT_Utf8: return "an index that names no Utf8 constant";
  case CONSTANT_Class: return "an index that names no Class constant";
  case CONSTANT_NameAndType: return "an index that names no NameAndType";
  case CONSTANT_Module: return "an index that names no Module constant";
  case CONSTANT_Package: return "an index that names no Package constant";
  case CONSTANT_Integer: return "an index that names no Integer constant";
  case CONSTANT_Float: return "an index that names no Float constant";
  case CONSTANT_Long: return "an index that names no Long constant";
  case CONSTANT_Double: return "an index that names no Double constant";
  default: return "a bad constant index";
  }
}

// A u2 pool index that names an entry of tag (or is 0, when zero_ok).
bool index(Body *b, uint16_t *v, int tag, bool zero_ok = false) {
  // The index is stored in *v before it is checked, so after a failure the field still holds the
  // value that was read.
  if (!u2(b, v))
    return false;
  if (*v == 0 && zero_ok)
    return true;
  return cp_entry(b->cf, *v, tag) != nullptr || fail(b, badIndexReason(tag));
}

// count rows of at least `least` bytes each fit in what is left.
bool fits(Body *b, size_t count, size_t least) {
  // Called before rows, so that a huge count in a short attribute is refused before memory is
  // taken for it. The product is made in size_t and counts are at most 65535, so it cannot wrap.
  // For example, 3 inner classes of 8 bytes need 24 bytes left. It is a lower bound only: rows of
  // varying size can still run out later, which u1 and u2 then report.
  return count * least <= remaining(&b->c) || fail(b, COUNT);
}

// Zeroed storage from the class's arena; nothing here frees it. Null means either a count of 0 or
// a failed allocation, so callers test "count != 0 && pointer == nullptr" to tell the two apart.
template <typename T> T *rows(Body *b, size_t count) {
  if (count == 0)
    return nullptr;
  void *p = arenaAlloc(b->cf, count * sizeof(T));
  if (p == nullptr) {
    // Sets both fields: the reason stops the reader through its false result, and rc makes the
    // failure reach the caller as an error instead of passing for a malformed attribute.
    b->rc = ERR_NO_MEMORY;
    fail(b, "no memory");
    return nullptr;
  }
  memset(p, 0, count * sizeof(T));
  return static_cast<T *>(p);
}

// A count, then that many u2 indices of tag.
bool indexList(Body *b, uint16_t *count, uint16_t **list, int tag) {
  // The count and the array come back through pointers because lists stand both in the attribute
  // itself and inside module rows. An empty list is valid and leaves *list null.
  if (!u2(b, count) || !fits(b, *count, 2))
    return false;
  *list = rows<uint16_t>(b, *count);
  if (*count != 0 && *list == nullptr)
    return false;
  for (uint16_t i = 0; i < *count; i++)
    if (!index(b, &(*list)[i], tag))
      return false;
  return true;
}

// ---------------------------------------------------------------------------
// Readers. Each returns false at the first fault (the reason in b->bad).

bool readStackMapTable(Body *b, uint32_t code_length, ExtendedAttribute *x) {
  // The smallest frame is a lone frame_type byte, hence a least size of 1.
  if (!u2(b, &x->count) || !fits(b, x->count, 1))
    return false;
  x->frames = rows<StackMapFrame>(b, x->count);
  if (x->count != 0 && x->frames == nullptr)
    return false;
  // Wide enough not to wrap: the first frame adds at most 65535 and each of the other 65534 at
  // most 65536, which stays below 2 to the 32nd.
  uint32_t offset = 0;
  // Reads n verification types into a new array. It serves both locals and stack, and with n of 0
  // it leaves the array null and reads nothing.
  auto types = [&](uint16_t n, VerificationType **out) {
    if (!fits(b, n, 1))
      return false;
    *out = rows<VerificationType>(b, n);
    if (n != 0 && *out == nullptr)
      return false;
    for (uint16_t k = 0; k < n; k++) {
      VerificationType *t = &(*out)[k];
      if (!u1(b, &t->tag))
        return false;
      // Only two tags carry an operand: an object names its class, and an uninitialized value
      // gives a code offset. The tags below them are complete in one byte, and those above are
      // refused.
      if (t->tag == ITEM_OBJECT) {
        if (!index(b, &t->value, CONSTANT_Class))
          return false;
      } else if (t->tag == ITEM_UNINITIALIZED) {
        if (!u2(b, &t->value))
          return false;
        // A code_length of 0 means the length is not known, and turns this check and the one on
        // frame offsets off.
        if (code_length != 0 && t->value >= code_length)
          return fail(b, "an uninitialized offset past the code");
      } else if (t->tag > ITEM_UNINITIALIZED) {
        return fail(b, "an unknown verification type tag");
      }
    }
    return true;
  };
  for (uint16_t i = 0; i < x->count; i++) {
    StackMapFrame *f = &x->frames[i];
    if (!u1(b, &f->frame_type))
      return false;
    uint8_t t = f->frame_type;
    // The type byte is itself the delta and the stack is empty: type 10 is a frame with
    // offset_delta 10.
    if (t <= 63) {
      f->offset_delta = t;
    } else if (t <= 127) {
      // The same short form with one stack entry, the type shifted by 64: type 70 gives
      // offset_delta 6 and is followed by one verification type.
      f->offset_delta = static_cast<uint16_t>(t - 64);
      f->stack_count = 1;
      if (!types(1, &f->stack))
        return false;
    } else if (t < 247) {
      return fail(b, "a reserved frame type");
    } else {
      // From 247 up the delta is a separate word. Types 248 to 251 have nothing after it; how many
      // locals 248 to 250 drop is not stored in a count, so a user of the frame must work it out
      // from frame_type.
      if (!u2(b, &f->offset_delta))
        return false;
      if (t == 247) {
        f->stack_count = 1;
        if (!types(1, &f->stack))
          return false;
      } else if (t >= 252 && t <= 254) {
        // The number of added locals is in the type: 252 adds one, 254 adds three.
        f->locals_count = static_cast<uint16_t>(t - 251);
        if (!types(f->locals_count, &f->locals))
          return false;
      } else if (t == 255) {
        // A full frame gives both lists with their counts. The order of the operands is the order
        // of the bytes, and || stops at the first failure, so the terms cannot be rearranged.
        if (!u2(b, &f->locals_count) || !types(f->locals_count, &f->locals) ||
            !u2(b, &f->stack_count) || !types(f->stack_count, &f->stack))
          return false;
      }
    }
    // The first frame stands at its delta, every later one one past the
    // previous frame plus its delta.
    offset = i == 0 ? f->offset_delta : offset + f->offset_delta + 1u;
    // The absolute code offset, worked out here so that users need not add up the deltas. Deltas 5
    // and 3 give offsets 5 and 5 + 3 + 1 = 9.
    f->offset = offset;
    if (code_length != 0 && offset >= code_length)
      return fail(b, "a frame past the code");
  }
  return true;
}

bool readIndexOf(Body *b, ExtendedAttribute *x, int tag) {
  return index(b, &x->index, tag);
}

bool readInnerClasses(Body *b, ExtendedAttribute *x) {
  // Each row is four words, 8 bytes.
  if (!u2(b, &x->count) || !fits(b, x->count, 8))
    return false;
  x->inner_classes = rows<InnerClassEntry>(b, x->count);
  if (x->count != 0 && x->inner_classes == nullptr)
    return false;
  for (uint16_t i = 0; i < x->count; i++) {
    InnerClassEntry *e = &x->inner_classes[i];
    // The outer class may be 0 for a class that is not a member, and the name may be 0 for an
    // anonymous one; the inner class itself must be named.
    if (!index(b, &e->inner_class_info_index, CONSTANT_Class) ||
        !index(b, &e->outer_class_info_index, CONSTANT_Class, true) ||
        !index(b, &e->inner_name_index, CONSTANT_Utf8, true) ||
        !u2(b, &e->inner_class_access_flags))
      return false;
  }
  return true;
}

bool readEnclosingMethod(Body *b, ExtendedAttribute *x) {
  // A method_index of 0 is allowed, for a class that is not directly enclosed by a method or
  // constructor.
  return index(b, &x->class_index, CONSTANT_Class) &&
         index(b, &x->method_index, CONSTANT_NameAndType, true);
}

bool readLocalVariableTypes(Body *b, ExtendedAttribute *x) {
  // Five words a row make 10 bytes. Only the two pool indices are checked; start_pc, length and
  // index are kept as read.
  if (!u2(b, &x->count) || !fits(b, x->count, 10))
    return false;
  x->local_variable_types = rows<LocalVariableEntry>(b, x->count);
  if (x->count != 0 && x->local_variable_types == nullptr)
    return false;
  for (uint16_t i = 0; i < x->count; i++) {
    LocalVariableEntry *e = &x->local_variable_types[i];
    if (!u2(b, &e->start_pc) || !u2(b, &e->length) ||
        !index(b, &e->name_index, CONSTANT_Utf8) ||
        !index(b, &e->descriptor_index, CONSTANT_Utf8) || !u2(b, &e->index))
      return false;
  }
  return true;
}

bool readMethodParameters(Body *b, ExtendedAttribute *x) {
  uint8_t n;
  // The count is a single byte here, unlike the word used by most tables, and a row is two words.
  if (!u1(b, &n) || !fits(b, n, 4))
    return false;
  x->count = n;
  x->parameters = rows<MethodParameter>(b, n);
  if (n != 0 && x->parameters == nullptr)
    return false;
  // A name_index of 0 is valid and stands for a parameter without a name.
  for (uint16_t i = 0; i < n; i++)
    if (!index(b, &x->parameters[i].name_index, CONSTANT_Utf8, true) ||
        !u2(b, &x->parameters[i].access_flags))
      return false;
  return true;
}

// ---------------------------------------------------------------------------
// Annotations: one tree at a time into the flat node array, with an
// explicit stack of the containers still open (kept in the context for
// the next tree).

} // namespace
// An open container: an annotation or array whose children are not all read yet. It is declared
// outside the unnamed namespace because Listing's read_frames holds entries of this type.
struct AnnotationReadFrame {
  // The container's index in the node array, not a pointer.
  uint32_t node;
  // Children still to be read.
  uint16_t left;
};
namespace {

// The state for reading the trees of one attribute. The trees share one node array, so node_count
// runs on from one tree to the next, while depth starts again at 0 for each.
struct Tree {
  Body *b;
  AnnotationsBody *ab;
  uint32_t room; // nodes allocated
  size_t depth;  // containers open
};

// The next free node, or null (with the reason) when there is none.
ElementValue *newNode(Tree *t) {
  // The array never grows, so pointers to nodes stay good while their children are read. It has a
  // place for each node the bytes could hold, so a full array means that the bytes have run out.
  if (t->ab->node_count == t->room) {
    fail(t->b, CUT);
    return nullptr;
  }
  return &t->ab->nodes[t->ab->node_count++];
}

bool push(Tree *t, uint32_t node, uint16_t count) {
  // An empty container has no children to wait for, so it is never opened.
  if (count == 0)
    return true;
  Listing *lc = t->b->lc;
  // The stack is explicit because the nesting depth comes from the input; recursion would let a
  // deeply nested value use up the call stack.
  if (!lc->read_frames.reserveAfter(t->depth, 64)) {
    t->b->rc = ERR_NO_MEMORY;
    return fail(t->b, "no memory");
  }
  lc->read_frames[t->depth++] = {node, count};
  return true;
}

// An annotation's type_index and pair count (its tag already read or
// implied), then its node.
bool readAnnotationHead(Tree *t, ElementValue *v) {
  v->tag = '@';
  if (!index(t->b, &v->index, CONSTANT_Utf8) || !u2(t->b, &v->count))
    return false;
  // A pair takes at least 5 bytes: a two-byte name and a value of at least 3. The pairs are not
  // read here; pushing the node leaves them to the loop in readTree.
  return fits(t->b, v->count, 5) &&
         push(t, static_cast<uint32_t>(v - t->ab->nodes), v->count);
}

// One element value: its tag and what the tag says follows.
bool readValue(Tree *t, uint16_t name_index) {
  Body *b = t->b;
  ElementValue *v = newNode(t);
  if (v == nullptr)
    return false;
  // Stays 0 for array elements and for the root of an annotation default, which have no name.
  v->name_index = name_index;
  if (!u1(b, &v->tag))
    return false;
  switch (v->tag) {
  case 'B':
  case 'C':
  case 'I':
  case 'S':
  // The constant pool has no smaller integer kinds, so byte, char, short and boolean values are
  // Integer constants too.
  case 'Z': return index(b, &v->index, CONSTANT_Integer);
  case 'D': return index(b, &v->index, CONSTANT_Double);
  case 'F': return index(b, &v->index, CONSTANT_Float);
  case 'J': return index(b, &v->index, CONSTANT_Long);
  case 's':
  case 'c': return index(b, &v->index, CONSTANT_Utf8);
  case 'e':
    // An enum constant takes two names: its type first, then the constant.
    return index(b, &v->index, CONSTANT_Utf8) &&
           index(b, &v->const_name_index, CONSTANT_Utf8);
  case '@': {
    uint8_t tag = v->tag;
    bool ok = readAnnotationHead(t, v);
    v->tag = tag;
    return ok;
  }
  case '[':
    // An element has a tag byte and at least a word after it, so 3 bytes is the least. As with a
    // nested annotation, the elements are read later by readTree.
    if (!u2(b, &v->count) || !fits(b, v->count, 3))
      return false;
    return push(t, static_cast<uint32_t>(v - t->ab->nodes), v->count);
  default: return fail(b, "an unknown element value tag");
  }
}

// One tree: an annotation (value false) or an element value, and every
// node below it.
bool readTree(Tree *t, bool value) {
  t->depth = 0;
  if (value) {
    if (!readValue(t, 0))
      return false;
  } else {
    ElementValue *v = newNode(t);
    if (v == nullptr || !readAnnotationHead(t, v))
      return false;
  }
  // Children are read depth first, so a node is followed by its whole subtree. An annotation with
  // two pairs, the first an array of two elements, gives node 0 for the annotation, 1 for the
  // array, 2 and 3 for its elements and 4 for the second pair. To find a sibling, a user has to
  // walk past the subtree before it.
  while (t->depth != 0) {
    // Taken anew in each round, because readValue may have pushed another container on top.
    AnnotationReadFrame *top = &t->b->lc->read_frames[t->depth - 1];
    if (top->left == 0) {
      t->depth--;
      continue;
    }
    // Counted down before the child is read: the child may itself be pushed, and the parent must
    // already have the right count when it is on top again.
    top->left--;
    uint16_t name = 0;
    // Only the pairs of an annotation have a name in front of the value; array elements follow one
    // another directly.
    if (t->ab->nodes[top->node].tag == '@' &&
        !index(t->b, &name, CONSTANT_Utf8))
      return false;
    if (!readValue(t, name))
      return false;
  }
  return true;
}

// Room for every node the body can hold: each takes at least three bytes.
bool startTrees(Body *b, Tree *t, AnnotationsBody *ab) {
  t->b = b;
  t->ab = ab;
  t->depth = 0;
  // The extra place is for a node that is begun but cut off, and keeps the array from being empty.
  // With 10 bytes left there are 4 places: three whole nodes at most, and a fourth that fails
  // while it is being read.
  t->room = static_cast<uint32_t>(remaining(&b->c) / 3 + 1);
  ab->nodes = rows<ElementValue>(b, t->room);
  return ab->nodes != nullptr;
}

bool readAnnotations(Body *b, ExtendedAttribute *x) {
  AnnotationsBody *ab = &x->annotations;
  Tree t;
  // An annotation is at least 4 bytes, its type and its pair count.
  if (!u2(b, &ab->count) || !fits(b, ab->count, 4) || !startTrees(b, &t, ab))
    return false;
  for (uint16_t i = 0; i < ab->count; i++)
    if (!readTree(&t, false))
      return false;
  return true;
}

bool readParameterAnnotations(Body *b, ExtendedAttribute *x) {
  AnnotationsBody *ab = &x->annotations;
  uint8_t n;
  Tree t;
  if (!u1(b, &n) || !fits(b, n, 2))
    return false;
  // Here count is the number of parameters, not of annotations. The annotations of all parameters
  // lie one after another in the same node array, and parameter_counts tells how many trees belong
  // to each.
  ab->count = n;
  ab->parameter_counts = rows<uint16_t>(b, n);
  if ((n != 0 && ab->parameter_counts == nullptr) || !startTrees(b, &t, ab))
    return false;
  for (uint16_t p = 0; p < n; p++) {
    if (!u2(b, &ab->parameter_counts[p]) ||
        !fits(b, ab->parameter_counts[p], 4))
      return false;
    for (uint16_t i = 0; i < ab->parameter_counts[p]; i++)
      if (!readTree(&t, false))
        return false;
  }
  return true;
}

bool readTypeAnnotations(Body *b, ExtendedAttribute *x) {
  AnnotationsBody *ab = &x->annotations;
  Tree t;
  // The least row is 6 bytes: target type, path length and an annotation without pairs.
  if (!u2(b, &ab->count) || !fits(b, ab->count, 6))
    return false;
  ab->type_annotations = rows<TypeAnnotation>(b, ab->count);
  if ((ab->count != 0 && ab->type_annotations == nullptr) ||
      !startTrees(b, &t, ab))
    return false;
  for (uint16_t i = 0; i < ab->count; i++) {
    TypeAnnotation *ta = &ab->type_annotations[i];
    uint8_t v8;
    if (!u1(b, &ta->target_type))
      return false;
    // The target type decides how many bytes follow and what a and b hold, so both can only be
    // read together with target_type. A type unknown here cannot be skipped, since its size is not
    // known, and ends the reading.
    switch (ta->target_type) {
    case 0x00:
    case 0x01:
    case 0x16:
      if (!u1(b, &v8))
        return false;
      ta->a = v8;
      break;
    case 0x10:
    case 0x17:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
      if (!u2(b, &ta->a))
        return false;
      break;
    case 0x11:
    case 0x12:
      if (!u1(b, &v8))
        return false;
      ta->a = v8;
      if (!u1(b, &v8))
        return false;
      ta->b = v8;
      break;
    case 0x13:
    case 0x14:
    case 0x15: break;
    case 0x40:
    case 0x41:
      // A local variable target is a table of its own, three words a row, and uses localvars
      // instead of a and b.
      if (!u2(b, &ta->localvar_count) || !fits(b, ta->localvar_count, 6))
        return false;
      ta->localvars = rows<LocalVarTargetEntry>(b, ta->localvar_count);
      if (ta->localvar_count != 0 && ta->localvars == nullptr)
        return false;
      for (uint16_t k = 0; k < ta->localvar_count; k++) {
        LocalVarTargetEntry *e = &ta->localvars[k];
        if (!u2(b, &e->start_pc) || !u2(b, &e->length) || !u2(b, &e->index))
          return false;
      }
      break;
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
      if (!u2(b, &ta->a) || !u1(b, &v8))
        return false;
      ta->b = v8;
      break;
    default: return fail(b, "an unknown type annotation target");
    }
    if (!u1(b, &ta->path_length) || !fits(b, ta->path_length, 2))
      return false;
    ta->path = rows<TypePathEntry>(b, ta->path_length);
    if (ta->path_length != 0 && ta->path == nullptr)
      return false;
    for (uint8_t k = 0; k < ta->path_length; k++) {
      TypePathEntry *e = &ta->path[k];
      if (!u1(b, &e->type_path_kind) || !u1(b, &e->type_argument_index))
        return false;
      // The defined path kinds are 0 to 3.
      if (e->type_path_kind > 3)
        return fail(b, "an unknown type path kind");
    }
    // Must be noted before readTree, which takes the next free node as the root of this
    // annotation.
    ta->annotation = ab->node_count;
    if (!readTree(&t, false))
      return false;
  }
  return true;
}

bool readAnnotationDefault(Body *b, ExtendedAttribute *x) {
  Tree t;
  // The bytes hold no count, since the attribute is exactly one value; it is set so that users can
  // treat this body like the others.
  x->annotations.count = 1;
  return startTrees(b, &t, &x->annotations) && readTree(&t, true);
}

// ---------------------------------------------------------------------------
// Module and Record.

bool readPackageRows(Body *b, uint16_t *count, ModulePackageRow **out) {
  // The least row is 6 bytes: package, flags and the count of an empty module list. Exports and
  // opens share this shape.
  if (!u2(b, count) || !fits(b, *count, 6))
    return false;
  *out = rows<ModulePackageRow>(b, *count);
  if (*count != 0 && *out == nullptr)
    return false;
  for (uint16_t i = 0; i < *count; i++) {
    ModulePackageRow *r = &(*out)[i];
    if (!index(b, &r->index, CONSTANT_Package) || !u2(b, &r->flags) ||
        !indexList(b, &r->to_count, &r->to, CONSTANT_Module))
      return false;
  }
  return true;
}

bool readModule(Body *b, ExtendedAttribute *x) {
  ModuleBody *m = &x->module;
  // A version may be 0 for none, here and in the requires rows, but the module's own name must be
  // given.
  if (!index(b, &m->module_name_index, CONSTANT_Module) ||
      !u2(b, &m->module_flags) ||
      !index(b, &m->module_version_index, CONSTANT_Utf8, true))
    return false;
  if (!u2(b, &m->requires_count) || !fits(b, m->requires_count, 6))
    return false;
  m->requires = rows<ModuleRequire>(b, m->requires_count);
  if (m->requires_count != 0 && m->requires == nullptr)
    return false;
  for (uint16_t i = 0; i < m->requires_count; i++) {
    ModuleRequire *r = &m->requires[i];
    if (!index(b, &r->requires_index, CONSTANT_Module) ||
        !u2(b, &r->requires_flags) ||
        !index(b, &r->requires_version_index, CONSTANT_Utf8, true))
      return false;
  }
  // These tables stand one right after another without any offsets, so each must be read to its
  // end before the next can start.
  if (!readPackageRows(b, &m->exports_count, &m->exports) ||
      !readPackageRows(b, &m->opens_count, &m->opens) ||
      !indexList(b, &m->uses_count, &m->uses, CONSTANT_Class))
    return false;
  // A row is at least a service class and a count, 4 bytes.
  if (!u2(b, &m->provides_count) || !fits(b, m->provides_count, 4))
    return false;
  m->provides = rows<ModuleProvide>(b, m->provides_count);
  if (m->provides_count != 0 && m->provides == nullptr)
    return false;
  for (uint16_t i = 0; i < m->provides_count; i++) {
    ModuleProvide *p = &m->provides[i];
    if (!index(b, &p->provides_index, CONSTANT_Class) ||
        !indexList(b, &p->with_count, &p->with, CONSTANT_Class))
      return false;
  }
  return true;
}

// A component's attributes: each within the Record's bytes, decoded with
// the kinds a component may hold.
bool readComponentAttributes(Body *b, RecordComponent *rc) {
  // An attribute header is 6 bytes, a two-byte name and a four-byte length.
  if (!u2(b, &rc->attributes_count) || !fits(b, rc->attributes_count, 6))
    return false;
  rc->attributes = rows<AttributeInfo *>(b, rc->attributes_count);
  if (rc->attributes_count != 0 && rc->attributes == nullptr)
    return false;
  for (uint16_t i = 0; i < rc->attributes_count; i++) {
    uint16_t name;
    uint32_t length;
    if (!index(b, &name, CONSTANT_Utf8))
      return false;
    if (get_unsigned_dword(&b->c, &length) != ERR_NONE)
      return fail(b, CUT);
    // Has to come before readExtendedAttribute, which copies length bytes from this position
    // without a check of its own.
    if (remaining(&b->c) < length)
      return fail(b, "a component attribute past the attribute's length");
    AttributeInfo *a = rows<AttributeInfo>(b, 1);
    if (a == nullptr)
      return false;
    a->attribute_name_index = name;
    a->attribute_length = length;
    a->kind = attributeKindOf(b->cf, name);
    // Calls back into the entry point used for whole attributes. The nesting ends at one level,
    // since the Record row does not allow a component as its place, so a Record found here is kept
    // as plain bytes. A component attribute that does not decode marks only itself, and the Record
    // goes on; a non-zero result means that memory ran out.
    if (int rc2 = readExtendedAttribute(b->lc, b->cf, a, b->c.pos, 0, true);
        rc2 != ERR_NONE) {
      b->rc = rc2;
      return fail(b, "no memory");
    }
    // The nested reader worked on its own copy, so this cursor is moved by the declared length,
    // however much of it was decoded.
    b->c.pos += length;
    rc->attributes[i] = a;
  }
  return true;
}

bool readRecord(Body *b, ExtendedAttribute *x) {
  if (!u2(b, &x->count) || !fits(b, x->count, 6))
    return false;
  x->components = rows<RecordComponent>(b, x->count);
  if (x->count != 0 && x->components == nullptr)
    return false;
  for (uint16_t i = 0; i < x->count; i++) {
    RecordComponent *rc = &x->components[i];
    if (!index(b, &rc->name_index, CONSTANT_Utf8) ||
        !index(b, &rc->descriptor_index, CONSTANT_Utf8) ||
        !readComponentAttributes(b, rc))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The reader of each kind, in the table's shape.

template <bool (*R)(Body *, ExtendedAttribute *)>
int run(Listing *lc, Cursor *c, ClassFile *cf, uint32_t, ExtendedAttribute *x) {
  // Turns a reader into a function of the table's type, dropping the code length that it does not
  // need. Bytes left over count as a fault only after a successful read, and a malformed attribute
  // still returns ERR_NONE. Test malformed before using the fields: after a failure a count may be
  // set while its array is null or only partly filled.
  Body b = {*c, lc, cf, nullptr, ERR_NONE};
  if (R(&b, x) && remaining(&b.c) != 0)
    fail(&b, TRAILING);
  x->malformed = b.bad;
  return b.rc;
}

// Written out instead of using run, because this reader needs the code length.
int runStackMapTable(Listing *lc, Cursor *c, ClassFile *cf,
                     uint32_t code_length, ExtendedAttribute *x) {
  Body b = {*c, lc, cf, nullptr, ERR_NONE};
  if (readStackMapTable(&b, code_length, x) && remaining(&b.c) != 0)
    fail(&b, TRAILING);
  x->malformed = b.bad;
  return b.rc;
}

// For attributes that are mere markers: as nothing is consumed, any byte in the body is reported
// as trailing.
bool readNothing(Body *, ExtendedAttribute *) { return true; }
bool readWhole(Body *b, ExtendedAttribute *) {
  // Going to the end keeps the rest from being reported as trailing; the content itself is
  // available through the attribute's bytes.
  b->c.pos = b->c.end;
  return true;
}
bool readSignature(Body *b, ExtendedAttribute *x) {
  return readIndexOf(b, x, CONSTANT_Utf8);
}
bool readClassIndex(Body *b, ExtendedAttribute *x) {
  return readIndexOf(b, x, CONSTANT_Class);
}
bool readClassList(Body *b, ExtendedAttribute *x) {
  return indexList(b, &x->count, &x->indices, CONSTANT_Class);
}
bool readPackageList(Body *b, ExtendedAttribute *x) {
  return indexList(b, &x->count, &x->indices, CONSTANT_Package);
}

bool readModuleHashes(Body *b, ExtendedAttribute *x) {
  if (!index(b, &x->index, CONSTANT_Utf8) || !u2(b, &x->count) ||
      !fits(b, x->count, 4))
    return false;
  x->hashes = rows<ModuleHash>(b, x->count);
  if (x->count != 0 && x->hashes == nullptr)
    return false;
  for (uint16_t i = 0; i < x->count; i++) {
    ModuleHash *h = &x->hashes[i];
    if (!index(b, &h->module_name_index, CONSTANT_Module) ||
        !u2(b, &h->hash_length))
      return false;
    // Checked before the cursor moves, so that it never goes past the end.
    if (remaining(&b->c) < h->hash_length)
      return fail(b, CUT);
    // Points into the attribute's own copy of its bytes, so it lives as long as that copy and must
    // not be freed by itself.
    h->hash = b->c.pos;
    b->c.pos += h->hash_length;
  }
  return true;
}
bool readTarget(Body *b, ExtendedAttribute *x) {
  return readIndexOf(b, x, CONSTANT_Utf8);
}
// The word is kept in index, but it is not looked up in the constant pool.
bool readResolution(Body *b, ExtendedAttribute *x) { return u2(b, &x->index); }

constexpr uint8_t CLASS = PLACE_CLASS, FIELD = PLACE_FIELD,
                  METHOD = PLACE_METHOD, CODE = PLACE_CODE,
                  COMPONENT = PLACE_RECORD_COMPONENT;
constexpr uint8_t MEMBERS = CLASS | FIELD | METHOD;

} // namespace

// sizeof counts the closing NUL, hence the - 1. It works for a string literal only; a pointer
// would give the size of the pointer.
#define ROW(name, kind, places, read)                                          \
  { name, sizeof(name) - 1, kind, places, read }

// Indexed directly by kind, so a new row must go at the place of its enum value. A null reader
// marks a kind that readExtendedAttribute does not decode but keeps as bytes.
constexpr AttributeKindRow attribute_kinds[ATTR_KIND_COUNT] = {
    ROW("", ATTR_UNKNOWN, 0xFF, run<readWhole>),
    ROW("ConstantValue", ATTR_CONSTANT_VALUE, FIELD, nullptr),
    ROW("Code", ATTR_CODE, METHOD, nullptr),
    ROW("StackMapTable", ATTR_STACK_MAP_TABLE, CODE, runStackMapTable),
    ROW("BootstrapMethods", ATTR_BOOTSTRAP_METHODS, CLASS, nullptr),
    ROW("NestHost", ATTR_NEST_HOST, CLASS, run<readClassIndex>),
    ROW("NestMembers", ATTR_NEST_MEMBERS, CLASS, run<readClassList>),
    ROW("PermittedSubclasses", ATTR_PERMITTED_SUBCLASSES, CLASS,
        run<readClassList>),
    ROW("Exceptions", ATTR_EXCEPTIONS, METHOD, nullptr),
    ROW("InnerClasses", ATTR_INNER_CLASSES, CLASS, run<readInnerClasses>),
    ROW("EnclosingMethod", ATTR_ENCLOSING_METHOD, CLASS,
        run<readEnclosingMethod>),
    ROW("Synthetic", ATTR_SYNTHETIC, MEMBERS, run<readNothing>),
    ROW("Signature", ATTR_SIGNATURE, MEMBERS | COMPONENT, run<readSignature>),
    ROW("Record", ATTR_RECORD, CLASS, run<readRecord>),
    ROW("SourceFile", ATTR_SOURCE_FILE, CLASS, nullptr),
    ROW("LineNumberTable", ATTR_LINE_NUMBER_TABLE, CODE, nullptr),
    ROW("LocalVariableTable", ATTR_LOCAL_VARIABLE_TABLE, CODE, nullptr),
    ROW("LocalVariableTypeTable", ATTR_LOCAL_VARIABLE_TYPE_TABLE, CODE,
        run<readLocalVariableTypes>),
    ROW("SourceDebugExtension", ATTR_SOURCE_DEBUG_EXTENSION, CLASS,
        run<readWhole>),
    ROW("Deprecated", ATTR_DEPRECATED, MEMBERS, run<readNothing>),
    ROW("RuntimeVisibleAnnotations", ATTR_RUNTIME_VISIBLE_ANNOTATIONS,
        MEMBERS | COMPONENT, run<readAnnotations>),
    ROW("RuntimeInvisibleAnnotations", ATTR_RUNTIME_INVISIBLE_ANNOTATIONS,
        MEMBERS | COMPONENT, run<readAnnotations>),
    ROW("RuntimeVisibleParameterAnnotations",
        ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS, METHOD,
        run<readParameterAnnotations>),
    ROW("RuntimeInvisibleParameterAnnotations",
        ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS, METHOD,
        run<readParameterAnnotations>),
    ROW("RuntimeVisibleTypeAnnotations", ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS,
        MEMBERS | CODE | COMPONENT, run<readTypeAnnotations>),
    ROW("RuntimeInvisibleTypeAnnotations",
        ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS, MEMBERS | CODE | COMPONENT,
        run<readTypeAnnotations>),
    ROW("AnnotationDefault", ATTR_ANNOTATION_DEFAULT, METHOD,
        run<readAnnotationDefault>),
    ROW("MethodParameters", ATTR_METHOD_PARAMETERS, METHOD,
        run<readMethodParameters>),
    ROW("Module", ATTR_MODULE, CLASS, run<readModule>),
    ROW("ModulePackages", ATTR_MODULE_PACKAGES, CLASS, run<readPackageList>),
    ROW("ModuleMainClass", ATTR_MODULE_MAIN_CLASS, CLASS, run<readClassIndex>),
    ROW("ModuleHashes", ATTR_MODULE_HASHES, CLASS, run<readModuleHashes>),
    ROW("ModuleTarget", ATTR_MODULE_TARGET, CLASS, run<readTarget>),
    ROW("ModuleResolution", ATTR_MODULE_RESOLUTION, CLASS, run<readResolution>),
};
#undef ROW

// Every row stands at its kind's value, and its length is its name's.
static constexpr bool kindTableInOrder() {
  // Evaluated by the compiler: a row out of place would otherwise pair a kind with another kind's
  // reader without any sign of it.
  for (int i = 0; i < ATTR_KIND_COUNT; i++) {
    if (attribute_kinds[i].kind != i)
      return false;
    const char *n = attribute_kinds[i].name;
    int len = 0;
    while (n[len] != '\0')
      len++;
    if (len != attribute_kinds[i].name_length)
      return false;
  }
  return true;
}
static_assert(kindTableInOrder(), "attribute_kinds rows follow AttributeKind");
static_assert(sizeof(attribute_kinds) / sizeof(attribute_kinds[0]) ==
                  ATTR_KIND_COUNT,
              "a row per kind");

// The row whose name the constant's text is, BootstrapMethods included.
// Whether the stored text matches row k's name. As text: the name ends at
// its first NUL, so the stored bytes match when their first name_length + 1
// bytes (the NUL after them one of the stored ones or the one the reader
// adds) are the name's.
static bool namesKind(const ConstantPoolEntry *e, const AttributeKindRow &k) {
  // The first byte is a quick test before the full one. For "Code" five bytes are compared, so
  // "CodeX" differs at the fifth, and "Cod" already fails on its length.
  return e->bytes[0] == static_cast<uint8_t>(k.name[0]) &&
         e->length >= k.name_length &&
         memcmp(e->bytes, k.name, k.name_length + 1u) == 0;
}

static const ConstantPoolEntry *nameEntry(const ClassFile *cf,
                                          uint16_t name_index) {
  // Leaves out empty text too, so both lookups may read bytes[0] without a test.
  const ConstantPoolEntry *e = cp_entry(cf, name_index, CONSTANT_Utf8);
  if (e == nullptr || e->bytes == nullptr || e->length == 0)
    return nullptr;
  return e;
}

// The plain way: every row of the table in turn.
static AttributeKind kindOfName(const ClassFile *cf, uint16_t name_index) {
  const ConstantPoolEntry *e = nameEntry(cf, name_index);
  if (e == nullptr)
    return ATTR_UNKNOWN;
  // Starts at 1 because row 0 is the fallback and is not found by name.
  for (int i = 1; i < ATTR_KIND_COUNT; i++)
    if (namesKind(e, attribute_kinds[i]))
      return attribute_kinds[i].kind;
  return ATTR_UNKNOWN;
}

// The fast way: only the rows whose name starts with the text's first
// byte, chained from a table by that byte (most bytes start none).
static constexpr struct KindsByFirstByte {
  // 0 can serve as the end mark because row 0 is never put in a chain.
  uint8_t first[256]; // the first row of each byte's chain, 0 for none
  uint8_t next[ATTR_KIND_COUNT];
  constexpr KindsByFirstByte() : first(), next() {
    static_assert(ATTR_KIND_COUNT <= 256, "rows as bytes");
    // Each row is put at the head of its chain, so going backwards leaves the chains in table
    // order. Both lookups therefore try matching rows in the same order and give the same answer.
    for (int i = ATTR_KIND_COUNT - 1; i >= 1; i--) {
      auto b = static_cast<uint8_t>(attribute_kinds[i].name[0]);
      next[i] = first[b];
      first[b] = static_cast<uint8_t>(i);
    }
  }
} kinds_by_first_byte;
static_assert(kinds_by_first_byte.first[static_cast<uint8_t>('C')] ==
                  ATTR_CONSTANT_VALUE &&
              kinds_by_first_byte.next[ATTR_CONSTANT_VALUE] == ATTR_CODE &&
              kinds_by_first_byte.next[ATTR_CODE] == 0);

static AttributeKind kindOfNameByFirstByte(const ClassFile *cf,
                                           uint16_t name_index) {
  const ConstantPoolEntry *e = nameEntry(cf, name_index);
  if (e == nullptr)
    return ATTR_UNKNOWN;
  for (int i = kinds_by_first_byte.first[e->bytes[0]]; i != 0;
       i = kinds_by_first_byte.next[i])
    if (namesKind(e, attribute_kinds[i]))
      return attribute_kinds[i].kind;
  return ATTR_UNKNOWN;
}

static AttributeKind inThisFile(const ClassFile *cf, AttributeKind kind) {
  // BootstrapMethods counts as a known kind only when the class has later_kinds set; otherwise it
  // is treated like any unknown name.
  return kind == ATTR_BOOTSTRAP_METHODS && !cf->later_kinds ? ATTR_UNKNOWN
                                                            : kind;
}

AttributeKind attributeKindOfUncached(const ClassFile *cf,
                                      uint16_t name_index) {
  // Goes through the whole table and leaves the cache alone.
  return inThisFile(cf, kindOfName(cf, name_index));
}

AttributeKind attributeKindOf(const ClassFile *cf, uint16_t name_index) {
  // Index 0 is turned away first, so a slot that holds 0 can never be taken for a hit below.
  if (cf == nullptr || name_index == 0)
    return ATTR_UNKNOWN;
  // The mask picks a slot only if ATTR_NAME_SLOTS is a power of two. With 16 slots, say, index 35
  // would go to slot 3 and share it with 19; the later one replaces the earlier, which costs a new
  // lookup but never gives a wrong kind.
  unsigned slot = name_index & (ATTR_NAME_SLOTS - 1);
  if (cf->kind_names[slot] != name_index) {
    // The cache is filled even though cf is const. It is keyed by the index alone, so the text of
    // that constant must not change once it has been looked up.
    cf->kind_of_name[slot] = kindOfNameByFirstByte(cf, name_index);
    cf->kind_names[slot] = name_index;
  }
  // The cache holds the kind by name alone, and the later_kinds test is made on the way out, so a
  // change of that flag leaves no stale answers behind.
  return inThisFile(cf, cf->kind_of_name[slot]);
}

AttributeInfo *findAttributeKind(AttributeInfo *const *list, uint16_t count,
                                 AttributeKind kind) {
  if (list == nullptr)
    return nullptr;
  // The first match in list order wins, and null entries are passed over.
  for (uint16_t i = 0; i < count; i++)
    if (list[i] != nullptr && list[i]->kind == kind)
      return list[i];
  return nullptr;
}

int readExtendedAttribute(Listing *lc, ClassFile *cf, AttributeInfo *a,
                          const uint8_t *body, uint32_t code_length,
                          bool component) {
  ExtendedAttribute *x = static_cast<ExtendedAttribute *>(
      arenaAlloc(cf, sizeof(ExtendedAttribute)));
  if (x == nullptr)
    return ERR_NO_MEMORY;
  memset(static_cast<void *>(x), 0, sizeof(ExtendedAttribute));
  // Attached before decoding, so the caller can reach the bytes and the malformed reason even when
  // decoding stops early.
  a->x = x;
  uint8_t *copy = nullptr;
  // An empty body has no copy: bytes stays null and the cursor below starts and ends at null, with
  // nothing to read.
  if (a->attribute_length != 0) {
    copy = static_cast<uint8_t *>(arenaAlloc(cf, a->attribute_length));
    if (copy == nullptr)
      return ERR_NO_MEMORY;
    // The caller must have made sure that body really has attribute_length bytes.
    memcpy(copy, body, a->attribute_length);
  }
  x->bytes = copy;
  AttributeKind kind = a->kind;
  // A classic kind the classic reader did not read (one in a component's
  // list), or one out of its place in a component, is shown by its bytes.
  const AttributeKindRow &row = attribute_kinds[kind];
  if (row.read == nullptr ||
      (component && !(row.places & PLACE_RECORD_COMPONENT))) {
    // Both are changed: the local picks the reader below, and the stored kind tells later users
    // that no decoded fields are there.
    kind = ATTR_UNKNOWN;
    a->kind = ATTR_UNKNOWN;
  }
  // Reads from the copy and not from body, so pointers kept by a reader, such as a module hash, do
  // not depend on the caller's buffer.
  Cursor c = {copy, copy + a->attribute_length};
  return attribute_kinds[kind].read(lc, &c, cf, code_length, x);
}
