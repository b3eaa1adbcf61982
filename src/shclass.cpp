// Listing selection, the attribute summary, the default class and bytecode
// listings, and the rendering of modifiers, descriptors and constant-pool
// text.
#include "attributes.h"
#include "decode.h"
#include "listing.h"
#include "output.h"
#include "rendered.h"
#include "shasm.h"
#include "shxattr.h"

#include <array>
#include <cstring>

// ---------------------------------------------------------------------------
// Modifiers, descriptors and text.

// Modifier words in the order they are written; 0x0200 and the bits above
// 0x0400 have none.
static constexpr struct {
  uint16_t bit;
  const char *word;
} modifier_words[] = {
    {0x0001, "public "},   {0x0002, "private "},   {0x0004, "protected "},
    {0x0008, "static "},   {0x0010, "final "},     {0x0020, "synchronized "},
    {0x0040, "volatile "}, {0x0080, "transient "}, {0x0100, "native "},
    {0x0400, "abstract "},
};

void showAccessFlags(Listing *lc, uint16_t flags) {
  for (const auto &m : modifier_words)
    if (flags & m.bit)
      out_str(&lc->out, m.word);
}

void showClassModifiers(Listing *lc, uint16_t flags) {
  if (flags & 0x0001)
    out_str(&lc->out, "public ");
  if (flags & 0x0010)
    out_str(&lc->out, "final ");
  if (flags & 0x0400)
    out_str(&lc->out, "abstract ");
}

// Printable bytes that are written as they stand ('/' is one only when the
// display form is off). No control byte reaches the listing as it stands.
static constexpr bool isPlainByte(unsigned char c) {
  return c >= 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\' &&
         c != '/';
}
static constexpr auto plain_bytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++)
    table[c] = isPlainByte(static_cast<unsigned char>(c));
  return table;
}();
static_assert(plain_bytes['a'] && plain_bytes[' '] && plain_bytes['~'] &&
              !plain_bytes['/'] && !plain_bytes[0] && !plain_bytes[0x1B] &&
              !plain_bytes[0x7F] && !plain_bytes[0x80]);
// The same with '/', for text outside the display form.
static constexpr auto plain_bytes_with_slash = [] {
  std::array<bool, 256> table = plain_bytes;
  table['/'] = true;
  return table;
}();

// Any other control byte (0x01-0x07, 0x0B, 0x0E-0x1F, 0x7F): three octal
// digits, or in the Jasmin listing \uXXXX, which the assembler reads back in
// quoted strings and bare words alike.
static void showControlByte(Listing *lc, unsigned char c) {
  if ((lc->options & OPT_FORMAT) == FORMAT_JASMIN) {
    out_str(&lc->out, "\\u");
    out_hex4(&lc->out, c);
  } else {
    out_char(&lc->out, '\\');
    out_oct3(&lc->out, c);
  }
}

void _showUtf8(Listing *lc, const char *text, uint16_t count,
               uint16_t sourceForm) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  unsigned left = count;
  if (sourceForm) {
    for (int i = 0; packages[i][0] != '\0'; i++) {
      // Every prefix starts with "java/": text that does not can match no
      // later entry either.
      // (Byte by byte, so a shorter text stops at its NUL.)
      if (p[0] != 'j' || p[1] != 'a' || p[2] != 'v' || p[3] != 'a' ||
          p[4] != '/')
        break;
      // The first byte after "java/" tells most entries apart cheaply.
      if (p[5] != static_cast<unsigned char>(packages[i][5]))
        continue;
      size_t n = strlen(packages[i]);
      // strncmp stops at the text's NUL when count runs past it.
      if (n <= left &&
          strncmp(reinterpret_cast<const char *>(p), packages[i], n) == 0) {
        p += n;
        left -= static_cast<unsigned>(n);
      }
    }
  }
  const bool *plain =
      sourceForm ? plain_bytes.data() : plain_bytes_with_slash.data();
  while (left > 0) {
    unsigned char c = *p;
    if (c == '\0') // never past the stored text
      return;
    if (plain[c]) {
      // A run of bytes that need no escape goes out in one write.
      const unsigned char *run = p;
      const unsigned char *end = p + left;
      do
        p++;
      while (p != end && plain[*p]);
      left -= static_cast<unsigned>(p - run);
      out_bytes(&lc->out, reinterpret_cast<const char *>(run),
                static_cast<size_t>(p - run));
      continue;
    }
    if (c < 0x80) {
      p++;
      left--;
      switch (c) {
      case 0x08: out_str(&lc->out, "\\b"); break;
      case 0x09: out_str(&lc->out, "\\t"); break;
      case 0x0A: out_str(&lc->out, "\\n"); break;
      case 0x0C: out_str(&lc->out, "\\f"); break;
      case 0x0D: out_str(&lc->out, "\\r"); break;
      case '"': out_str(&lc->out, "\\\""); break;
      case '\'': out_str(&lc->out, "\\'"); break;
      case '\\': out_str(&lc->out, "\\\\"); break;
      case '/': out_char(&lc->out, '.'); break; // in display form
      default: showControlByte(lc, c); break;
      }
      continue;
    }
    // A 2- or 3-byte form whose continuation bytes the text's end cuts off
    // writes nothing, like a stray byte.
    int size = (c >= 0xC0 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : 1;
    for (int k = 1; k < size; k++)
      if (p[k] == '\0') {
        size = 1;
        c = 0x80;
        break;
      }
    if (size == 2) {
      unsigned v = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      // The assembler reads \u00E9 as a character wherever it stands, but
      // keeps an octal escape in a name literally.
      if (v <= 0x7F ||
          (v <= 0xFF && (lc->options & OPT_FORMAT) != FORMAT_JASMIN)) {
        out_char(&lc->out, '\\');
        out_oct3(&lc->out, v);
      } else {
        out_str(&lc->out, "\\u");
        out_hex4(&lc->out, v);
      }
    } else if (size == 3) {
      unsigned v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      out_str(&lc->out, "\\u");
      out_hex4(&lc->out, v);
    }
    // Continuation bytes count against the byte count like any other.
    p += size;
    left = static_cast<unsigned>(size) >= left
               ? 0
               : left - static_cast<unsigned>(size);
  }
}

void showUtf8(Listing *lc, const char *text, uint16_t sourceForm) {
  size_t n = strlen(text);
  _showUtf8(lc, text, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n),
            sourceForm);
}

const char *showFieldType(Listing *lc, const char *pos) {
  switch (*pos) {
  case 'B': out_str(&lc->out, "byte"); break;
  case 'C': out_str(&lc->out, "char"); break;
  case 'D': out_str(&lc->out, "double"); break;
  case 'F': out_str(&lc->out, "float"); break;
  case 'I': out_str(&lc->out, "int"); break;
  case 'J': out_str(&lc->out, "long"); break;
  case 'S': out_str(&lc->out, "short"); break;
  case 'Z': out_str(&lc->out, "boolean"); break;
  case 'L': {
    // An unterminated class type writes what is there, up to the text's end.
    const char *end = strchrnul(pos + 1, ';');
    size_t n = static_cast<size_t>(end - (pos + 1));
    _showUtf8(lc, pos + 1, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n), 1);
    return end; // the ';', or the NUL of an unterminated type
  }
  default: break;
  }
  return pos;
}

static bool isTypeLetter(char c) {
  return c != '\0' && strchr("BCDFIJLSZ", c) != nullptr;
}

static void renderDescriptorNoArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  const char *text = cp_utf8(cf, index);
  if (text == nullptr)
    return;
  const char *p = text;
  if (*p == '(') {
    while (*p != ')' && *p != '\0')
      p++;
    if (*p == ')')
      p++;
  }
  int dims = 0;
  while (*p == '[') {
    dims++;
    p++;
  }
  if (isTypeLetter(*p)) {
    showFieldType(lc, p);
    for (int i = 0; i < dims; i++)
      out_str(&lc->out, "[]");
  } else if (*p == 'V') {
    out_str(&lc->out, "void");
  } else {
    showUtf8(lc, text, 0);
  }
}

void showDescriptorNoArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  showRendered(lc, cf, RENDER_DESCRIPTOR_TYPE, index,
               [&] { renderDescriptorNoArgs(lc, cf, index); });
}

static void renderDescriptorArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  const char *p = cp_utf8(cf, index);
  if (p == nullptr || *p == '\0')
    return;
  p++; // the '('
  bool first = true;
  while (*p != ')' && *p != '\0') {
    if (!first)
      out_char(&lc->out, ',');
    first = false;
    int dims = 0;
    while (*p == '[') {
      dims++;
      p++;
    }
    p = showFieldType(lc, p);
    for (int i = 0; i < dims; i++)
      out_str(&lc->out, "[]");
    if (*p == '\0')
      break;
    p++;
  }
}

void showDescriptorArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  showRendered(lc, cf, RENDER_DESCRIPTOR_ARGS, index,
               [&] { renderDescriptorArgs(lc, cf, index); });
}

// ---------------------------------------------------------------------------
// Listing selection and the attribute summary.

int showClassFile(Listing *lc, ClassFile *cf) {
  lc->status = ERR_NONE;
  if ((lc->options & OPT_FORMAT) == FORMAT_ASM)
    lc->status = showClassFile_asm(lc, cf);
  else if ((lc->options & OPT_FORMAT) == FORMAT_JASMIN)
    lc->status = showClassFile_jasmin(lc, cf);
  else if (lc->options & OPT_ATTRIBUTES)
    showClassFile_attributes(lc, cf);
  else
    showClassFile_default(lc, cf);
  return lc->status;
}

static const char *attributeName(const ClassFile *cf, const AttributeInfo *a) {
  const char *name = cp_utf8(cf, a->attribute_name_index);
  return name != nullptr ? name : "";
}

// A name of the summary: printable bytes as stored, every other byte (or
// 2- or 3-byte form) with the listing's escapes.
static void showSummaryName(Listing *lc, const char *name) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
  while (*p != '\0') {
    const unsigned char *run = p;
    while (*p >= 0x20 && *p < 0x7F)
      p++;
    out_bytes(&lc->out, reinterpret_cast<const char *>(run),
              static_cast<size_t>(p - run));
    if (*p == '\0')
      return;
    unsigned size = (*p >= 0xC0 && *p <= 0xDF)   ? 2
                    : (*p >= 0xE0 && *p <= 0xEF) ? 3
                                                 : 1;
    unsigned n = 1;
    while (n < size && p[n] != '\0')
      n++;
    _showUtf8(lc, reinterpret_cast<const char *>(p), static_cast<uint16_t>(n),
              0);
    p += n;
  }
}

void showClassFile_attributes(Listing *lc, ClassFile *cf) {
  print_info(lc, stdout);
  out_str(&lc->out, "\nClassFile attributes:\n---------------------\n");
  for (uint16_t i = 0; i < cf->attributes_count; i++) {
    showSummaryName(lc, attributeName(cf, cf->attributes[i]));
    out_str(&lc->out, "    length = ");
    out_u(&lc->out, cf->attributes[i]->attribute_length);
    out_char(&lc->out, '\n');
  }
  out_str(&lc->out, "\nMethod attributes:\n------------------\n");
  for (uint16_t m = 0; m < cf->methods_count; m++) {
    const MethodInfo *method = &cf->methods[m];
    const char *name = cp_utf8(cf, method->name_index);
    out_str(&lc->out, "Method ");
    showSummaryName(lc, name != nullptr ? name : "");
    out_str(&lc->out, ":\n");
    for (uint16_t i = 0; i < method->attributes_count; i++) {
      out_str(&lc->out, "    ");
      showSummaryName(lc, attributeName(cf, method->attributes[i]));
      out_str(&lc->out, "    length = ");
      out_u(&lc->out, method->attributes[i]->attribute_length);
      out_char(&lc->out, '\n');
    }
  }
}

// ---------------------------------------------------------------------------
// The default class listing.

void showInterfaces(Listing *lc, ClassFile *cf) {
  showConstantClass(lc, cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    out_str(&lc->out, ",\n               ");
    showConstant(lc, cf, cf->interfaces[i]);
  }
}

// Return type, name and argument list of a method.
static void showSignature(Listing *lc, ClassFile *cf, const MethodInfo *m) {
  showAccessFlags(lc, m->access_flags);
  showDescriptorNoArgs(lc, cf, m->descriptor_index);
  out_char(&lc->out, ' ');
  showConstantUtf8(lc, cf, m->name_index, 0);
  out_char(&lc->out, '(');
  showDescriptorArgs(lc, cf, m->descriptor_index);
  out_char(&lc->out, ')');
}

void showFields(Listing *lc, ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    out_str(&lc->out,
            i == 0 || (lc->options & OPT_EXTENDED) ? "    " : "\n    ");
    showAccessFlags(lc, f->access_flags);
    showDescriptorNoArgs(lc, cf, f->descriptor_index);
    out_char(&lc->out, ' ');
    showConstantUtf8(lc, cf, f->name_index, 0);
    AttributeInfo *value = findAttributeKind(f->attributes, f->attributes_count,
                                             ATTR_CONSTANT_VALUE);
    if (value != nullptr) {
      out_str(&lc->out, " = ");
      showAttributeConstantValue(lc, cf, value);
    }
    out_char(&lc->out, ';');
    if (lc->options & OPT_EXTENDED) {
      // Under -x every field line is ended, its attributes below it.
      out_char(&lc->out, '\n');
      showExtendedAttributes(lc, cf, f->attributes, f->attributes_count,
                             PLACE_FIELD, "        ");
    }
  }
  if (!(lc->options & OPT_EXTENDED) || cf->fields_count == 0)
    out_char(&lc->out, '\n');
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    out_str(&lc->out, "\n    ");
    showSignature(lc, cf, &cf->methods[i]);
    out_char(&lc->out, ';');
  }
}

void showMethods(Listing *lc, ClassFile *cf) {
  bool closed = false;
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (lc->options & OPT_VERBOSE)
      diag_char(&lc->out, '.');
    out_str(&lc->out, i == 0   ? "Method "
                      : closed ? "\nMethod "
                               : "\n\nMethod ");
    closed = false;
    showSignature(lc, cf, m);
    out_char(&lc->out, '\n');
    AttributeInfo *exceptions =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_EXCEPTIONS);
    if (exceptions != nullptr && exceptions->number_of_exceptions != 0) {
      showAttributeExceptions(lc, cf, exceptions);
      out_char(&lc->out, '\n');
    }
    if (lc->options & OPT_EXTENDED)
      showExtendedAttributes(lc, cf, m->attributes, m->attributes_count,
                             PLACE_METHOD, "");
    AttributeInfo *code =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_CODE);
    if (code != nullptr) {
      showAttributeCode(lc, cf, code);
      if ((lc->options & OPT_EXTENDED) &&
          hasExtendedAttributes(cf, code->attributes, code->attributes_count,
                                PLACE_CODE)) {
        out_char(&lc->out, '\n');
        showExtendedAttributes(lc, cf, code->attributes, code->attributes_count,
                               PLACE_CODE, "");
        closed = true;
      }
    }
  }
  lc->methods_closed = closed;
}

// The table that every invokedynamic and Dynamic constant names by row:
// each row's method handle, then its static arguments one per line.
void showBootstrapMethods(Listing *lc, ClassFile *cf,
                          const AttributeInfo *table) {
  out_str(&lc->out, "Bootstrap methods:");
  for (uint16_t i = 0; i < table->bootstrap_methods_read; i++) {
    const BootstrapMethod *row = &table->bootstrap_methods[i];
    out_str(&lc->out, "\n ");
    out_u5(&lc->out, i);
    out_str(&lc->out, " #");
    out_u(&lc->out, row->bootstrap_method_ref);
    out_char(&lc->out, ' ');
    showOpConstant(lc, cf, row->bootstrap_method_ref);
    for (uint16_t k = 0; k < row->num_bootstrap_arguments; k++) {
      out_str(&lc->out, "\n         #");
      out_u(&lc->out, row->bootstrap_arguments[k]);
      out_char(&lc->out, ' ');
      showOpConstant(lc, cf, row->bootstrap_arguments[k]);
    }
  }
  if (table->bootstrap_methods_cut) {
    if (table->bootstrap_methods_read < table->num_bootstrap_methods) {
      out_str(&lc->out, "\n ");
      out_u5(&lc->out, table->bootstrap_methods_read);
      out_str(&lc->out, " to ");
      out_u(&lc->out, table->num_bootstrap_methods - 1u);
      out_str(&lc->out, ": cut off by the attribute's length");
    } else {
      out_str(&lc->out,
              "\n  the row count is cut off by the attribute's length");
    }
  }
}

void showClassFile_default(Listing *lc, ClassFile *cf) {
  print_info(lc, stdout);
  out_char(&lc->out, '\n');
  AttributeInfo *source =
      findAttributeKind(cf->attributes, cf->attributes_count, ATTR_SOURCE_FILE);
  if (source != nullptr) {
    out_str(&lc->out, "Compiled from ");
    showAttributeSourceFile(lc, cf, source);
  }
  out_str(&lc->out, "\n\nMajor version: ");
  out_d(&lc->out, cf->major_version);
  out_str(&lc->out, "\nMinor version: ");
  out_d(&lc->out, cf->minor_version);
  out_str(&lc->out, "\n\n");
  if (lc->options & OPT_EXTENDED) {
    showConstantPool(lc, cf, "");
    out_char(&lc->out, '\n');
  }
  uint16_t flags = cf->access_flags;
  showClassModifiers(lc, flags);
  out_str(&lc->out, (flags & 0x0200) ? "interface " : "class ");
  showConstant(lc, cf, cf->this_class);
  out_str(&lc->out, " extends ");
  if (cf->super_class != 0)
    showConstant(lc, cf, cf->super_class);
  else
    out_str(&lc->out, "java.lang.Object");
  if (cf->interfaces_count != 0) {
    out_str(&lc->out, "\n    implements ");
    showInterfaces(lc, cf);
  }
  if (lc->options & OPT_EXTENDED) {
    out_str(&lc->out, (flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n" : "\n");
    showExtendedAttributes(lc, cf, cf->attributes, cf->attributes_count,
                           PLACE_CLASS, "");
    out_char(&lc->out, '{');
  } else {
    out_str(&lc->out,
            (flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n{" : "\n{");
  }
  if (cf->fields_count != 0) {
    out_char(&lc->out, '\n');
    showFields(lc, cf);
    out_char(&lc->out, '\n');
  }
  if (!(lc->options & OPT_FIELDS_ONLY) && cf->methods_count != 0) {
    out_char(&lc->out, '\n');
    lc->methods_closed = false;
    showMethods(lc, cf);
    if (!lc->methods_closed)
      out_char(&lc->out, '\n');
  }
  if (!(lc->options & OPT_FIELDS_ONLY)) {
    if (const AttributeInfo *table = bootstrapTable(cf)) {
      out_char(&lc->out, '\n');
      showBootstrapMethods(lc, cf, table);
      out_char(&lc->out, '\n');
    }
  }
  out_str(&lc->out, "}\n");
}

// ---------------------------------------------------------------------------
// The default bytecode listing.

void showOpConstant(Listing *lc, ClassFile *cf, uint16_t index) {
  static const char *const words[21] = {
      nullptr,        "\"",       nullptr,          "Int ",
      "Float ",       "Long ",    "Double ",        "Class ",
      "String ",      "Field ",   "Method ",        "InterfaceMethod ",
      "NameAndType ", nullptr,    nullptr,          "MethodHandle ",
      "MethodType ",  "Dynamic ", "InvokeDynamic ", "Module ",
      "Package "};
  // An index outside the pool names no entry: it shows like an empty slot.
  unsigned tag =
      index < cf->constant_pool_count ? cf->constant_pool[index].tag : 0;
  out_char(&lc->out, '<');
  if (tag < 21 && words[tag] != nullptr)
    out_str(&lc->out, words[tag]);
  else {
    out_str(&lc->out, "Unknown tag: ");
    out_u(&lc->out, tag);
  }
  showConstant(lc, cf, index);
  if (tag == CONSTANT_Utf8)
    out_char(&lc->out, '"');
  out_char(&lc->out, '>');
}

// An operand of the code listing: rendered once per model and index.
static void showOperandConstant(Listing *lc, ClassFile *cf, uint16_t index) {
  showRendered(lc, cf, RENDER_OP_CONSTANT, index,
               [&] { showOpConstant(lc, cf, index); });
}

void showNewarrayType(Listing *lc, uint8_t type) {
  static const char *const types[8] = {" boolean", " char", " float",
                                       " double",  " byte", " short",
                                       " int",     " long"};
  out_str(&lc->out,
          type >= 4 && type <= 11 ? types[type - 4] : " *unknown type*");
}

// One "key: target" line per row of either switch.
static void showSwitchRows(Listing *lc, const Instruction *in) {
  for (uint32_t r = 0; r < in->rows; r++) {
    out_str(&lc->out, "\n          ");
    out_d5(&lc->out, switchKey(in, r));
    out_str(&lc->out, ": ");
    out_u(&lc->out, switchTarget(in, r));
  }
}

void showCode(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  Instruction in;
  uint32_t offset = 0;
  // An instruction cut off by the end of the code, or a switch whose counts
  // give no valid length, ends the body after the last whole instruction.
  while (code->code_length > offset) {
    uint32_t length =
        decodeInstruction(cf, code->code, code->code_length, offset, &in);
    if (length == 0)
      break;
    if (offset != 0)
      out_char(&lc->out, '\n');
    out_u5(&lc->out, offset);
    out_char(&lc->out, ' ');
    if (in.wide) { // the modified instruction gets a line of its own
      out_str(&lc->out, "wide\n");
      out_u5(&lc->out, offset + 1);
      out_char(&lc->out, ' ');
    }
    out_bytes(&lc->out, in.name, in.name_length);
    switch (in.kind) {
    case KIND_NONE:
    case KIND_WIDE: // never decoded: a wide form has the kind it modifies
    case KIND_COUNT: break;
    case KIND_S1:
    case KIND_S2:
      out_char(&lc->out, ' ');
      out_d(&lc->out, in.value);
      break;
    case KIND_CP1:
    case KIND_CP2:
    case KIND_CLASS:
    case KIND_FIELD:
    case KIND_METHOD:
    case KIND_INVOKEDYNAMIC:
      out_str(&lc->out, " #");
      out_u(&lc->out, in.index);
      out_char(&lc->out, ' ');
      showOperandConstant(lc, cf, in.index);
      if (in.kind == KIND_INVOKEDYNAMIC && in.filler != 0) {
        out_str(&lc->out, " reserved val: \\x");
        out_hex2(&lc->out, in.filler >> 8);
        out_str(&lc->out, "\\x");
        out_hex2(&lc->out, in.filler & 0xFF);
      }
      break;
    case KIND_LOCAL:
      out_str(&lc->out, " local");
      out_u(&lc->out, in.local);
      break;
    case KIND_IINC:
      out_str(&lc->out, " local");
      out_u(&lc->out, in.local);
      out_str(&lc->out, " by ");
      out_d(&lc->out, in.value);
      break;
    case KIND_RET:
      out_str(&lc->out, " with local");
      out_u(&lc->out, in.local);
      break;
    case KIND_BRANCH2:
    case KIND_BRANCH4:
      out_char(&lc->out, ' ');
      out_u(&lc->out, in.target);
      break;
    case KIND_INVOKEINTERFACE:
      out_str(&lc->out, " (");
      out_u(&lc->out, in.count);
      out_str(&lc->out, in.count == 1 ? " arg) #" : " args) #");
      out_u(&lc->out, in.index);
      out_char(&lc->out, ' ');
      showOperandConstant(lc, cf, in.index);
      out_str(&lc->out, " reserved val: \\x");
      out_hex2(&lc->out, in.filler);
      break;
    case KIND_NEWARRAY: showNewarrayType(lc, in.atype); break;
    case KIND_MULTIANEWARRAY:
      out_str(&lc->out, " #");
      out_u(&lc->out, in.index);
      out_str(&lc->out, " dim ");
      out_u(&lc->out, in.count);
      out_char(&lc->out, ' ');
      showOperandConstant(lc, cf, in.index);
      break;
    case KIND_TABLESWITCH:
      out_char(&lc->out, ' ');
      out_d(&lc->out, in.low);
      out_str(&lc->out, " to ");
      out_d(&lc->out, in.high);
      out_str(&lc->out, ": default=");
      out_u(&lc->out, in.target);
      showSwitchRows(lc, &in);
      break;
    case KIND_LOOKUPSWITCH:
      out_char(&lc->out, ' ');
      out_d(&lc->out, static_cast<int32_t>(in.rows));
      out_str(&lc->out, " items: default=");
      out_u(&lc->out, in.target);
      showSwitchRows(lc, &in);
      break;
    }
    offset += length;
  }
}
