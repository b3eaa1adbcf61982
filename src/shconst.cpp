// Renders one constant-pool entry as listing text.
#include "attributes.h"

#include <cmath>
#include <cstring>

// Every index is checked: an index outside the pool, or one naming an entry
// of another kind than the renderer expects, writes nothing.

// Keeps the text written since start (when the buffer has not started
// again meanwhile) as the rendering of (form, index). Texts rendered under
// another option word are dropped first. Without memory nothing is kept.
void rememberRendered(ClassFile *cf, RenderForm form, uint32_t index,
                      const char *start, uint32_t resets) {
  if (resets != out_resets || index >= cf->constant_pool_count ||
      cf->arena == nullptr)
    return;
  if (cf->rendered_options != options) {
    for (RenderedText **&chunks : cf->rendered)
      chunks = nullptr;
    cf->rendered_options = options;
  }
  RenderedText **&chunks = cf->rendered[form];
  if (chunks == nullptr) {
    size_t bytes = sizeof(RenderedText *) *
                   ((cf->constant_pool_count >> RENDER_CHUNK_BITS) + 1);
    chunks = static_cast<RenderedText **>(arenaAlloc(cf, bytes));
    if (chunks == nullptr)
      return;
    memset(static_cast<void *>(chunks), 0, bytes);
  }
  RenderedText *&chunk = chunks[index >> RENDER_CHUNK_BITS];
  if (chunk == nullptr) {
    size_t bytes = sizeof(RenderedText) * RENDER_CHUNK;
    chunk = static_cast<RenderedText *>(arenaAlloc(cf, bytes));
    if (chunk == nullptr)
      return;
    memset(static_cast<void *>(chunk), 0, bytes);
  }
  size_t n = static_cast<size_t>(out_next - start);
  static const char empty[1] = "";
  char *text = n == 0 ? nullptr : static_cast<char *>(arenaAlloc(cf, n));
  if (n != 0 && text == nullptr)
    return;
  if (n != 0)
    memcpy(text, start, n);
  chunk[index & (RENDER_CHUNK - 1)] = {n != 0 ? text : empty,
                                       static_cast<uint32_t>(n)};
}

void showConstantUtf8(ClassFile *cf, uint16_t index, uint16_t sourceForm) {
  showRendered(cf, sourceForm ? RENDER_UTF8_DISPLAY : RENDER_UTF8, index, [&] {
    // The stored length bounds the text like its NUL does: the text stops
    // at its first NUL either way.
    const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Utf8);
    if (e != nullptr && e->bytes != nullptr)
      _showUtf8(reinterpret_cast<const char *>(e->bytes), e->length,
                sourceForm);
  });
}

void showConstantClass(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class);
  if (e == nullptr)
    return;
  const char *name = cp_utf8(cf, e->name_index);
  if (name == nullptr)
    return;
  if (name[0] == '[')
    showDescriptorNoArgs(cf, e->name_index);
  else
    showConstantUtf8(cf, e->name_index, 1);
}

void showConstantNameAndType(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_NameAndType);
  if (e == nullptr)
    return;
  showConstantUtf8(cf, e->name_index, 0);
  const char *descriptor = cp_utf8(cf, e->descriptor_index);
  if (descriptor != nullptr && descriptor[0] == '(') {
    out_char('(');
    showDescriptorArgs(cf, e->descriptor_index);
    out_char(')');
  }
  out_char(':');
  showDescriptorNoArgs(cf, e->descriptor_index);
}

static void showReference(ClassFile *cf, uint16_t index, int tag) {
  const ConstantPoolEntry *e = cp_entry(cf, index, tag);
  if (e == nullptr)
    return;
  showConstantClass(cf, e->class_index);
  out_char('.');
  showConstantNameAndType(cf, e->name_and_type_index);
}

void showConstantFieldref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_Fieldref);
}

void showConstantMethodref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_Methodref);
}

void showConstantInterfaceMethodref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_InterfaceMethodref);
}

void showConstantString(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_String);
  if (e == nullptr)
    return;
  out_char('"');
  showConstantUtf8(cf, e->string_index, 0);
  out_char('"');
}

void showConstantInteger(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Integer))
    out_d(e->int_value);
}

void showConstantFloat(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Float)) {
    char text[FLOAT_TEXT_SIZE];
    out_str(formatFloat(e->float_value, text));
  }
}

void showConstantDouble(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Double)) {
    char text[FLOAT_TEXT_SIZE];
    out_str(formatDouble(e->double_value, text));
  }
}

void showConstantLong(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Long)) {
    out_i64(e->long_value);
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

void showConstantMethodHandle(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_MethodHandle);
  if (e == nullptr)
    return;
  if (e->reference_kind >= 1 && e->reference_kind <= 9)
    out_str(reference_kind_words[e->reference_kind]);
  else
    out_u(e->reference_kind);
  out_char(' ');
  // Only a field or method reference is written; any other entry, nothing.
  uint16_t ref = e->reference_index;
  showReference(cf, ref, CONSTANT_Fieldref);
  showReference(cf, ref, CONSTANT_Methodref);
  showReference(cf, ref, CONSTANT_InterfaceMethodref);
}

void showConstantMethodType(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_MethodType);
  if (e == nullptr)
    return;
  const char *descriptor = cp_utf8(cf, e->descriptor_index);
  if (descriptor == nullptr)
    return;
  if (descriptor[0] == '(') {
    out_char('(');
    showDescriptorArgs(cf, e->descriptor_index);
    out_str("):");
  }
  showDescriptorNoArgs(cf, e->descriptor_index);
}

const AttributeInfo *bootstrapTable(const ClassFile *cf) {
  // Only a file with later kinds has its BootstrapMethods rows read.
  if (!cf->later_kinds)
    return nullptr;
  return findAttributeKind(cf->attributes, cf->attributes_count,
                           ATTR_BOOTSTRAP_METHODS);
}

const BootstrapMethod *bootstrapMethod(const ClassFile *cf, uint16_t index) {
  const AttributeInfo *table = bootstrapTable(cf);
  if (table == nullptr || index >= table->bootstrap_methods_read)
    return nullptr;
  return &table->bootstrap_methods[index];
}

void showBootstrapIndex(ClassFile *cf, uint16_t index) {
  out_u(index);
  if (bootstrapMethod(cf, index) != nullptr)
    return;
  const AttributeInfo *table = bootstrapTable(cf);
  if (table != nullptr && index < table->num_bootstrap_methods)
    out_str(" (cut off)");
  else
    out_str(" (past the table)");
}

// Dynamic and InvokeDynamic: the bootstrap row, ':', the name and type.
static void showDynamic(ClassFile *cf, uint16_t index, int tag) {
  const ConstantPoolEntry *e = cp_entry(cf, index, tag);
  if (e == nullptr)
    return;
  showBootstrapIndex(cf, e->bootstrap_method_attr_index);
  out_char(':');
  showConstantNameAndType(cf, e->name_and_type_index);
}

void showConstantDynamic(ClassFile *cf, uint16_t index) {
  showDynamic(cf, index, CONSTANT_Dynamic);
}

void showConstantInvokeDynamic(ClassFile *cf, uint16_t index) {
  showDynamic(cf, index, CONSTANT_InvokeDynamic);
}

// Module and package names in the display form of class names.
void showConstantModule(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Module))
    showConstantUtf8(cf, e->name_index, 1);
}

void showConstantPackage(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Package))
    showConstantUtf8(cf, e->name_index, 1);
}

void showConstant(ClassFile *cf, uint16_t index) {
  if (cf == nullptr || index >= cf->constant_pool_count)
    return;
  switch (cf->constant_pool[index].tag) {
  case CONSTANT_Utf8: showConstantUtf8(cf, index, 0); break;
  case CONSTANT_Integer: showConstantInteger(cf, index); break;
  case CONSTANT_Float: showConstantFloat(cf, index); break;
  case CONSTANT_Long: showConstantLong(cf, index); break;
  case CONSTANT_Double: showConstantDouble(cf, index); break;
  case CONSTANT_Class: showConstantClass(cf, index); break;
  case CONSTANT_String: showConstantString(cf, index); break;
  case CONSTANT_Fieldref: showConstantFieldref(cf, index); break;
  case CONSTANT_Methodref: showConstantMethodref(cf, index); break;
  case CONSTANT_InterfaceMethodref:
    showConstantInterfaceMethodref(cf, index);
    break;
  case CONSTANT_NameAndType: showConstantNameAndType(cf, index); break;
  case CONSTANT_MethodHandle: showConstantMethodHandle(cf, index); break;
  case CONSTANT_MethodType: showConstantMethodType(cf, index); break;
  case CONSTANT_Dynamic: showConstantDynamic(cf, index); break;
  case CONSTANT_InvokeDynamic: showConstantInvokeDynamic(cf, index); break;
  case CONSTANT_Module: showConstantModule(cf, index); break;
  case CONSTANT_Package: showConstantPackage(cf, index); break;
  default: break;
  }
}

// The assembler's words for NaN and the infinities (+DoubleNaN,
// -FloatInfinity, ...). Its NaN words give one NaN each; a NaN with other
// bits (another sign or payload) is written as a number the assembler
// refuses, naming the bits: refusing beats assembling a different value.
struct FloatingBits {
  const char *kind; // "Float" or "Double"
  bool nan, infinite, negative, plainNaN;
  unsigned long long bits;
  int hexDigits;
};

static void showFloating_jasmin(const FloatingBits &v, const char *text) {
  if (v.nan) {
    out_char('+');
    out_str(v.kind);
    out_str("NaN");
    if (!v.plainNaN) {
      out_str("(0x");
      for (int shift = 4 * (v.hexDigits - 1); shift >= 0; shift -= 4)
        out_char("0123456789ABCDEF"[(v.bits >> shift) & 0xF]);
      out_char(')');
    }
  } else if (v.infinite) {
    out_char(v.negative ? '-' : '+');
    out_str(v.kind);
    out_str("Infinity");
  } else {
    out_str(text);
  }
}

void showConstant_jasmin(ClassFile *cf, uint16_t index) {
  if (cf == nullptr || index >= cf->constant_pool_count)
    return;
  const ConstantPoolEntry *e = &cf->constant_pool[index];
  char text[FLOAT_TEXT_SIZE];
  switch (e->tag) {
  case CONSTANT_Float: {
    float f = e->float_value;
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    showFloating_jasmin({"Float", std::isnan(f), std::isinf(f),
                         (bits >> 31) != 0, bits == 0x7FC00000u, bits, 8},
                        formatFloat(f, text));
    break;
  }
  case CONSTANT_Double: {
    double d = e->double_value;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    showFloating_jasmin({"Double", std::isnan(d), std::isinf(d),
                         (bits >> 63) != 0, bits == 0x7FF8000000000000ull, bits,
                         16},
                        formatDouble(d, text));
    break;
  }
  case CONSTANT_Class:
    // The internal name as stored: java/lang/String, or an array's
    // descriptor ([I, [[Ljava/lang/String;).
    showConstantUtf8(cf, e->name_index, 0);
    break;
  default: showConstant(cf, index); break;
  }
}
