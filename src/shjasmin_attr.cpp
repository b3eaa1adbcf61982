// The extended Jasmin listing (-x -o jasmin): Signature, InnerClasses,
// EnclosingMethod, Deprecated, Synthetic, the annotation kinds and
// AnnotationDefault as the assembler's attribute directives; every other
// attribute, and every one malformed or repeated, as a comment block where
// it stands, written by the default listing's renderer behind "; ".
#include "shjasmin_attr.h"

#include "attributes.h"
#include "listing.h"
#include "output.h"
#include "shxattr.h"

#include <vector>

namespace {

// Where the Jasmin listing carries each kind, a row per attribute kind in
// AttributeKind order (checked below, so that a kind without its row does
// not compile): the classic listing's own kinds and the directives below;
// 0 for a kind it never carries. The first attribute of a carried kind in
// a list is carried; a repeat, a malformed one and every other kind becomes
// a comment block.
struct CarriedKind {
  AttributeKind kind;
  uint8_t places;
};
constexpr uint8_t MEMBER = PLACE_CLASS | PLACE_FIELD | PLACE_METHOD;
constexpr CarriedKind carried_kinds[ATTR_KIND_COUNT] = {
    {ATTR_UNKNOWN, 0},
    {ATTR_CONSTANT_VALUE, PLACE_FIELD},
    {ATTR_CODE, PLACE_METHOD},
    {ATTR_STACK_MAP_TABLE, 0},
    {ATTR_BOOTSTRAP_METHODS, 0},
    {ATTR_NEST_HOST, 0},
    {ATTR_NEST_MEMBERS, 0},
    {ATTR_PERMITTED_SUBCLASSES, 0},
    {ATTR_EXCEPTIONS, PLACE_METHOD},
    {ATTR_INNER_CLASSES, PLACE_CLASS},
    {ATTR_ENCLOSING_METHOD, PLACE_CLASS},
    {ATTR_SYNTHETIC, MEMBER},
    {ATTR_SIGNATURE, MEMBER},
    {ATTR_RECORD, 0},
    {ATTR_SOURCE_FILE, PLACE_CLASS},
    {ATTR_LINE_NUMBER_TABLE, PLACE_CODE},
    {ATTR_LOCAL_VARIABLE_TABLE, PLACE_CODE},
    {ATTR_LOCAL_VARIABLE_TYPE_TABLE, 0},
    {ATTR_SOURCE_DEBUG_EXTENSION, 0},
    {ATTR_DEPRECATED, MEMBER},
    {ATTR_RUNTIME_VISIBLE_ANNOTATIONS, MEMBER},
    {ATTR_RUNTIME_INVISIBLE_ANNOTATIONS, MEMBER},
    {ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS, PLACE_METHOD},
    {ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS, PLACE_METHOD},
    {ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS, 0},
    {ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS, 0},
    {ATTR_ANNOTATION_DEFAULT, PLACE_METHOD},
    {ATTR_METHOD_PARAMETERS, 0},
    {ATTR_MODULE, 0},
    {ATTR_MODULE_PACKAGES, 0},
    {ATTR_MODULE_MAIN_CLASS, 0},
    {ATTR_MODULE_HASHES, 0},
    {ATTR_MODULE_TARGET, 0},
    {ATTR_MODULE_RESOLUTION, 0},
};

constexpr bool carriedInOrder() {
  for (int i = 0; i < ATTR_KIND_COUNT; i++)
    if (carried_kinds[i].kind != i)
      return false;
  return true;
}
static_assert(carriedInOrder(), "a carried-kind row per kind, in kind order");

// The kinds the classic reader decodes, into the classic members.
bool isClassicKind(AttributeKind kind) {
  return kind == ATTR_SOURCE_FILE || kind == ATTR_CONSTANT_VALUE ||
         kind == ATTR_CODE || kind == ATTR_EXCEPTIONS ||
         kind == ATTR_LINE_NUMBER_TABLE || kind == ATTR_LOCAL_VARIABLE_TABLE;
}

struct List {
  AttributeInfo *const *items;
  uint16_t count;
};

// The attributes the directives write for a list: per kind, the first of
// the kind when it is carried at that place and decoded whole; else null.
// One pass over the list, however long it is.
struct Carried {
  const AttributeInfo *of[ATTR_KIND_COUNT] = {};
  Carried(List l, AttributePlace place) {
    bool seen[ATTR_KIND_COUNT] = {};
    for (uint16_t i = 0; i < l.count; i++) {
      const AttributeInfo *a = l.items[i];
      if (a == nullptr || a->kind >= ATTR_KIND_COUNT || seen[a->kind])
        continue;
      seen[a->kind] = true;
      if (isCarried(a, place))
        of[a->kind] = a;
    }
  }
  const AttributeInfo *operator[](AttributeKind kind) const {
    return kind < ATTR_KIND_COUNT ? of[kind] : nullptr;
  }

private:
  static bool isCarried(const AttributeInfo *a, AttributePlace place) {
    if ((carried_kinds[a->kind].places & place) == 0)
      return false;
    return isClassicKind(a->kind) ||
           (a->x != nullptr && a->x->malformed == nullptr);
  }
};

// The comment blocks of the list's attributes the directives do not carry,
// in file order.
void showUncarried(Listing *lc, ClassFile *cf, List l, const Carried &carried,
                   const char *prefix) {
  for (uint16_t i = 0; i < l.count; i++) {
    const AttributeInfo *a = l.items[i];
    if (a != nullptr && carried[a->kind] != a)
      showExtendedAttribute(lc, cf, a, prefix);
  }
}

void showQuotedUtf8(Listing *lc, ClassFile *cf, uint16_t index) {
  out_char(&lc->out, '"');
  showConstantUtf8(lc, cf, index, 0);
  out_char(&lc->out, '"');
}

void showQuotedClass(Listing *lc, ClassFile *cf, uint16_t index) {
  out_char(&lc->out, '"');
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class))
    showConstantUtf8(lc, cf, e->name_index, 0);
  out_char(&lc->out, '"');
}

// Lines nested deeper than this stand at this depth: the assembler does not
// mind, and the listing stays in proportion to the attribute.
constexpr size_t MAX_INDENT = 8;

void indent(Listing *lc, const char *base, size_t depth) {
  out_str(&lc->out, base);
  for (size_t i = 0; i < depth && i < MAX_INDENT; i++)
    out_str(&lc->out, "    ");
}

// ---------------------------------------------------------------------------
// Annotations. The element value trees are walked with a stack of the
// nodes still open, so no depth the attribute's length allows recurses.

struct ElementKindWord {
  uint8_t tag;
  const char *word;
};
constexpr ElementKindWord element_kind_words[] = {
    {'B', ".byte_kind"},  {'C', ".char_kind"}, {'D', ".doub_kind"},
    {'F', ".float_kind"}, {'I', ".int_kind"},  {'J', ".long_kind"},
    {'S', ".short_kind"}, {'Z', ".bool_kind"}, {'s', ".str_kind"},
    {'e', ".enum_kind"},  {'c', ".cls_kind"},  {'@', ".ann_kind"},
    {'[', ".arr_kind"},
};
static_assert(sizeof element_kind_words / sizeof element_kind_words[0] == 13,
              "one word per element value tag");

const char *elementKindWord(uint8_t tag) {
  for (const ElementKindWord &w : element_kind_words)
    if (w.tag == tag)
      return w.word;
  return nullptr;
}

// The value of a constant element on its ".elem" line: integers (a char
// as its number, a boolean as 0 or 1), floating values in the assembler's
// words, a string quoted.
void showElementConstant(Listing *lc, ClassFile *cf, const ElementValue *v) {
  switch (v->tag) {
  case 'B':
  case 'C':
  case 'I':
  case 'S':
  case 'Z':
    if (const ConstantPoolEntry *e = cp_entry(cf, v->index, CONSTANT_Integer))
      out_d(&lc->out, e->int_value);
    break;
  case 'J':
  case 'F':
  case 'D': showConstant_jasmin(lc, cf, v->index); break;
  case 's':
  case 'c': showQuotedUtf8(lc, cf, v->index); break;
  case 'e':
    showQuotedUtf8(lc, cf, v->index);
    out_char(&lc->out, ' ');
    showQuotedUtf8(lc, cf, v->const_name_index);
    break;
  default: break;
  }
}

// A node still open: the values left below it, the depth of their lines
// and how it ends. The values of an array, and the single value of an
// AnnotationDefault, must be named "default": the assembler writes any
// other name into the bytes.
enum Closing : uint8_t {
  CLOSE_NOTHING,    // the root of an AnnotationDefault
  CLOSE_ANNOTATION, // an annotation of an annotation attribute
  CLOSE_ANN_ELEM,   // an annotation as an element value
  CLOSE_ARRAY,
};
} // namespace
struct AnnotationJasminFrame {
  uint32_t left;
  size_t depth; // of the lines of the values below
  bool named;   // the values below carry their element names
  Closing closing;
};
namespace {
typedef AnnotationJasminFrame OpenNode;

// The open containers live in the context (lc->jasmin_frames, its first
// lc->jasmin_depth rows). False when the stack cannot grow: the walk then
// ends there.
bool pushNode(Listing *lc, const OpenNode &node) {
  if (!lc->jasmin_frames.reserveAfter(lc->jasmin_depth, 64))
    return false;
  lc->jasmin_frames[lc->jasmin_depth++] = node;
  return true;
}

void showAnnotationHead(Listing *lc, ClassFile *cf, const ElementValue *v,
                        const char *base, size_t depth) {
  indent(lc, base, depth);
  out_str(&lc->out, ".annotation ");
  showQuotedUtf8(lc, cf, v->index);
  out_char(&lc->out, '\n');
}

// Writes the nodes from at while any node is open (the caller pushes the
// root); returns the node after the tree. inline_first: the first value
// continues the current line.
uint32_t showOpenNodes(Listing *lc, ClassFile *cf, const AnnotationsBody *body,
                       uint32_t at, const char *base, bool inline_first) {
  while (lc->jasmin_depth != 0) {
    OpenNode &top = lc->jasmin_frames[lc->jasmin_depth - 1];
    if (top.left == 0 || at >= body->node_count) {
      OpenNode done = top;
      lc->jasmin_depth--;
      switch (done.closing) {
      case CLOSE_NOTHING: break;
      case CLOSE_ANNOTATION:
        indent(lc, base, done.depth - 1);
        out_str(&lc->out, ".end .annotation\n");
        break;
      case CLOSE_ANN_ELEM:
        indent(lc, base, done.depth - 1);
        out_str(&lc->out, ".end .annotation\n");
        indent(lc, base, done.depth - 2);
        out_str(&lc->out, ".end .annot_elem\n");
        break;
      case CLOSE_ARRAY:
        indent(lc, base, done.depth - 1);
        out_str(&lc->out, ".end .arr_elem\n");
        break;
      }
      continue;
    }
    top.left--;
    size_t depth = top.depth;
    bool named = top.named;
    const ElementValue *v = &body->nodes[at++];
    const char *word = elementKindWord(v->tag);
    if (word == nullptr) // never in a body that decoded
      continue;
    if (!inline_first)
      indent(lc, base, depth);
    inline_first = false;
    out_str(&lc->out, ".elem ");
    out_str(&lc->out, word);
    out_char(&lc->out, ' ');
    if (named)
      showQuotedUtf8(lc, cf, v->name_index);
    else
      out_str(&lc->out, "\"default\"");
    if (v->tag == '@') {
      out_char(&lc->out, '\n');
      showAnnotationHead(lc, cf, v, base, depth + 1);
      if (!pushNode(lc, {v->count, depth + 2, true, CLOSE_ANN_ELEM}))
        break;
    } else if (v->tag == '[') {
      out_char(&lc->out, '\n');
      if (!pushNode(lc, {v->count, depth + 1, false, CLOSE_ARRAY}))
        break;
    } else {
      out_char(&lc->out, ' ');
      showElementConstant(lc, cf, v);
      out_char(&lc->out, '\n');
    }
  }
  return at;
}

// One annotation of an annotation attribute, its node at `at`, its head at
// depth.
uint32_t showAnnotation(Listing *lc, ClassFile *cf, const AnnotationsBody *body,
                        uint32_t at, const char *base, size_t depth) {
  if (at >= body->node_count)
    return at;
  const ElementValue *v = &body->nodes[at];
  showAnnotationHead(lc, cf, v, base, depth);
  lc->jasmin_depth = 0;
  if (!pushNode(lc, {v->count, depth + 1, true, CLOSE_ANNOTATION}))
    return body->node_count;
  return showOpenNodes(lc, cf, body, at + 1, base, false);
}

const char *annotationWord(AttributeKind kind) {
  return kind == ATTR_RUNTIME_VISIBLE_ANNOTATIONS ||
                 kind == ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS
             ? ".runtime_visible_annotation"
             : ".runtime_invisible_annotation";
}

// An annotation block: its word, the annotations, its end.
uint32_t showAnnotationBlock(Listing *lc, ClassFile *cf,
                             const AnnotationsBody *body, AttributeKind kind,
                             uint16_t count, uint32_t at, const char *base) {
  out_str(&lc->out, base);
  out_str(&lc->out, annotationWord(kind));
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < count; i++)
    at = showAnnotation(lc, cf, body, at, base, 1);
  out_str(&lc->out, base);
  out_str(&lc->out, ".end .annotation_attr\n");
  return at;
}

// A carried annotation attribute at class, field or method level. An empty
// one has no form in a method.
void showAnnotations(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                     const char *base, bool in_method) {
  if (a == nullptr)
    return;
  const AnnotationsBody *body = &a->x->annotations;
  if (in_method && body->count == 0) {
    showExtendedAttribute(lc, cf, a, "    ; ");
    out_str(&lc->out,
            "    ; (an empty annotation block is no statement of a method: "
            "not carried)\n");
    return;
  }
  showAnnotationBlock(lc, cf, body, a->kind, body->count, 0, base);
}

void showParameterAnnotations(Listing *lc, ClassFile *cf,
                              const AttributeInfo *a) {
  if (a == nullptr)
    return;
  const AnnotationsBody *body = &a->x->annotations;
  if (body->count == 0) {
    showExtendedAttribute(lc, cf, a, "    ; ");
    out_str(&lc->out, "    ; (parameter annotations of no parameter cannot be "
                      "written: not carried)\n");
    return;
  }
  out_str(&lc->out, "    .param ");
  out_str(&lc->out, annotationWord(a->kind));
  out_char(&lc->out, '\n');
  uint32_t at = 0;
  for (uint16_t p = 0; p < body->count; p++) {
    uint16_t n = body->parameter_counts ? body->parameter_counts[p] : 0;
    at = showAnnotationBlock(lc, cf, body, a->kind, n, at, "        ");
  }
  out_str(&lc->out, "    .end .param\n");
}

void showAnnotationDefault(Listing *lc, ClassFile *cf, const AttributeInfo *a) {
  if (a == nullptr)
    return;
  const AnnotationsBody *body = &a->x->annotations;
  out_str(&lc->out, "    .annotation_default ");
  lc->jasmin_depth = 0;
  if (pushNode(lc, {1, 0, false, CLOSE_NOTHING}))
    showOpenNodes(lc, cf, body, 0, "    ", true);
  out_str(&lc->out, "    .end .annotation_default\n");
}

// ---------------------------------------------------------------------------
// InnerClasses.

// The inner-class flags the assembler has words for: the words of the
// default listing's table (showFlagWords) but 0x1000 synthetic.
constexpr uint16_t inner_class_word_bits = 0x661F;

void showInnerClasses(Listing *lc, ClassFile *cf, const AttributeInfo *a) {
  const ExtendedAttribute *x = a->x;
  for (uint16_t i = 0; i < x->count; i++) {
    const InnerClassEntry *e = &x->inner_classes[i];
    uint16_t lost = static_cast<uint16_t>(e->inner_class_access_flags &
                                          ~inner_class_word_bits);
    if (lost != 0) {
      out_str(&lc->out, "; the assembler has no word for the flags 0x");
      out_hex4(&lc->out, lost);
      out_str(&lc->out, " of ");
      showQuotedClass(lc, cf, e->inner_class_info_index);
      out_str(&lc->out,
              " (0x1000 synthetic, 0x8000 mandated): they are lost\n");
    }
  }
  out_str(&lc->out, ".inner_class_attr\n");
  for (uint16_t i = 0; i < x->count; i++) {
    const InnerClassEntry *e = &x->inner_classes[i];
    out_str(&lc->out, "    .inner_class_spec_attr ");
    showQuotedClass(lc, cf, e->inner_class_info_index);
    out_char(&lc->out, ' ');
    // "null" writes index 0.
    if (e->outer_class_info_index != 0)
      showQuotedClass(lc, cf, e->outer_class_info_index);
    else
      out_str(&lc->out, "\"null\"");
    out_char(&lc->out, ' ');
    if (e->inner_name_index != 0)
      showQuotedUtf8(lc, cf, e->inner_name_index);
    else
      out_str(&lc->out, "\"null\"");
    showFlagWords(lc, e->inner_class_access_flags & inner_class_word_bits,
                  FLAGS_INNER_CLASS);
    out_str(&lc->out, " .end .inner_class_spec_attr\n");
  }
  out_str(&lc->out, ".end .inner_class_attr\n");
}

void showSignature(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                   const char *base) {
  if (a == nullptr)
    return;
  out_str(&lc->out, base);
  out_str(&lc->out, ".signature_attr ");
  showQuotedUtf8(lc, cf, a->x->index);
}

void showSyntheticFlagNote(Listing *lc, uint16_t flags, const char *prefix) {
  if (flags & 0x1000) {
    out_str(&lc->out, prefix);
    out_str(&lc->out,
            "ACC_SYNTHETIC (0x1000) is set: the assembler has no word for "
            "it, .synthetic writes only the attribute\n");
  }
}

// A carried attribute that the JVM reads only from version 49.0 on: a
// Signature anywhere in the class, or the EnclosingMethod. (Annotations
// make the assembler write 49.0 by themselves.)
bool needsVersion49(ClassFile *cf) {
  Carried c({cf->attributes, cf->attributes_count}, PLACE_CLASS);
  if (c[ATTR_SIGNATURE] || c[ATTR_ENCLOSING_METHOD])
    return true;
  for (uint16_t i = 0; i < cf->fields_count; i++)
    if (Carried({cf->fields[i].attributes, cf->fields[i].attributes_count},
                PLACE_FIELD)[ATTR_SIGNATURE])
      return true;
  for (uint16_t i = 0; i < cf->methods_count; i++)
    if (Carried({cf->methods[i].attributes, cf->methods[i].attributes_count},
                PLACE_METHOD)[ATTR_SIGNATURE])
      return true;
  return false;
}

} // namespace

void showClassWords_jasmin_x(Listing *lc, uint16_t access_flags) {
  if (access_flags & 0x2000)
    out_str(&lc->out, "annotation ");
  if (access_flags & 0x4000)
    out_str(&lc->out, "enum ");
}

void showFieldWords_jasmin_x(Listing *lc, uint16_t access_flags) {
  if (access_flags & 0x4000)
    out_str(&lc->out, "enum ");
}

void showClassAttributes_jasmin_x(Listing *lc, ClassFile *cf) {
  if (cf->interfaces_count != 0)
    out_char(&lc->out, '\n');
  List l{cf->attributes, cf->attributes_count};
  Carried c(l, PLACE_CLASS);
  showSyntheticFlagNote(lc, cf->access_flags, "; ");
  // The assembler takes these in this order only.
  if (c[ATTR_SYNTHETIC])
    out_str(&lc->out, ".synthetic\n");
  if (const AttributeInfo *a = c[ATTR_INNER_CLASSES])
    showInnerClasses(lc, cf, a);
  if (const AttributeInfo *a = c[ATTR_ENCLOSING_METHOD]) {
    // Outside a method the assembler has no form: "null" would name a
    // method, and the class would no longer load. The class initializer
    // stands for none, which reflection reads as no method too.
    const ConstantPoolEntry *nt =
        cp_entry(cf, a->x->method_index, CONSTANT_NameAndType);
    if (a->x->method_index == 0)
      out_str(&lc->out,
              "; The assembler cannot write an EnclosingMethod outside a "
              "method:\n; <clinit> stands for none, which reflection reads "
              "as no method\n");
    out_str(&lc->out, ".enclosing_method_attr ");
    showQuotedClass(lc, cf, a->x->class_index);
    if (a->x->method_index == 0) {
      out_str(&lc->out, " \"<clinit>\" \"()V\"\n");
    } else {
      out_char(&lc->out, ' ');
      showQuotedUtf8(lc, cf, nt != nullptr ? nt->name_index : 0);
      out_char(&lc->out, ' ');
      showQuotedUtf8(lc, cf, nt != nullptr ? nt->descriptor_index : 0);
      out_char(&lc->out, '\n');
    }
  }
  if (c[ATTR_DEPRECATED])
    out_str(&lc->out, ".deprecated\n");
  if (const AttributeInfo *a = c[ATTR_SIGNATURE]) {
    showSignature(lc, cf, a, "");
    out_char(&lc->out, '\n');
  }
  showAnnotations(lc, cf, c[ATTR_RUNTIME_VISIBLE_ANNOTATIONS], "", false);
  const AttributeInfo *invisible = c[ATTR_RUNTIME_INVISIBLE_ANNOTATIONS];
  if (invisible != nullptr) {
    showAnnotations(lc, cf, invisible, "", false);
  } else if (needsVersion49(cf)) {
    out_str(&lc->out,
            "; Empty: then the class is 49.0 (for Signature, EnclosingMethod)\n"
            ".runtime_invisible_annotation\n.end .annotation_attr\n");
  }
  showUncarried(lc, cf, l, c, "; ");
}

void showFieldAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                  const FieldInfo *f) {
  List l{f->attributes, f->attributes_count};
  Carried c(l, PLACE_FIELD);
  if (c[ATTR_SYNTHETIC])
    out_str(&lc->out, " .synthetic");
  if (c[ATTR_DEPRECATED])
    out_str(&lc->out, "\n.deprecated");
  if (const AttributeInfo *a = c[ATTR_SIGNATURE])
    showSignature(lc, cf, a, "\n");
  const AttributeInfo *visible = c[ATTR_RUNTIME_VISIBLE_ANNOTATIONS];
  const AttributeInfo *invisible = c[ATTR_RUNTIME_INVISIBLE_ANNOTATIONS];
  bool block = false; // the last line written is closed
  if ((visible != nullptr || invisible != nullptr) &&
      c[ATTR_CONSTANT_VALUE] != nullptr) {
    out_str(&lc->out,
            "\n; The assembler drops the annotations of a field with a "
            "constant value: those below are lost");
    block = true;
  }
  if (visible != nullptr || invisible != nullptr) {
    out_char(&lc->out, '\n');
    showAnnotations(lc, cf, visible, "", false);
    showAnnotations(lc, cf, invisible, "", false);
    block = true;
  }
  bool any = false;
  for (uint16_t i = 0; i < l.count; i++)
    any = any || (l.items[i] != nullptr && c[l.items[i]->kind] != l.items[i]);
  if (any || (f->access_flags & 0x1000)) {
    if (!block)
      out_char(&lc->out, '\n');
    showSyntheticFlagNote(lc, f->access_flags, "; ");
    showUncarried(lc, cf, l, c, "; ");
  }
}

void showMethodAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                   const MethodInfo *m) {
  List l{m->attributes, m->attributes_count};
  Carried c(l, PLACE_METHOD);
  showSyntheticFlagNote(lc, m->access_flags, "    ; ");
  if (c[ATTR_DEPRECATED])
    out_str(&lc->out, "    .deprecated\n");
  if (c[ATTR_SYNTHETIC])
    out_str(&lc->out, "    .synthetic\n");
  if (const AttributeInfo *a = c[ATTR_SIGNATURE]) {
    showSignature(lc, cf, a, "    ");
    out_char(&lc->out, '\n');
  }
  showAnnotations(lc, cf, c[ATTR_RUNTIME_VISIBLE_ANNOTATIONS], "    ", true);
  showAnnotations(lc, cf, c[ATTR_RUNTIME_INVISIBLE_ANNOTATIONS], "    ", true);
  showParameterAnnotations(lc, cf,
                           c[ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS]);
  showParameterAnnotations(lc, cf,
                           c[ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS]);
  showAnnotationDefault(lc, cf, c[ATTR_ANNOTATION_DEFAULT]);
  showUncarried(lc, cf, l, c, "    ; ");
}

void showCodeAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                 const AttributeInfo *code) {
  List l{code->attributes, code->attributes_count};
  showUncarried(lc, cf, l, Carried(l, PLACE_CODE), "    ; ");
}
