// The extended default listing (-x): the constant pool table and every
// attribute decoded where it stands. Every renderer writes whole lines,
// each started with the caller's prefix and ended with '\n'.
#include "shxattr.h"
#include "accflags.h"
#include "attributes.h"
#include "listing.h"
#include "output.h"
#include "rendered.h"

#include <cstdlib>
#include <cstring>

// Up to the first HEX_DUMP_LIMIT bytes as hex with their printable ASCII,
// 16 a line, then a "..." line when there were more.
constexpr uint32_t HEX_DUMP_LIMIT = 256;
static void showHexDump(Listing *lc, const uint8_t *bytes, uint32_t length,
                        const char *prefix);
// The word of a frame type ("same", "same_locals_1_stack_item",
// "same_locals_1_stack_item_extended", "chop", "same_extended", "append",
// "full_frame"); null for the reserved types 128-246.
static const char *frameKindName(uint8_t frame_type);
// The word of a target type ("class_type_parameter", "field", ...), or
// null for a value the format does not define.
static const char *typeTargetName(uint8_t target_type);
// One element value subtree starting at nodes[at] on the current line, as
// the annotation renderers write it; returns the node after the subtree.
static uint32_t showElementValue(Listing *lc, ClassFile *cf,
                                 const AnnotationsBody *body, uint32_t at);

namespace {

// ---------------------------------------------------------------------------
// Pieces of a row.

unsigned digits(uint32_t v) {
  // Starts at one because 0 still prints one digit. 65535 is divided four times and gives 5.
  unsigned n = 1;
  while (v >= 10) {
    v /= 10;
    n++;
  }
  return n;
}

void spaces(Listing *lc, unsigned n) {
  // The literal must hold the 32 blanks that one pass can copy. A larger n takes more passes, so
  // 40 is written as 32 and then 8.
  static const char blanks[] = "                                ";
  while (n > 0) {
    unsigned k = n < 32 ? n : 32;
    out_bytes(&lc->out, blanks, k);
    n -= k;
  }
}

// "#N" right-aligned in width columns, or "-" for index 0.
void indexColumn(Listing *lc, uint16_t index, unsigned width) {
  // The '#' takes a column of its own: index 12 is three wide, so a width of 8 puts five blanks in
  // front.
  unsigned w = index == 0 ? 1 : digits(index) + 1;
  // Text as wide as its column, or wider, gets no padding. Without this test the unsigned
  // difference would wrap round to a huge count of blanks.
  spaces(lc, width > w ? width - w : 0);
  if (index == 0) {
    out_char(&lc->out, '-');
    return;
  }
  out_char(&lc->out, '#');
  out_u(&lc->out, index);
}

// A constant as the code listing shows an operand: "<Kind text>", rendered
// once per model.
void opText(Listing *lc, ClassFile *cf, uint16_t index) {
  // The callback writes through lc and holds references to this call's own parameters, so it must
  // not be kept after the call returns.
  showRendered(lc, cf, RENDER_OP_CONSTANT, index,
               [&] { showOpConstant(lc, cf, index); });
}

// "#N <Kind text>", or "-" for index 0.
void ref(Listing *lc, ClassFile *cf, uint16_t index) {
  // Index 0 names no constant in a class file. Optional references use it for "absent", as in a
  // module without a version, so it prints as a dash instead of being looked up.
  if (index == 0) {
    out_char(&lc->out, '-');
    return;
  }
  out_char(&lc->out, '#');
  out_u(&lc->out, index);
  out_char(&lc->out, ' ');
  opText(lc, cf, index);
}

// The attribute's stored name (escaped), or "#N" when it is no Utf8.
void attributeName(Listing *lc, ClassFile *cf, const AttributeInfo *a) {
  // The test keeps an attribute recognisable when its name index is bad: if entry 7 is no Utf8,
  // the heading reads "#7:".
  if (cp_utf8(cf, a->attribute_name_index) != nullptr) {
    showConstantUtf8(lc, cf, a->attribute_name_index, 0);
  } else {
    out_char(&lc->out, '#');
    out_u(&lc->out, a->attribute_name_index);
  }
}

// The heading: prefix, name, ':'; the caller ends the line.
void heading(Listing *lc, ClassFile *cf, const AttributeInfo *a,
             const char *prefix) {
  out_str(&lc->out, prefix);
  attributeName(lc, cf, a);
  out_char(&lc->out, ':');
}

void countWord(Listing *lc, uint32_t n, const char *one, const char *many) {
  // Writes its own leading blank, so callers can put it right after a heading or a comma. 1 gives
  // " 1 frame"; 0 and 2 take the plural word.
  out_char(&lc->out, ' ');
  out_u(&lc->out, n);
  out_char(&lc->out, ' ');
  out_str(&lc->out, n == 1 ? one : many);
}

// ---------------------------------------------------------------------------
// Flag words.

struct FlagWord {
  uint16_t bit;
  const char *word;
};
// The tables are separate because a bit's meaning depends on its place: 0x0020 is "open" on a
// module but "transitive" on a requires row. Words are printed in row order, here from the lowest
// bit up.
constexpr FlagWord inner_class_words[] = {
    {0x0001, "public"},   {0x0002, "private"},   {0x0004, "protected"},
    {0x0008, "static"},   {0x0010, "final"},     {0x0200, "interface"},
    {0x0400, "abstract"}, {0x1000, "synthetic"}, {0x2000, "annotation"},
    {0x4000, "enum"},
};
constexpr FlagWord parameter_words[] = {
    {0x0010, "final"}, {0x1000, "synthetic"}, {0x8000, "mandated"}};
constexpr FlagWord module_words[] = {
    {0x0020, "open"}, {0x1000, "synthetic"}, {0x8000, "mandated"}};
constexpr FlagWord requires_words[] = {{0x0020, "transitive"},
                                       {0x0040, "static_phase"},
                                       {0x1000, "synthetic"},
                                       {0x8000, "mandated"}};
constexpr FlagWord exports_words[] = {{0x1000, "synthetic"},
                                      {0x8000, "mandated"}};

// Carries the length beside the pointer, because the word arrays differ in size and a bare pointer
// would lose it.
struct FlagTable {
  const FlagWord *words;
  size_t count;
};
// N is deduced from the array itself, so a word added to one of the tables above is counted
// without another edit.
template <size_t N> constexpr FlagTable table(const FlagWord (&w)[N]) {
  return {w, N};
}
// One row per FlagWords value, in its order.
constexpr FlagTable flag_tables[] = {
    table(inner_class_words), table(parameter_words), table(module_words),
    table(requires_words),    table(exports_words),
};
// This compares the number of rows and not their order. The order has to be kept by hand, since
// showFlagWords uses the enum value directly as the row number.
static_assert(sizeof(flag_tables) / sizeof(flag_tables[0]) == FLAGS_EXPORTS + 1,
              "a word table per FlagWords value");

// "0xFFFF" and the names of the flags of that place.
void flags(Listing *lc, uint16_t v, FlagPlace place) {
  showAccFlags(lc, v, place);
}

// ---------------------------------------------------------------------------
// Verification types and frames.

const char *const item_words[] = {
    "top", "int", "float", "double", "long", "null", "uninitialized_this"};

// Writes a bracketed list such as "[int, long, uninitialized 12]"; a count of 0 gives "[]".
void verificationTypes(Listing *lc, ClassFile *cf, const VerificationType *t,
                       uint16_t n) {
  out_char(&lc->out, '[');
  for (uint16_t i = 0; i < n; i++) {
    if (i != 0)
      out_str(&lc->out, ", ");
    // For an object type the value is a constant pool index, so it is shown as a reference.
    if (t[i].tag == ITEM_OBJECT) {
      ref(lc, cf, t[i].value);
    } else if (t[i].tag == ITEM_UNINITIALIZED) {
      // Here the value is the code offset of the "new" instruction that made the object, not a
      // pool index, so it is printed without '#'.
      out_str(&lc->out, "uninitialized ");
      out_u(&lc->out, t[i].value);
    } else if (t[i].tag < ITEM_OBJECT) {
      // The tag is itself the index into item_words, so the words must stay in tag order, from
      // "top" at 0 to "uninitialized_this" at 6, just below ITEM_OBJECT.
      out_str(&lc->out, item_words[t[i].tag]);
    }
  }
  out_char(&lc->out, ']');
}

// ---------------------------------------------------------------------------
// Annotations. The open containers of a subtree being written, kept for the
// next one.

} // namespace
// Declared outside the unnamed namespace because it is the element type of the Listing's
// show_frames. Inside that namespace it would be a different type, private to this source file.
struct AnnotationShowFrame {
  uint8_t tag;
  // The values of this container not yet finished, counting the one now being written. The
  // container closes when this reaches 0.
  uint16_t left;
};
namespace {
typedef AnnotationShowFrame Open;

// Makes room before writing slot depth and reports failure to the caller without touching the
// slot. The storage belongs to the Listing and is reused from one subtree to the next; whatever
// lies at or above the current depth is stale.
bool pushOpen(Listing *lc, size_t depth, uint8_t tag, uint16_t left) {
  if (!lc->show_frames.reserveAfter(depth, 64))
    return false;
  lc->show_frames[depth] = {tag, left};
  return true;
}

// One node's own text: the value, or the opening of a container.
void nodeText(Listing *lc, ClassFile *cf, const ElementValue *v) {
  // Name index 0 means the value has no name, as for the elements of an array, and the text starts
  // directly with the value. Otherwise the form is "#12 name=" and then the value.
  if (v->name_index != 0) {
    out_char(&lc->out, '#');
    out_u(&lc->out, v->name_index);
    out_char(&lc->out, ' ');
    showConstantUtf8(lc, cf, v->name_index, 0);
    out_char(&lc->out, '=');
  }
  // The two container tags write just their opening bracket here. Their values are later nodes, so
  // the closing bracket has to come from showElementValue once the last of them is done.
  switch (v->tag) {
  case '@':
    out_char(&lc->out, '@');
    ref(lc, cf, v->index);
    out_char(&lc->out, '(');
    break;
  case '[': out_char(&lc->out, '['); break;
  case 'e':
    out_char(&lc->out, 'e');
    ref(lc, cf, v->index);
    out_char(&lc->out, ' ');
    ref(lc, cf, v->const_name_index);
    break;
  default:
    // The remaining tags are a letter with one pool index, so the letter goes in front of the
    // reference: an int constant at entry 7 starts "I#7".
    out_char(&lc->out, static_cast<char>(v->tag));
    ref(lc, cf, v->index);
    break;
  }
}

// A type annotation's target and its path, up to the annotation.
void typeTarget(Listing *lc, const TypeAnnotation *t) {
  // The number is written as well as the word, so that a target type without a word can still be
  // told apart. A plain field target reads "0x13 field path [] ".
  out_str(&lc->out, "0x");
  out_hex2(&lc->out, t->target_type);
  out_char(&lc->out, ' ');
  const char *name = typeTargetName(t->target_type);
  out_str(&lc->out, name != nullptr ? name : "unknown");
  // The groups differ in what follows the word: one number, two numbers, or a list of ranges.
  // Field, return and receiver targets (0x13 to 0x15) carry nothing and fall to the default, as do
  // unknown types.
  switch (t->target_type) {
  case 0x00:
  case 0x01:
  case 0x10:
  case 0x16:
  case 0x17:
  case 0x42:
  case 0x43:
  case 0x44:
  case 0x45:
  case 0x46:
    out_char(&lc->out, ' ');
    out_u(&lc->out, t->a);
    break;
  case 0x11:
  case 0x12:
  case 0x47:
  case 0x48:
  case 0x49:
  case 0x4A:
  case 0x4B:
    out_char(&lc->out, ' ');
    out_u(&lc->out, t->a);
    out_char(&lc->out, ' ');
    out_u(&lc->out, t->b);
    break;
  case 0x40:
  case 0x41:
    for (uint16_t k = 0; k < t->localvar_count; k++) {
      out_str(&lc->out, " {pc ");
      out_u(&lc->out, t->localvars[k].start_pc);
      out_str(&lc->out, " length ");
      out_u(&lc->out, t->localvars[k].length);
      out_str(&lc->out, " slot ");
      out_u(&lc->out, t->localvars[k].index);
      out_char(&lc->out, '}');
    }
    break;
  default: break;
  }
  // The last word ends in a blank because it alone is followed by a number, as in "type_argument
  // 2".
  static const char *const path_words[4] = {"array", "inner_type", "wildcard",
                                            "type_argument "};
  out_str(&lc->out, " path [");
  for (uint8_t k = 0; k < t->path_length; k++) {
    if (k != 0)
      out_str(&lc->out, ", ");
    uint8_t kind = t->path[k].type_path_kind;
    // The table has four rows, so a kind of 4 or more is not used as an index and takes row 0.
    out_str(&lc->out, path_words[kind < 4 ? kind : 0]);
    if (kind == 3)
      out_u(&lc->out, t->path[k].type_argument_index);
  }
  // Ends with a blank and no newline, because the caller writes the annotation itself on the same
  // line.
  out_str(&lc->out, "] ");
}

void malformedLine(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                   const char *prefix) {
  // Stands in for the attribute's whole body: the stored length and the decoder's reason on one
  // line. Both a->x and its malformed text must be set, which showExtendedAttribute checks before
  // calling.
  heading(lc, cf, a, prefix);
  out_str(&lc->out, " malformed, length ");
  out_u(&lc->out, a->attribute_length);
  out_str(&lc->out, ": ");
  out_str(&lc->out, a->x->malformed);
  out_char(&lc->out, '\n');
}

} // namespace

// ---------------------------------------------------------------------------
// Shared pieces.

static const char *frameKindName(uint8_t t) {
  // The tests run upward and each relies on those before it having failed, so their order matters.
  // For example, 249 passes the tests up to 247 and is caught by "<= 250" as a chop.
  if (t <= 63)
    return "same";
  if (t <= 127)
    return "same_locals_1_stack_item";
  if (t < 247)
    return nullptr;
  if (t == 247)
    return "same_locals_1_stack_item_extended";
  if (t <= 250)
    return "chop";
  if (t == 251)
    return "same_extended";
  if (t <= 254)
    return "append";
  return "full_frame";
}

// Callers must be ready for null. typeTarget, for one, prints "unknown" in its place.
static const char *typeTargetName(uint8_t t) {
  switch (t) {
  case 0x00: return "class_type_parameter";
  case 0x01: return "method_type_parameter";
  case 0x10: return "class_extends";
  case 0x11: return "class_type_parameter_bound";
  case 0x12: return "method_type_parameter_bound";
  case 0x13: return "field";
  case 0x14: return "method_return";
  case 0x15: return "method_receiver";
  case 0x16: return "method_formal_parameter";
  case 0x17: return "throws";
  case 0x40: return "local_variable";
  case 0x41: return "resource_variable";
  case 0x42: return "exception_parameter";
  case 0x43: return "instanceof";
  case 0x44: return "new";
  case 0x45: return "constructor_reference";
  case 0x46: return "method_reference";
  case 0x47: return "cast";
  case 0x48: return "constructor_invocation_type_argument";
  case 0x49: return "method_invocation_type_argument";
  case 0x4A: return "constructor_reference_type_argument";
  case 0x4B: return "method_reference_type_argument";
  default: return nullptr;
  }
}

void showFlagWords(Listing *lc, uint16_t v, FlagWords which) {
  // The place picks the row and the bits are then tested in table order. For an inner class,
  // 0x0019 gives " public static final". Bits without a word in that table print nothing here.
  const FlagTable &t = flag_tables[which];
  for (size_t i = 0; i < t.count; i++)
    if (v & t.words[i].bit) {
      out_char(&lc->out, ' ');
      out_str(&lc->out, t.words[i].word);
    }
}

static void showHexDump(Listing *lc, const uint8_t *bytes, uint32_t length,
                        const char *prefix) {
  // With 300 bytes this is 256: sixteen full lines and then the "..." line. A length of 0 writes
  // nothing at all.
  uint32_t shown = length < HEX_DUMP_LIMIT ? length : HEX_DUMP_LIMIT;
  for (uint32_t line = 0; line < shown; line += 16) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    out_hex4(&lc->out, line);
    out_char(&lc->out, ':');
    uint32_t end = line + 16 < shown ? line + 16 : shown;
    for (uint32_t i = line; i < end; i++) {
      out_char(&lc->out, ' ');
      out_hex2(&lc->out, bytes[i]);
    }
    // Each missing byte would have taken three columns, a blank and two digits. Padding by that
    // much keeps the text column straight: a last line of 5 bytes gets 33 blanks plus the usual 2.
    spaces(lc, 3 * (line + 16 - end) + 2);
    // Bytes outside 0x20 to 0x7E become dots, so a newline or control byte in the data cannot
    // break the row.
    for (uint32_t i = line; i < end; i++)
      out_char(&lc->out, bytes[i] >= 0x20 && bytes[i] < 0x7F
                             ? static_cast<char>(bytes[i])
                             : '.');
    out_char(&lc->out, '\n');
  }
  if (length > shown) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ...\n");
  }
}

// The nodes lie in reading order, each container directly before its values, so one forward walk
// with a stack of open containers rebuilds the nesting. The stack is explicit, so deep nesting
// costs list entries and not call depth. The returned index is where the next annotation of the
// same body begins.
static uint32_t showElementValue(Listing *lc, ClassFile *cf,
                                 const AnnotationsBody *body, uint32_t at) {
  size_t depth = 0;
  for (;;) {
    // Ends the walk when the nodes run out, so a container that claims more values than there are
    // nodes does not read past the array.
    if (at >= body->node_count)
      return at;
    const ElementValue *v = &body->nodes[at++];
    nodeText(lc, cf, v);
    if (v->tag == '@' || v->tag == '[') {
      // An empty container is closed on the spot and not pushed. With a count of 0 on the stack,
      // the decrement below would wrap to 65535.
      if (v->count != 0) {
        // When the stack cannot grow, the returned index is past the last node. A caller that goes
        // on from there gets an immediate return for its remaining annotations.
        if (!pushOpen(lc, depth, v->tag, v->count))
          return body->node_count;
        depth++;
        continue;
      }
      out_char(&lc->out, v->tag == '@' ? ')' : ']');
    }
    // Close every container whose last value this was.
    for (;;) {
      // Take an annotation with one array of two values. The first value leaves 1 in the array and
      // writes ", ". The second leaves 0 and writes ']', which finishes the annotation's sole
      // value and writes ')'. Then depth is 0 and the walk is over.
      if (depth == 0)
        return at;
      Open *top = &lc->show_frames[depth - 1];
      // A nested container counts as one value of its parent, so the parent's count goes down when
      // the inner one closes, not when its elements are written.
      if (--top->left != 0) {
        out_str(&lc->out, ", ");
        break;
      }
      out_char(&lc->out, top->tag == '@' ? ')' : ']');
      depth--;
    }
  }
}

// ---------------------------------------------------------------------------
// The constant pool.

// Decimal digits of v at p; returns the end.
static char *putDecimal(char *p, uint32_t v) {
  // Ten digits are enough for the largest 32-bit value, 4294967295. They come out lowest first and
  // are copied back in reverse.
  char d[10];
  int k = 0;
  // The body runs before the test so that 0 yields "0" and not an empty text.
  do
    d[k++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0);
  while (k > 0)
    *p++ = d[--k];
  return p;
}

// A before of 0 means no separator; otherwise that character goes in front, so ':' with 12 gives
// ":#12".
static char *putIndex(char *p, char before, uint32_t v) {
  if (before != 0)
    *p++ = before;
  *p++ = '#';
  return putDecimal(p, v);
}

// Indexed by constant tag, with null where the class file format defines no constant. Code that
// takes a word's length must skip those rows first, as showConstantPool does. The longest word,
// "InterfaceMethodref", has 18 letters and so leaves a blank in its 19 columns.
static const char *const kind_words[21] = {
    nullptr,       "Utf8",     nullptr,         "Integer",
    "Float",       "Long",     "Double",        "Class",
    "String",      "Fieldref", "Methodref",     "InterfaceMethodref",
    "NameAndType", nullptr,    nullptr,         "MethodHandle",
    "MethodType",  "Dynamic",  "InvokeDynamic", "Module",
    "Package"};

// The operands of a pool row, as indices (a MethodHandle's kind as its
// number), at p; returns their end.
static char *putPoolOperands(char *p, const ConstantPoolEntry *e) {
  // Constants that hold a value and no index, such as Integer or Utf8, write nothing here; their
  // column stays blank and the value appears in the text after it. The widest pair of 16-bit
  // indices, "#65535.#65535", is 13 characters and fits the 14 columns.
  switch (e->tag) {
  case CONSTANT_Class:
  case CONSTANT_Module:
  case CONSTANT_Package: p = putIndex(p, 0, e->name_index); break;
  case CONSTANT_String: p = putIndex(p, 0, e->string_index); break;
  case CONSTANT_Fieldref:
  case CONSTANT_Methodref:
  case CONSTANT_InterfaceMethodref:
    p = putIndex(p, 0, e->class_index);
    p = putIndex(p, '.', e->name_and_type_index);
    break;
  case CONSTANT_NameAndType:
    p = putIndex(p, 0, e->name_index);
    p = putIndex(p, ':', e->descriptor_index);
    break;
  case CONSTANT_MethodType: p = putIndex(p, 0, e->descriptor_index); break;
  case CONSTANT_MethodHandle:
    p = putDecimal(p, e->reference_kind);
    p = putIndex(p, ':', e->reference_index);
    break;
  case CONSTANT_Dynamic:
  case CONSTANT_InvokeDynamic:
    p = putIndex(p, 0, e->bootstrap_method_attr_index);
    p = putIndex(p, ':', e->name_and_type_index);
    break;
  default: break;
  }
  return p;
}

// The columns of pool row i up to the text, at row: the index in 7, a
// blank, the kind in 19, the operands in 14 (and at least a blank);
// returns their end. The plain way, each column measured and padded.
static char *putPoolColumns(char *row, uint32_t i, const ConstantPoolEntry *e) {
  // A pool index has at most five digits, so with '#' it is six characters and fits both this
  // buffer and the 7 columns.
  char number[8];
  size_t digits_n = static_cast<size_t>(putIndex(number, 0, i) - number);
  // Right-aligns the number: for entry 12 the text "#12" gets four blanks in front.
  memset(row, ' ', 7 - digits_n);
  memcpy(row + 7 - digits_n, number, digits_n);
  row[7] = ' ';
  char *p = row + 8;
  const char *word = kind_words[e->tag];
  size_t n = strlen(word);
  memcpy(p, word, n);
  // The width is unsigned, so a kind word longer than 19 letters would make this count wrap. A new
  // word must fit the column.
  memset(p + n, ' ', 19 - n);
  p += 19;
  char *ops = p;
  p = putPoolOperands(p, e);
  size_t used = static_cast<size_t>(p - ops);
  // Short operands are filled up to 14 columns. Operands that fill or overrun the column still get
  // one blank, so the text does not run into them.
  size_t pad = used < 14 ? 14 - used : 1;
  memset(p, ' ', pad);
  return p + pad;
}

// The fast way of the same: the columns over blanks written in fixed-size
// stores, the kind's word padded to its column from a table, the index's
// digits made two at a time. Writes up to POOL_COLUMNS_MOST bytes.
constexpr size_t POOL_COLUMNS_MOST = 80;
// Filled once at program start-up, so that a row needs a single copy of fixed size and no strlen.
// Tags without a word keep an all-blank piece. The pieces have no terminating zero and must be
// copied by length.
static const struct KindColumns {
  char piece[21][19];
  KindColumns() : piece() {
    for (int tag = 0; tag < 21; tag++) {
      memset(piece[tag], ' ', 19);
      if (kind_words[tag] != nullptr)
        memcpy(piece[tag], kind_words[tag], strlen(kind_words[tag]));
    }
  }
} kind_columns;

// Must produce the same columns as putPoolColumns, because rows of one table can come from either
// of them. A change to a width has to be made in both.
static char *putPoolColumnsFast(char *row, uint32_t i,
                                const ConstantPoolEntry *e) {
  // The columns end at 7 + 1 + 19 + 14 = 41, so 48 blanks cover them all. The code below
  // overwrites what it needs and leaves the rest as padding.
  memset(row, ' ', 48); // the index and kind columns and the operands'
  unsigned digits = i < 10 ? 1 : i < 100 ? 2 : i < 1000 ? 3 : i < 10000 ? 4 : 5;
  // The number has to end in column 7, so the '#' is placed by its digit count. Entry 12 has two
  // digits: '#' goes to row[4] and the digits to row[5] and row[6].
  row[6 - digits] = '#';
  smallDecimalBefore(row + 7, i);
  memcpy(row + 8, kind_columns.piece[e->tag], 19);
  char *ops = row + 27;
  char *p = putPoolOperands(ops, e);
  // Operands shorter than the column are already followed by the blanks stored above, so the end
  // is simply the column's end. Otherwise one blank is added, as in the plain way.
  if (p - ops < 14)
    return ops + 14;
  *p = ' ';
  return p + 1;
}

void showConstantPool(Listing *lc, ClassFile *cf, const char *prefix) {
  const size_t prefix_n = strlen(prefix);
  out_bytes(&lc->out, prefix, prefix_n);
  out_str(&lc->out, "Constant pool:\n");
  const bool fast = !lc->plain_text;
  // Starts at 1 because slot 0 of a constant pool is reserved and holds no entry.
  for (uint32_t i = 1; i < cf->constant_pool_count; i++) {
    const ConstantPoolEntry *e = &cf->constant_pool[i];
    out_bytes(&lc->out, prefix, prefix_n);
    // Long and Double take two slots, and the second holds no constant: with a Long at #5, row 6
    // names #5. The range test must come before the table lookup, and the whole test keeps null
    // words away from the column writers below.
    if (e->tag == 0 || e->tag > 20 || kind_words[e->tag] == nullptr) {
      char row[8];
      char number[8];
      size_t digits_n = static_cast<size_t>(putIndex(number, 0, i) - number);
      memset(row, ' ', 7 - digits_n);
      memcpy(row + 7 - digits_n, number, digits_n);
      row[7] = ' ';
      out_bytes(&lc->out, row, 8);
      out_str(&lc->out, "(unusable: the second slot of #");
      out_u(&lc->out, i - 1);
      out_str(&lc->out, ")\n");
      continue;
    }
    Output *o = &lc->out;
    // The fast writer stores straight into the output buffer without checking for room, so it runs
    // only when its largest row is sure to fit. Near the end of the buffer, or in plain_text mode,
    // the row is built locally and goes through out_bytes.
    if (fast &&
        o->room_end - o->next >= static_cast<ptrdiff_t>(POOL_COLUMNS_MOST)) {
      o->next = putPoolColumnsFast(o->next, i, e);
    } else {
      char row[POOL_COLUMNS_MOST];
      char *end = putPoolColumns(row, i, e);
      out_bytes(o, row, static_cast<size_t>(end - row));
    }
    if (e->tag == CONSTANT_Utf8) {
      // The operand renderer's text of a Utf8 entry, written straight: the
      // pool is the one place that shows every one of them.
      out_bytes(&lc->out, "<\"", 2);
      // An entry without bytes still gets its quotes, so the row reads as an empty string.
      if (e->bytes != nullptr)
        showUtf8Bytes(lc, e->bytes, e->length, 0);
      out_bytes(&lc->out, "\">\n", 3);
      continue;
    }
    opText(lc, cf, static_cast<uint16_t>(i));
    out_char(&lc->out, '\n');
  }
}

// ---------------------------------------------------------------------------
// The renderers of the kinds.

static void showXSourceFile(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                            const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  ref(lc, cf, a->sourcefile_index);
  out_char(&lc->out, '\n');
}

static void showXConstantValue(Listing *lc, ClassFile *cf,
                               const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  ref(lc, cf, a->constantvalue_index);
  out_char(&lc->out, '\n');
}

static void showXExceptions(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                            const char *prefix) {
  heading(lc, cf, a, prefix);
  // A count of 0 leaves the heading with "0 classes" and no rows. Such an empty list does reach
  // this renderer, because classicShown does not count it as shown.
  countWord(lc, a->number_of_exceptions, "class", "classes");
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    ref(lc, cf, a->exception_index_table[i]);
    out_char(&lc->out, '\n');
  }
}

// Writes the three sizes on the heading line. Neither the instructions nor the attributes nested
// in this Code are written.
static void showXCode(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                      const char *prefix) {
  // A further Code attribute of a method: the listing shows the first one.
  heading(lc, cf, a, prefix);
  out_str(&lc->out, " max_stack=");
  out_u(&lc->out, a->max_stack);
  out_str(&lc->out, ", max_locals=");
  out_u(&lc->out, a->max_locals);
  out_str(&lc->out, ", code_length=");
  out_u(&lc->out, a->code_length);
  out_char(&lc->out, '\n');
}

static void showXLineNumberTable(Listing *lc, ClassFile *cf,
                                 const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, '\n');
  out_str(&lc->out, prefix);
  // The header is spaced to match the rows below: a blank, a five-column number, two blanks,
  // another five-column number. Change the two together.
  out_str(&lc->out, "    pc   line\n");
  for (uint16_t i = 0; i < a->line_number_table_length; i++) {
    out_str(&lc->out, prefix);
    out_char(&lc->out, ' ');
    out_u5(&lc->out, a->line_number_table[i].start_pc);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, a->line_number_table[i].line_number);
    out_char(&lc->out, '\n');
  }
}

// The rows of a LocalVariableTable or LocalVariableTypeTable: the name and
// the type as stored.
static void localRows(Listing *lc, ClassFile *cf,
                      const LocalVariableEntry *rows, uint16_t count,
                      const char *prefix) {
  out_str(&lc->out, prefix);
  out_str(&lc->out, "  start length   slot\n");
  for (uint16_t i = 0; i < count; i++) {
    const LocalVariableEntry *e = &rows[i];
    out_str(&lc->out, prefix);
    out_char(&lc->out, ' ');
    out_u5(&lc->out, e->start_pc);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, e->length);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, e->index);
    out_str(&lc->out, "  ");
    showConstantUtf8(lc, cf, e->name_index, 0);
    out_char(&lc->out, ' ');
    // The two tables share one row type. For a LocalVariableTypeTable this index leads to the
    // generic signature in place of a descriptor.
    showConstantUtf8(lc, cf, e->descriptor_index, 0);
    out_char(&lc->out, '\n');
  }
}

static void showXLocalVariableTable(Listing *lc, ClassFile *cf,
                                    const AttributeInfo *a,
                                    const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, '\n');
  localRows(lc, cf, a->local_variable_table, a->local_variable_table_length,
            prefix);
}

static void showXLocalVariableTypeTable(Listing *lc, ClassFile *cf,
                                        const AttributeInfo *a,
                                        const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, '\n');
  // These rows live in the extended body, unlike those of the LocalVariableTable above, which are
  // kept in the attribute itself. So a->x must be set here.
  localRows(lc, cf, a->x->local_variable_types, a->x->count, prefix);
}

static void showXBootstrapMethods(Listing *lc, ClassFile *cf,
                                  const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, '\n');
  // Runs over the rows that were actually read, which may be fewer than the attribute declares;
  // the note after the loop then says so.
  for (uint16_t i = 0; i < a->bootstrap_methods_read; i++) {
    const BootstrapMethod *row = &a->bootstrap_methods[i];
    out_str(&lc->out, prefix);
    out_char(&lc->out, ' ');
    out_u5(&lc->out, i);
    out_char(&lc->out, ' ');
    ref(lc, cf, row->bootstrap_method_ref);
    out_char(&lc->out, '\n');
    for (uint16_t k = 0; k < row->num_bootstrap_arguments; k++) {
      out_str(&lc->out, prefix);
      // Nine blanks put each argument two columns to the right of its method handle, which starts
      // after a blank, a five-column number and a blank.
      out_str(&lc->out, "         ");
      ref(lc, cf, row->bootstrap_arguments[k]);
      out_char(&lc->out, '\n');
    }
  }
  if (a->bootstrap_methods_cut) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  cut off by the attribute's length\n");
  }
}

static void showXStackMapTable(Listing *lc, ClassFile *cf,
                               const AttributeInfo *a, const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  countWord(lc, x->count, "frame", "frames");
  out_char(&lc->out, '\n');
  out_str(&lc->out, prefix);
  out_str(&lc->out, "    pc  type\n");
  for (uint16_t i = 0; i < x->count; i++) {
    const StackMapFrame *f = &x->frames[i];
    out_str(&lc->out, prefix);
    out_char(&lc->out, ' ');
    out_u5(&lc->out, f->offset);
    out_char(&lc->out, ' ');
    out_u5(&lc->out, f->frame_type);
    out_char(&lc->out, ' ');
    // The word is null for types 128 to 246, so this relies on the decoded list holding no frame
    // of those types.
    out_str(&lc->out, frameKindName(f->frame_type));
    if (f->frame_type >= 248 && f->frame_type <= 250) {
      out_char(&lc->out, ' ');
      // A chop frame's type encodes how many locals it drops: 250 gives 1, 249 gives 2 and 248
      // gives 3.
      out_u(&lc->out, 251u - f->frame_type);
    }
    // From 252 up the frame carries locals of its own: the added ones for an append frame, the
    // complete list for a full frame.
    if (f->frame_type >= 252) {
      out_str(&lc->out, " locals ");
      verificationTypes(lc, cf, f->locals, f->locals_count);
    }
    // A full frame defines the whole stack, so it prints "stack []" even when empty. For the other
    // types an empty stack is left out.
    if (f->stack_count != 0 || f->frame_type == 255) {
      out_str(&lc->out, " stack ");
      verificationTypes(lc, cf, f->stack, f->stack_count);
    }
    out_char(&lc->out, '\n');
  }
}

// Serves the kinds whose body is a single pool index, such as NestHost and Signature; the heading
// tells them apart.
static void showXIndex(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                       const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  ref(lc, cf, a->x->index);
  out_char(&lc->out, '\n');
}

// Serves the kinds whose body is a counted list of pool indices, such as NestMembers and
// ModulePackages.
static void showXIndexList(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                           const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  countWord(lc, x->count, "entry", "entries");
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < x->count; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    ref(lc, cf, x->indices[i]);
    out_char(&lc->out, '\n');
  }
}

static void showXInnerClasses(Listing *lc, ClassFile *cf,
                              const AttributeInfo *a, const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  countWord(lc, x->count, "class", "classes");
  out_char(&lc->out, '\n');
  out_str(&lc->out, prefix);
  // Each heading word is right-aligned in 8 columns, the width given to indexColumn in the rows.
  out_str(&lc->out, "   inner   outer    name  flags\n");
  for (uint16_t i = 0; i < x->count; i++) {
    const InnerClassEntry *e = &x->inner_classes[i];
    out_str(&lc->out, prefix);
    indexColumn(lc, e->inner_class_info_index, 8);
    indexColumn(lc, e->outer_class_info_index, 8);
    indexColumn(lc, e->inner_name_index, 8);
    out_str(&lc->out, "  ");
    flags(lc, e->inner_class_access_flags, FLAGS_OF_INNER_CLASS);
    out_char(&lc->out, ' ');
    opText(lc, cf, e->inner_class_info_index);
    // The outer index is 0 when the class is not a member of another, and the name index is 0 for
    // an anonymous class. The columns show a dash for them, and the matching "in" or "as" part is
    // dropped.
    if (e->outer_class_info_index != 0) {
      out_str(&lc->out, " in ");
      opText(lc, cf, e->outer_class_info_index);
    }
    if (e->inner_name_index != 0) {
      out_str(&lc->out, " as ");
      opText(lc, cf, e->inner_name_index);
    }
    out_char(&lc->out, '\n');
  }
}

static void showXEnclosingMethod(Listing *lc, ClassFile *cf,
                                 const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  ref(lc, cf, a->x->class_index);
  out_char(&lc->out, ' ');
  // The method index is 0 when the class is not directly enclosed by a method or constructor, for
  // instance in a field initializer. It then prints as a dash.
  ref(lc, cf, a->x->method_index);
  out_char(&lc->out, '\n');
}

// For kinds that say everything by being present, Synthetic and Deprecated; there is no body to
// show.
static void showXMarker(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                        const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, '\n');
}

static void showXRecord(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                        const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  countWord(lc, x->count, "component", "components");
  out_char(&lc->out, '\n');
  // A component's attributes stand four columns in; they hold no list of
  // their own, so the prefix grows once.
  size_t n = strlen(prefix);
  char inner[128];
  // Leaves room for four blanks and the terminating zero. A prefix longer than 123 bytes is cut
  // for the component's attributes, while the component's own line keeps it whole.
  if (n > sizeof inner - 5)
    n = sizeof inner - 5;
  memcpy(inner, prefix, n);
  // Five bytes: the four blanks and the terminating zero, which the copy of the prefix did not
  // bring along.
  memcpy(inner + n, "    ", 5);
  for (uint16_t i = 0; i < x->count; i++) {
    const RecordComponent *c = &x->components[i];
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    ref(lc, cf, c->name_index);
    out_char(&lc->out, ' ');
    ref(lc, cf, c->descriptor_index);
    out_char(&lc->out, '\n');
    // Goes to the single-attribute renderer and not to the list function, so nothing is filtered
    // out as already shown by the classic listing.
    for (uint16_t k = 0; k < c->attributes_count; k++)
      showExtendedAttribute(lc, cf, c->attributes[k], inner);
  }
}

static void showXSourceDebugExtension(Listing *lc, ClassFile *cf,
                                      const AttributeInfo *a,
                                      const char *prefix) {
  heading(lc, cf, a, prefix);
  countWord(lc, a->attribute_length, "byte", "bytes");
  out_char(&lc->out, '\n');
  showHexDump(lc, a->x->bytes, a->attribute_length, prefix);
}

static void showXAnnotations(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                             const char *prefix) {
  const AnnotationsBody *ab = &a->x->annotations;
  heading(lc, cf, a, prefix);
  countWord(lc, ab->count, "annotation", "annotations");
  out_char(&lc->out, '\n');
  uint32_t at = 0;
  for (uint16_t i = 0; i < ab->count; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    // The nodes of all annotations lie in one array, so each call starts where the last one ended.
    // Skipping a call would shift every later annotation.
    at = showElementValue(lc, cf, ab, at);
    out_char(&lc->out, '\n');
  }
}

static void showXParameterAnnotations(Listing *lc, ClassFile *cf,
                                      const AttributeInfo *a,
                                      const char *prefix) {
  const AnnotationsBody *ab = &a->x->annotations;
  heading(lc, cf, a, prefix);
  countWord(lc, ab->count, "parameter", "parameters");
  out_char(&lc->out, '\n');
  uint32_t at = 0;
  for (uint16_t p = 0; p < ab->count; p++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  parameter ");
    out_u(&lc->out, p);
    out_str(&lc->out, ":\n");
    // The node position runs on across parameters. A parameter without annotations still gets its
    // own line, which keeps the numbering complete, and uses up no nodes.
    for (uint16_t i = 0; i < ab->parameter_counts[p]; i++) {
      out_str(&lc->out, prefix);
      out_str(&lc->out, "    ");
      at = showElementValue(lc, cf, ab, at);
      out_char(&lc->out, '\n');
    }
  }
}

static void showXTypeAnnotations(Listing *lc, ClassFile *cf,
                                 const AttributeInfo *a, const char *prefix) {
  const AnnotationsBody *ab = &a->x->annotations;
  heading(lc, cf, a, prefix);
  countWord(lc, ab->count, "annotation", "annotations");
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < ab->count; i++) {
    const TypeAnnotation *t = &ab->type_annotations[i];
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    typeTarget(lc, t);
    // Each type annotation stores the index of its first node, so the returned position is not
    // needed.
    showElementValue(lc, cf, ab, t->annotation);
    out_char(&lc->out, '\n');
  }
}

static void showXAnnotationDefault(Listing *lc, ClassFile *cf,
                                   const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  // The default is one unnamed value, and its subtree starts at node 0.
  showElementValue(lc, cf, &a->x->annotations, 0);
  out_char(&lc->out, '\n');
}

static void showXMethodParameters(Listing *lc, ClassFile *cf,
                                  const AttributeInfo *a, const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  countWord(lc, x->count, "parameter", "parameters");
  out_char(&lc->out, '\n');
  out_str(&lc->out, prefix);
  out_str(&lc->out, "     name  flags\n");
  for (uint16_t i = 0; i < x->count; i++) {
    const MethodParameter *p = &x->parameters[i];
    out_str(&lc->out, prefix);
    // The width of 9 matches the "name" heading above. Index 0 means the parameter has no recorded
    // name: the column shows a dash and the text after the flags is left out.
    indexColumn(lc, p->name_index, 9);
    out_str(&lc->out, "  ");
    flags(lc, p->access_flags, FLAGS_OF_PARAMETER);
    if (p->name_index != 0) {
      out_char(&lc->out, ' ');
      opText(lc, cf, p->name_index);
    }
    out_char(&lc->out, '\n');
  }
}

// "to"/"with" targets after a row.
static void targets(Listing *lc, ClassFile *cf, const char *word,
                    const uint16_t *list, uint16_t count) {
  // The word stands before the first target and commas before the others, as in " to A, B". With
  // no targets nothing is written, so an unqualified export has no "to".
  for (uint16_t i = 0; i < count; i++) {
    out_str(&lc->out, i == 0 ? word : ", ");
    ref(lc, cf, list[i]);
  }
}

// Exports and opens have the same row layout and the same flags, so one function writes both. The
// word brings its own indent and its trailing blank.
static void packageRows(Listing *lc, ClassFile *cf, const char *word,
                        const ModulePackageRow *rows, uint16_t count,
                        const char *prefix) {
  for (uint16_t i = 0; i < count; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, word);
    ref(lc, cf, rows[i].index);
    out_char(&lc->out, ' ');
    flags(lc, rows[i].flags, FLAGS_OF_EXPORTS);
    targets(lc, cf, " to ", rows[i].to, rows[i].to_count);
    out_char(&lc->out, '\n');
  }
}

static void showXModule(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                        const char *prefix) {
  const ModuleBody *m = &a->x->module;
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  ref(lc, cf, m->module_name_index);
  out_char(&lc->out, ' ');
  flags(lc, m->module_flags, FLAGS_OF_MODULE);
  out_str(&lc->out, " version ");
  // The version is optional in the module and in each requires row; index 0 prints as a dash after
  // the word "version".
  ref(lc, cf, m->module_version_index);
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < m->requires_count; i++) {
    const ModuleRequire *r = &m->requires[i];
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  requires ");
    ref(lc, cf, r->requires_index);
    out_char(&lc->out, ' ');
    flags(lc, r->requires_flags, FLAGS_OF_REQUIRES);
    out_str(&lc->out, " version ");
    ref(lc, cf, r->requires_version_index);
    out_char(&lc->out, '\n');
  }
  packageRows(lc, cf, "  exports ", m->exports, m->exports_count, prefix);
  packageRows(lc, cf, "  opens ", m->opens, m->opens_count, prefix);
  for (uint16_t i = 0; i < m->uses_count; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  uses ");
    ref(lc, cf, m->uses[i]);
    out_char(&lc->out, '\n');
  }
  for (uint16_t i = 0; i < m->provides_count; i++) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  provides ");
    ref(lc, cf, m->provides[i].provides_index);
    targets(lc, cf, " with ", m->provides[i].with, m->provides[i].with_count);
    out_char(&lc->out, '\n');
  }
}

static void showXModuleHashes(Listing *lc, ClassFile *cf,
                              const AttributeInfo *a, const char *prefix) {
  const ExtendedAttribute *x = a->x;
  heading(lc, cf, a, prefix);
  out_str(&lc->out, " algorithm ");
  // For this kind the general index field holds the pool index of the hash algorithm's name.
  ref(lc, cf, x->index);
  // No blank after the comma, because countWord begins with one.
  out_char(&lc->out, ',');
  countWord(lc, x->count, "module", "modules");
  out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < x->count; i++) {
    const ModuleHash *h = &x->hashes[i];
    out_str(&lc->out, prefix);
    out_str(&lc->out, "  ");
    ref(lc, cf, h->module_name_index);
    countWord(lc, h->hash_length, "byte", "bytes");
    out_char(&lc->out, ' ');
    for (uint16_t k = 0; k < h->hash_length; k++)
      out_hex2(&lc->out, h->hash[k]);
    out_char(&lc->out, '\n');
  }
}

static void showXModuleResolution(Listing *lc, ClassFile *cf,
                                  const AttributeInfo *a, const char *prefix) {
  heading(lc, cf, a, prefix);
  out_char(&lc->out, ' ');
  // For this kind the index field holds flag bits and no pool index, so it goes to the flag
  // printer and not to ref.
  showAccFlags(lc, a->x->index, FLAGS_OF_RESOLUTION);
  out_char(&lc->out, '\n');
}

static void showXUnknown(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                         const char *prefix) {
  heading(lc, cf, a, prefix);
  countWord(lc, a->attribute_length, "byte", "bytes");
  out_char(&lc->out, '\n');
  // Without a decoded body there are no bytes to dump, and the name and the length are all that is
  // written.
  if (a->x != nullptr)
    showHexDump(lc, a->x->bytes, a->attribute_length, prefix);
}

// ---------------------------------------------------------------------------
// The renderers by kind: a row per attribute kind, in AttributeKind order
// (checked below), so that a kind without its row does not compile. The
// classic kinds keep their renderers in shattrib.cpp; under -x their
// duplicates (which the classic listing does not show) are written by these.

typedef void (*AttributeRenderer)(Listing *lc, ClassFile *cf,
                                  const AttributeInfo *a, const char *prefix);
// The kind is stored beside its function so that the compile-time check below can compare it with
// the row's position. The lookup itself uses the position alone.
struct RendererRow {
  AttributeKind kind;
  AttributeRenderer show;
};
constexpr RendererRow xattr_renderers[ATTR_KIND_COUNT] = {
    {ATTR_UNKNOWN, showXUnknown},
    {ATTR_CONSTANT_VALUE, showXConstantValue},
    {ATTR_CODE, showXCode},
    {ATTR_STACK_MAP_TABLE, showXStackMapTable},
    {ATTR_BOOTSTRAP_METHODS, showXBootstrapMethods},
    {ATTR_NEST_HOST, showXIndex},
    {ATTR_NEST_MEMBERS, showXIndexList},
    {ATTR_PERMITTED_SUBCLASSES, showXIndexList},
    {ATTR_EXCEPTIONS, showXExceptions},
    {ATTR_INNER_CLASSES, showXInnerClasses},
    {ATTR_ENCLOSING_METHOD, showXEnclosingMethod},
    {ATTR_SYNTHETIC, showXMarker},
    {ATTR_SIGNATURE, showXIndex},
    {ATTR_RECORD, showXRecord},
    {ATTR_SOURCE_FILE, showXSourceFile},
    {ATTR_LINE_NUMBER_TABLE, showXLineNumberTable},
    {ATTR_LOCAL_VARIABLE_TABLE, showXLocalVariableTable},
    {ATTR_LOCAL_VARIABLE_TYPE_TABLE, showXLocalVariableTypeTable},
    {ATTR_SOURCE_DEBUG_EXTENSION, showXSourceDebugExtension},
    {ATTR_DEPRECATED, showXMarker},
    {ATTR_RUNTIME_VISIBLE_ANNOTATIONS, showXAnnotations},
    {ATTR_RUNTIME_INVISIBLE_ANNOTATIONS, showXAnnotations},
    {ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS, showXParameterAnnotations},
    {ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS, showXParameterAnnotations},
    {ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS, showXTypeAnnotations},
    {ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS, showXTypeAnnotations},
    {ATTR_ANNOTATION_DEFAULT, showXAnnotationDefault},
    {ATTR_METHOD_PARAMETERS, showXMethodParameters},
    {ATTR_MODULE, showXModule},
    {ATTR_MODULE_PACKAGES, showXIndexList},
    {ATTR_MODULE_MAIN_CLASS, showXIndex},
    {ATTR_MODULE_HASHES, showXModuleHashes},
    {ATTR_MODULE_TARGET, showXIndex},
    {ATTR_MODULE_RESOLUTION, showXModuleResolution},
};

static constexpr bool renderersInOrder() {
  // A forgotten last row would be filled with zeros and so have a null function, which the second
  // test catches. A row missing in the middle shifts the others and fails the first test.
  for (int i = 0; i < ATTR_KIND_COUNT; i++)
    if (xattr_renderers[i].kind != i || xattr_renderers[i].show == nullptr)
      return false;
  return true;
}
static_assert(renderersInOrder(), "a renderer row per kind, in kind order");

// ---------------------------------------------------------------------------
// Lists.

void showExtendedAttribute(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                           const char *prefix) {
  // This test comes first because a malformed attribute does have an x, but its decoded fields are
  // not to be relied on; only the reason is shown.
  if (a->x != nullptr && a->x->malformed != nullptr) {
    malformedLine(lc, cf, a, prefix);
    return;
  }
  // The extended kinds need their decoded body; without one (a model read
  // without -x) only the name and length are known.
  if (attribute_kinds[a->kind].read != nullptr && a->x == nullptr) {
    showXUnknown(lc, cf, a, prefix);
    return;
  }
  xattr_renderers[a->kind].show(lc, cf, a, prefix);
}

// The attributes of a list the classic listing shows at that place: the
// first of each kind it looks up, and every line-number and local-variable
// table of a Code attribute (or none, under -n).
struct ClassicShown {
  // Two slots are enough, as no place below looks up more than two: source file and bootstrap
  // table for a class, code and exceptions for a method. Unused slots stay null.
  const AttributeInfo *first[2];
};
static ClassicShown classicShown(ClassFile *cf, AttributeInfo *const *list,
                                 uint16_t count, AttributePlace place) {
  ClassicShown shown = {{nullptr, nullptr}};
  switch (place) {
  case PLACE_CLASS:
    shown.first[0] = findAttributeKind(list, count, ATTR_SOURCE_FILE);
    shown.first[1] = bootstrapTable(cf);
    break;
  case PLACE_FIELD:
    shown.first[0] = findAttributeKind(list, count, ATTR_CONSTANT_VALUE);
    break;
  case PLACE_METHOD: {
    shown.first[0] = findAttributeKind(list, count, ATTR_CODE);
    const AttributeInfo *e = findAttributeKind(list, count, ATTR_EXCEPTIONS);
    // An empty Exceptions attribute is not taken as shown by the classic listing, so it is left
    // for the extended one.
    if (e != nullptr && e->number_of_exceptions != 0)
      shown.first[1] = e;
    break;
  }
  default: break;
  }
  return shown;
}

static bool isClassicShown(const ClassicShown &shown, const AttributeInfo *a,
                           AttributePlace place) {
  // Compares addresses and not kinds, so a second SourceFile in the same class is not taken for
  // the first and still gets printed. The attribute must not be null, or it would match an unused
  // slot; both callers test that.
  return a == shown.first[0] || a == shown.first[1] ||
         (place == PLACE_CODE && (a->kind == ATTR_LINE_NUMBER_TABLE ||
                                  a->kind == ATTR_LOCAL_VARIABLE_TABLE));
}

// Answers whether showExtendedAttributes would write anything for the same arguments. The two
// loops must keep the same test, or this answer would no longer fit the output.
bool hasExtendedAttributes(ClassFile *cf, AttributeInfo *const *list,
                           uint16_t count, AttributePlace place) {
  if (list == nullptr)
    return false;
  ClassicShown shown = classicShown(cf, list, count, place);
  for (uint16_t i = 0; i < count; i++)
    if (list[i] != nullptr && !isClassicShown(shown, list[i], place))
      return true;
  return false;
}

void showExtendedAttributes(Listing *lc, ClassFile *cf,
                            AttributeInfo *const *list, uint16_t count,
                            AttributePlace place, const char *prefix) {
  if (list == nullptr)
    return;
  ClassicShown shown = classicShown(cf, list, count, place);
  for (uint16_t i = 0; i < count; i++)
    if (list[i] != nullptr && !isClassicShown(shown, list[i], place))
      showExtendedAttribute(lc, cf, list[i], prefix);
}

// ---------------------------------------------------------------------------
// The class and its members.

bool showModuleHeading(Listing *lc, ClassFile *cf) {
  // Bit 0x8000 in a class's flags marks a module descriptor. All the checks come before the first
  // output, so a false return leaves the line untouched and the caller can still write another
  // heading.
  if (!(cf->access_flags & 0x8000))
    return false;
  const AttributeInfo *a =
      findAttributeKind(cf->attributes, cf->attributes_count, ATTR_MODULE);
  if (a == nullptr || a->x == nullptr || a->x->malformed != nullptr)
    return false;
  const ModuleBody *m = &a->x->module;
  const ConstantPoolEntry *name =
      cp_entry(cf, m->module_name_index, CONSTANT_Module);
  if (name == nullptr)
    return false;
  out_str(&lc->out, "module ");
  showConstantUtf8(lc, cf, name->name_index, 0);
  if (m->module_version_index != 0) {
    out_char(&lc->out, '@');
    showConstantUtf8(lc, cf, m->module_version_index, 0);
  }
  return true;
}

// "#N name" of a Class constant, the name as stored; "#N" alone when the
// index names no Class.
static void classIndex(Listing *lc, ClassFile *cf, uint16_t index) {
  out_char(&lc->out, '#');
  out_u(&lc->out, index);
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class)) {
    out_char(&lc->out, ' ');
    showConstantUtf8(lc, cf, e->name_index, 0);
  }
}

void showClassLines(Listing *lc, ClassFile *cf) {
  out_str(&lc->out, "  flags: ");
  showAccFlags(lc, cf->access_flags, FLAGS_OF_CLASS);
  out_str(&lc->out, "\n  this_class: ");
  classIndex(lc, cf, cf->this_class);
  out_str(&lc->out, "\n  super_class: ");
  // Index 0 is legal here: java.lang.Object and module descriptors have no superclass.
  if (cf->super_class == 0)
    out_str(&lc->out, "none");
  else
    classIndex(lc, cf, cf->super_class);
  out_str(&lc->out, "\n  interfaces: ");
  out_u(&lc->out, cf->interfaces_count);
  out_str(&lc->out, ", fields: ");
  out_u(&lc->out, cf->fields_count);
  out_str(&lc->out, ", methods: ");
  out_u(&lc->out, cf->methods_count);
  out_str(&lc->out, ", attributes: ");
  out_u(&lc->out, cf->attributes_count);
  out_char(&lc->out, '\n');
}

// The parameters of a method descriptor, counted as javap counts them
// (one each, long and double too); the scan stops at the end of the text
// or of the list.
static unsigned parameterCount(const char *d) {
  // For "(I[JLjava/lang/String;)V" the scan counts I, then [J as one, then the class name up to
  // its ';', and returns 3. Missing text, or text that does not start with '(', counts as no
  // parameters.
  if (d == nullptr || *d != '(')
    return 0;
  unsigned count = 0;
  const char *p = d + 1;
  while (*p != ')' && *p != '\0') {
    // Brackets belong to the type after them, so they are skipped without being counted; "[[I" is
    // one parameter.
    while (*p == '[')
      p++;
    if (*p == '\0')
      break;
    count++;
    if (*p == 'L') {
      // Skips the class name, whose letters would otherwise be counted as types. If the text ends
      // before the ';', the parameter already counted stays in the result.
      while (*p != ';' && *p != '\0')
        p++;
      if (*p == '\0')
        break;
    }
    p++;
  }
  return count;
}

// Fields and methods both come in as a FieldInfo; the method argument picks the set of flag names
// and decides whether the args_size line is written.
void showMemberLines(Listing *lc, ClassFile *cf, const FieldInfo *member,
                     bool method, const char *prefix) {
  out_str(&lc->out, prefix);
  out_str(&lc->out, "descriptor: ");
  showConstantUtf8(lc, cf, member->descriptor_index, 0);
  out_char(&lc->out, '\n');
  out_str(&lc->out, prefix);
  out_str(&lc->out, "flags: ");
  showAccFlags(lc, member->access_flags,
               method ? FLAGS_OF_METHOD : FLAGS_OF_FIELD);
  out_char(&lc->out, '\n');
  if (method) {
    out_str(&lc->out, prefix);
    out_str(&lc->out, "args_size: ");
    // An instance method takes "this" as an extra argument, and bit 0x0008 marks a static one,
    // which does not. So "(IJ)V" gives 2 when static and 3 otherwise.
    out_u(&lc->out, parameterCount(cp_utf8(cf, member->descriptor_index)) +
                        ((member->access_flags & 0x0008) ? 0u : 1u));
    out_char(&lc->out, '\n');
  }
}
