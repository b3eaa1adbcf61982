// Renders one constant-pool entry as listing text.
#include "attributes.h"
#include "floattext.h"
#include "listing.h"
#include "output.h"
#include "rendered.h"

#include <cmath>
#include <cstring>

// Every index is checked: an index outside the pool, or one naming an entry
// of another kind than the renderer expects, writes nothing.

// Keeps the text written since start (when the buffer has not started
// again meanwhile) as the rendering of (form, index). Texts rendered under
// another option word are dropped first. Without memory nothing is kept.
void rememberRendered(Listing *lc, ClassFile *cf, RenderForm form,
                      uint32_t index, const char *start, uint32_t resets) {
  // start and out.next bracket one text only while the buffer has not started again; after a reset
  // their distance would mean nothing. The index test keeps the chunk lookup below in bounds.
  if (resets != lc->out.resets || index >= cf->constant_pool_count ||
      cf->arena == nullptr)
    return;
  // The tables of every form go at once, since rendered_options is one word for the whole model.
  // Just the pointers are cleared; the arena memory behind them is not handed back here.
  if (cf->rendered_options != lc->options) {
    for (RenderedText **&chunks : cf->rendered)
      chunks = nullptr;
    cf->rendered_options = lc->options;
  }
  RenderedText **&chunks = cf->rendered[form];
  if (chunks == nullptr) {
    // The largest index is constant_pool_count - 1, so index >> RENDER_CHUNK_BITS is never above
    // constant_pool_count >> RENDER_CHUNK_BITS; the + 1 makes room for that last, perhaps partly
    // used, chunk.
    size_t bytes = sizeof(RenderedText *) *
                   ((cf->constant_pool_count >> RENDER_CHUNK_BITS) + 1);
    chunks = static_cast<RenderedText **>(arenaAlloc(cf, bytes));
    if (chunks == nullptr)
      return;
    // A null chunk pointer is what marks a chunk as not yet made, so the table has to start
    // zeroed.
    memset(static_cast<void *>(chunks), 0, bytes);
  }
  RenderedText *&chunk = chunks[index >> RENDER_CHUNK_BITS];
  if (chunk == nullptr) {
    size_t bytes = sizeof(RenderedText) * RENDER_CHUNK;
    chunk = static_cast<RenderedText *>(arenaAlloc(cf, bytes));
    if (chunk == nullptr)
      return;
    // A slot nothing was kept for has a null text pointer. An empty rendering points at the static
    // byte below instead, so the two stay distinguishable.
    memset(static_cast<void *>(chunk), 0, bytes);
  }
  size_t n = static_cast<size_t>(lc->out.next - start);
  static const char empty[1] = "";
  const char *kept = empty;
  if (n != 0) {
    // The texts are carved one after another from pieces of the arena: one
    // allocation for many texts.
    if (cf->render_left < n) {
      // A text longer than RENDER_ROOM gets a piece of exactly its own size. What was left of the
      // previous piece is given up: with 10 bytes left and n = 25, those 10 stay unused.
      size_t size = n > RENDER_ROOM ? n : RENDER_ROOM;
      char *room = static_cast<char *>(arenaAlloc(cf, size));
      if (room == nullptr)
        return;
      // Set after the allocation has succeeded, so a failure leaves the old piece intact for
      // later, shorter texts.
      cf->render_room = room;
      cf->render_left = size;
    }
    char *text = cf->render_room;
    cf->render_room += n;
    cf->render_left -= n;
    // No terminating zero is copied: the length stored in the slot is what ends the text.
    memcpy(text, start, n);
    kept = text;
  }
  // The slot is filled last, so the early returns above leave it as it was and the text merely
  // goes unremembered.
  chunk[index & (RENDER_CHUNK - 1)] = {kept, static_cast<uint32_t>(n)};
}

// The two values of sourceForm are kept as separate renderings, because one index can be asked for
// in both forms and the texts may differ. The entry's kind is checked inside the callback, so a
// wrong index renders as an empty text.
void showConstantUtf8(Listing *lc, ClassFile *cf, uint16_t index,
                      uint16_t sourceForm) {
  showRendered(
      lc, cf, sourceForm ? RENDER_UTF8_DISPLAY : RENDER_UTF8, index, [&] {
        const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Utf8);
        if (e != nullptr && e->bytes != nullptr)
          showUtf8Bytes(lc, e->bytes, e->length, sourceForm);
      });
}

void showConstantClass(Listing *lc, ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class);
  if (e == nullptr)
    return;
  const char *name = cp_utf8(cf, e->name_index);
  if (name == nullptr)
    return;
  if (name[0] == '[')
    showDescriptorNoArgs(lc, cf, e->name_index);
  else
    showConstantUtf8(lc, cf, e->name_index, 1);
}

void showConstantNameAndType(Listing *lc, ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_NameAndType);
  if (e == nullptr)
    return;
  showConstantUtf8(lc, cf, e->name_index, 0);
  const char *descriptor = cp_utf8(cf, e->descriptor_index);
  if (descriptor != nullptr && descriptor[0] == '(') {
    out_char(&lc->out, '(');
    showDescriptorArgs(lc, cf, e->descriptor_index);
    out_char(&lc->out, ')');
  }
  out_char(&lc->out, ':');
  showDescriptorNoArgs(lc, cf, e->descriptor_index);
}

// The tag must match exactly, and it is tested before the dot is written, so a mismatch leaves no
// stray punctuation. showConstantMethodHandle depends on this when it tries several tags on one
// index.
static void showReference(Listing *lc, ClassFile *cf, uint16_t index, int tag) {
  const ConstantPoolEntry *e = cp_entry(cf, index, tag);
  if (e == nullptr)
    return;
  showConstantClass(lc, cf, e->class_index);
  out_char(&lc->out, '.');
  showConstantNameAndType(lc, cf, e->name_and_type_index);
}

void showConstantFieldref(Listing *lc, ClassFile *cf, uint16_t index) {
  showReference(lc, cf, index, CONSTANT_Fieldref);
}

void showConstantMethodref(Listing *lc, ClassFile *cf, uint16_t index) {
  showReference(lc, cf, index, CONSTANT_Methodref);
}

void showConstantInterfaceMethodref(Listing *lc, ClassFile *cf,
                                    uint16_t index) {
  showReference(lc, cf, index, CONSTANT_InterfaceMethodref);
}

// The entry holds no characters, just the index of a Utf8 entry. If string_index names something
// else, the two quotes are still written with nothing between them.
void showConstantString(Listing *lc, ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_String);
  if (e == nullptr)
    return;
  out_char(&lc->out, '"');
  showConstantUtf8(lc, cf, e->string_index, 0);
  out_char(&lc->out, '"');
}

void showConstantInteger(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Integer))
    out_d(&lc->out, e->int_value);
}

void showConstantFloat(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Float)) {
    char text[FLOAT_TEXT_SIZE];
    out_str(&lc->out, formatFloat(e->float_value, text));
  }
}

void showConstantDouble(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Double)) {
    char text[FLOAT_TEXT_SIZE];
    out_str(&lc->out, formatDouble(e->double_value, text));
  }
}

void showConstantLong(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Long)) {
    out_i64(&lc->out, e->long_value);
  }
}

// ---------------------------------------------------------------------------
// The later kinds.

// A method handle's reference_kind as the bytecode that the handle stands
// for; a kind outside 1..9 is written as its number.
static const char *const reference_kind_words[10] = {
    nullptr,          "getfield",      "getstatic",
    "putfield",       "putstatic",     "invokevirtual",
    "invokestatic",   "invokespecial", "newinvokespecial",
    "invokeinterface"};

// Kind 6 gives "invokestatic", a blank and the reference. The kind and the blank are written even
// when the reference turns out to be unusable.
void showConstantMethodHandle(Listing *lc, ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_MethodHandle);
  if (e == nullptr)
    return;
  // The test also keeps kind 0 away from the table, whose first slot is null.
  if (e->reference_kind >= 1 && e->reference_kind <= 9)
    out_str(&lc->out, reference_kind_words[e->reference_kind]);
  else
    out_u(&lc->out, e->reference_kind);
  out_char(&lc->out, ' ');
  // Only a field or method reference is written; any other entry, nothing.
  uint16_t ref = e->reference_index;
  // An entry has one tag, so at most one of these calls gets past the check in showReference, and
  // their order does not affect the text.
  showReference(lc, cf, ref, CONSTANT_Fieldref);
  showReference(lc, cf, ref, CONSTANT_Methodref);
  showReference(lc, cf, ref, CONSTANT_InterfaceMethodref);
}

// Same shape as a name and type without the name. The colon belongs to the argument list here: a
// descriptor that does not begin with a parenthesis is written without one.
void showConstantMethodType(Listing *lc, ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_MethodType);
  if (e == nullptr)
    return;
  const char *descriptor = cp_utf8(cf, e->descriptor_index);
  if (descriptor == nullptr)
    return;
  if (descriptor[0] == '(') {
    out_char(&lc->out, '(');
    showDescriptorArgs(lc, cf, e->descriptor_index);
    out_str(&lc->out, "):");
  }
  showDescriptorNoArgs(lc, cf, e->descriptor_index);
}

// Null stands both for a file without later kinds and for a missing attribute; callers treat the
// two alike.
const AttributeInfo *bootstrapTable(const ClassFile *cf) {
  // Only a file with later kinds has its BootstrapMethods rows read.
  if (!cf->later_kinds)
    return nullptr;
  return findAttributeKind(cf->attributes, cf->attributes_count,
                           ATTR_BOOTSTRAP_METHODS);
}

// The bound is the number of rows read, not the number the table declares, since rows beyond it
// were not filled in. The result points into the table itself and is no copy.
const BootstrapMethod *bootstrapMethod(const ClassFile *cf, uint16_t index) {
  const AttributeInfo *table = bootstrapTable(cf);
  if (table == nullptr || index >= table->bootstrap_methods_read)
    return nullptr;
  return &table->bootstrap_methods[index];
}

// With 5 rows declared and 3 read, index 2 is written bare, 3 and 4 are "(cut off)", and 5 is
// "(past the table)". Without a table every index counts as past it.
void showBootstrapIndex(Listing *lc, ClassFile *cf, uint16_t index) {
  out_u(&lc->out, index);
  if (bootstrapMethod(cf, index) != nullptr)
    return;
  const AttributeInfo *table = bootstrapTable(cf);
  if (table != nullptr && index < table->num_bootstrap_methods)
    out_str(&lc->out, " (cut off)");
  else
    out_str(&lc->out, " (past the table)");
}

// Dynamic and InvokeDynamic: the bootstrap row, ':', the name and type.
static void showDynamic(Listing *lc, ClassFile *cf, uint16_t index, int tag) {
  const ConstantPoolEntry *e = cp_entry(cf, index, tag);
  if (e == nullptr)
    return;
  // The index is written whether or not its row can be used, so a damaged table does not hide the
  // name and type that follow.
  showBootstrapIndex(lc, cf, e->bootstrap_method_attr_index);
  out_char(&lc->out, ':');
  showConstantNameAndType(lc, cf, e->name_and_type_index);
}

void showConstantDynamic(Listing *lc, ClassFile *cf, uint16_t index) {
  showDynamic(lc, cf, index, CONSTANT_Dynamic);
}

void showConstantInvokeDynamic(Listing *lc, ClassFile *cf, uint16_t index) {
  showDynamic(lc, cf, index, CONSTANT_InvokeDynamic);
}

// Module names in the display form of class names; package names whole,
// as stored (java/lang/annotation): no prefix of them is dropped.
void showConstantModule(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Module))
    showConstantUtf8(lc, cf, e->name_index, 1);
}

void showConstantPackage(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Package))
    showConstantUtf8(lc, cf, e->name_index, 0);
}

// Chooses the renderer by the entry's tag. The range test must come first because the tag is read
// straight from the pool, not through cp_entry. A tag without a case writes nothing.
void showConstant(Listing *lc, ClassFile *cf, uint16_t index) {
  if (cf == nullptr || index >= cf->constant_pool_count)
    return;
  switch (cf->constant_pool[index].tag) {
  case CONSTANT_Utf8: showConstantUtf8(lc, cf, index, 0); break;
  case CONSTANT_Integer: showConstantInteger(lc, cf, index); break;
  case CONSTANT_Float: showConstantFloat(lc, cf, index); break;
  case CONSTANT_Long: showConstantLong(lc, cf, index); break;
  case CONSTANT_Double: showConstantDouble(lc, cf, index); break;
  case CONSTANT_Class: showConstantClass(lc, cf, index); break;
  case CONSTANT_String: showConstantString(lc, cf, index); break;
  case CONSTANT_Fieldref: showConstantFieldref(lc, cf, index); break;
  case CONSTANT_Methodref: showConstantMethodref(lc, cf, index); break;
  case CONSTANT_InterfaceMethodref:
    showConstantInterfaceMethodref(lc, cf, index);
    break;
  case CONSTANT_NameAndType: showConstantNameAndType(lc, cf, index); break;
  case CONSTANT_MethodHandle: showConstantMethodHandle(lc, cf, index); break;
  case CONSTANT_MethodType: showConstantMethodType(lc, cf, index); break;
  case CONSTANT_Dynamic: showConstantDynamic(lc, cf, index); break;
  case CONSTANT_InvokeDynamic: showConstantInvokeDynamic(lc, cf, index); break;
  case CONSTANT_Module: showConstantModule(lc, cf, index); break;
  case CONSTANT_Package: showConstantPackage(lc, cf, index); break;
  default: break;
  }
}

// The assembler's words for NaN and the infinities (+DoubleNaN,
// -FloatInfinity, ...). Its NaN words give one NaN each; a NaN with other
// bits (another sign or payload) is written as a number the assembler
// refuses, naming the bits: refusing beats assembling a different value.
struct FloatingBits {
  const char *kind; // "Float" or "Double"
  // negative matters for an infinity and plainNaN for a NaN; for an ordinary number neither is
  // looked at.
  bool nan, infinite, negative, plainNaN;
  // A float's 32 bits sit in the low half, so hexDigits (8 or 16) has to say how many digits to
  // write.
  unsigned long long bits;
  int hexDigits;
};

static void showFloating_jasmin(Listing *lc, const FloatingBits &v,
                                const char *text) {
  if (v.nan) {
    // The sign is a plus for every NaN, whatever its sign bit: float bits FFC00000 come out as
    // +FloatNaN(0xFFC00000), where the digits carry the sign.
    out_char(&lc->out, '+');
    out_str(&lc->out, v.kind);
    out_str(&lc->out, "NaN");
    if (!v.plainNaN) {
      out_str(&lc->out, "(0x");
      // Highest digit first, leading zeros kept. For 8 digits shift runs 28, 24, ... 0, so
      // 7FC00001 yields 7, F, C and at last 1. shift must be signed, as the loop ends when it
      // reaches -4.
      for (int shift = 4 * (v.hexDigits - 1); shift >= 0; shift -= 4)
        out_char(&lc->out, "0123456789ABCDEF"[(v.bits >> shift) & 0xF]);
      out_char(&lc->out, ')');
    }
  } else if (v.infinite) {
    out_char(&lc->out, v.negative ? '-' : '+');
    out_str(&lc->out, v.kind);
    out_str(&lc->out, "Infinity");
  } else {
    out_str(&lc->out, text);
  }
}

// Differs from showConstant for floating values and classes; the other kinds are passed on to it
// unchanged.
void showConstant_jasmin(Listing *lc, ClassFile *cf, uint16_t index) {
  if (cf == nullptr || index >= cf->constant_pool_count)
    return;
  const ConstantPoolEntry *e = &cf->constant_pool[index];
  char text[FLOAT_TEXT_SIZE];
  switch (e->tag) {
  case CONSTANT_Float: {
    float f = e->float_value;
    uint32_t bits;
    // Copies the representation, where a conversion would give the numeric value: 1.0f has the
    // bits 3F800000, not 1.
    memcpy(&bits, &f, sizeof bits);
    // plainNaN compares the whole word, so a NaN with its sign bit or any payload bit set fails it
    // and gets its bits spelled out.
    showFloating_jasmin(lc,
                        {"Float", std::isnan(f), std::isinf(f),
                         (bits >> 31) != 0, bits == 0x7FC00000u, bits, 8},
                        formatFloat(f, text));
    break;
  }
  case CONSTANT_Double: {
    double d = e->double_value;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    // The same steps on 64 bits: the sign is bit 63 and a NaN's bits take 16 digits.
    showFloating_jasmin(lc,
                        {"Double", std::isnan(d), std::isinf(d),
                         (bits >> 63) != 0, bits == 0x7FF8000000000000ull, bits,
                         16},
                        formatDouble(d, text));
    break;
  }
  case CONSTANT_Class:
    // The internal name as stored: java/lang/String, or an array's
    // descriptor ([I, [[Ljava/lang/String;).
    showConstantUtf8(lc, cf, e->name_index, 0);
    break;
  default: showConstant(lc, cf, index); break;
  }
}
