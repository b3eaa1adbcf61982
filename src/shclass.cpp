// Listing selection, the attribute summary, the default class and bytecode
// listings, and the rendering of modifiers, descriptors and constant-pool
// text.
#include "attributes.h"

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

void showAccessFlags(uint16_t flags) {
  for (const auto &m : modifier_words)
    if (flags & m.bit)
      out_str(m.word);
}

void showClassModifiers(uint16_t flags) {
  if (flags & 0x0001)
    out_str("public ");
  if (flags & 0x0010)
    out_str("final ");
  if (flags & 0x0400)
    out_str("abstract ");
}

// Bytes below 0x80 that are written as they stand ('/' is one only when the
// display form is off).
static constexpr bool isPlainByte(unsigned char c) {
  return c != '\0' && c < 0x80 && c != 0x08 && c != 0x09 && c != 0x0A &&
         c != 0x0C && c != 0x0D && c != '"' && c != '\'' && c != '\\' &&
         c != '/';
}
static constexpr auto plain_bytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++)
    table[c] = isPlainByte(static_cast<unsigned char>(c));
  return table;
}();
static_assert(plain_bytes['a'] && plain_bytes[0x7F] && !plain_bytes['/'] &&
              !plain_bytes[0] && !plain_bytes[0x80]);
// The same with '/', for text outside the display form.
static constexpr auto plain_bytes_with_slash = [] {
  std::array<bool, 256> table = plain_bytes;
  table['/'] = true;
  return table;
}();

void _showUtf8(const char *text, uint16_t count, uint16_t sourceForm) {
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
      out_bytes(reinterpret_cast<const char *>(run),
                static_cast<size_t>(p - run));
      continue;
    }
    if (c < 0x80) {
      p++;
      left--;
      switch (c) {
      case 0x08: out_str("\\b"); break;
      case 0x09: out_str("\\t"); break;
      case 0x0A: out_str("\\n"); break;
      case 0x0C: out_str("\\f"); break;
      case 0x0D: out_str("\\r"); break;
      case '"': out_str("\\\""); break;
      case '\'': out_str("\\'"); break;
      case '\\': out_str("\\\\"); break;
      default: out_char('.'); break; // '/' in display form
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
      if (v <= 0x7F || (v <= 0xFF && (options & OPT_FORMAT) != FORMAT_JASMIN)) {
        out_char('\\');
        out_oct3(v);
      } else {
        out_str("\\u");
        out_hex4(v);
      }
    } else if (size == 3) {
      unsigned v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      out_str("\\u");
      out_hex4(v);
    }
    // Continuation bytes count against the byte count like any other.
    p += size;
    left = static_cast<unsigned>(size) >= left
               ? 0
               : left - static_cast<unsigned>(size);
  }
}

void showUtf8(const char *text, uint16_t sourceForm) {
  size_t n = strlen(text);
  _showUtf8(text, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n), sourceForm);
}

const char *showFieldType(const char *pos) {
  switch (*pos) {
  case 'B': out_str("byte"); break;
  case 'C': out_str("char"); break;
  case 'D': out_str("double"); break;
  case 'F': out_str("float"); break;
  case 'I': out_str("int"); break;
  case 'J': out_str("long"); break;
  case 'S': out_str("short"); break;
  case 'Z': out_str("boolean"); break;
  case 'L': {
    // An unterminated class type writes what is there, up to the text's end.
    const char *end = strchrnul(pos + 1, ';');
    size_t n = static_cast<size_t>(end - (pos + 1));
    _showUtf8(pos + 1, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n), 1);
    return end; // the ';', or the NUL of an unterminated type
  }
  default: break;
  }
  return pos;
}

static bool isTypeLetter(char c) {
  return c != '\0' && strchr("BCDFIJLSZ", c) != nullptr;
}

static void renderDescriptorNoArgs(ClassFile *cf, uint16_t index) {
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
    showFieldType(p);
    for (int i = 0; i < dims; i++)
      out_str("[]");
  } else if (*p == 'V') {
    out_str("void");
  } else {
    showUtf8(text, 0);
  }
}

void showDescriptorNoArgs(ClassFile *cf, uint16_t index) {
  showRendered(cf, RENDER_DESCRIPTOR_TYPE, index,
               [&] { renderDescriptorNoArgs(cf, index); });
}

static void renderDescriptorArgs(ClassFile *cf, uint16_t index) {
  const char *p = cp_utf8(cf, index);
  if (p == nullptr || *p == '\0')
    return;
  p++; // the '('
  bool first = true;
  while (*p != ')' && *p != '\0') {
    if (!first)
      out_char(',');
    first = false;
    int dims = 0;
    while (*p == '[') {
      dims++;
      p++;
    }
    p = showFieldType(p);
    for (int i = 0; i < dims; i++)
      out_str("[]");
    if (*p == '\0')
      break;
    p++;
  }
}

void showDescriptorArgs(ClassFile *cf, uint16_t index) {
  showRendered(cf, RENDER_DESCRIPTOR_ARGS, index,
               [&] { renderDescriptorArgs(cf, index); });
}

// ---------------------------------------------------------------------------
// Listing selection and the attribute summary.

int showClassFile(ClassFile *cf) {
  status = ERR_NONE;
  if (options & FORMAT_JASMIN)
    status = showClassFile_jasmin(cf);
  else if (options & OPT_ATTRIBUTES)
    showClassFile_attributes(cf);
  else
    showClassFile_default(cf);
  return status;
}

static const char *attributeName(const ClassFile *cf, const AttributeInfo *a) {
  const char *name = cp_utf8(cf, a->attribute_name_index);
  return name != nullptr ? name : "";
}

void showClassFile_attributes(ClassFile *cf) {
  print_info(stdout);
  out_str("\nClassFile attributes:\n---------------------\n");
  for (uint16_t i = 0; i < cf->attributes_count; i++) {
    out_str(attributeName(cf, cf->attributes[i]));
    out_str("    length = ");
    out_u(cf->attributes[i]->attribute_length);
    out_char('\n');
  }
  out_str("\nMethod attributes:\n------------------\n");
  for (uint16_t m = 0; m < cf->methods_count; m++) {
    const MethodInfo *method = &cf->methods[m];
    const char *name = cp_utf8(cf, method->name_index);
    out_str("Method ");
    out_str(name != nullptr ? name : "");
    out_str(":\n");
    for (uint16_t i = 0; i < method->attributes_count; i++) {
      out_str("    ");
      out_str(attributeName(cf, method->attributes[i]));
      out_str("    length = ");
      out_u(method->attributes[i]->attribute_length);
      out_char('\n');
    }
  }
}

// ---------------------------------------------------------------------------
// The default class listing.

void showInterfaces(ClassFile *cf) {
  showConstantClass(cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    out_str(",\n               ");
    showConstant(cf, cf->interfaces[i]);
  }
}

// Return type, name and argument list of a method.
static void showSignature(ClassFile *cf, const MethodInfo *m) {
  showAccessFlags(m->access_flags);
  showDescriptorNoArgs(cf, m->descriptor_index);
  out_char(' ');
  showConstantUtf8(cf, m->name_index, 0);
  out_char('(');
  showDescriptorArgs(cf, m->descriptor_index);
  out_char(')');
}

void showFields(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    out_str(i == 0 || (options & OPT_EXTENDED) ? "    " : "\n    ");
    showAccessFlags(f->access_flags);
    showDescriptorNoArgs(cf, f->descriptor_index);
    out_char(' ');
    showConstantUtf8(cf, f->name_index, 0);
    AttributeInfo *value = findAttributeKind(f->attributes, f->attributes_count,
                                             ATTR_CONSTANT_VALUE);
    if (value != nullptr) {
      out_str(" = ");
      showAttributeConstantValue(cf, value);
    }
    out_char(';');
    if (options & OPT_EXTENDED) {
      // Under -x every field line is ended, its attributes below it.
      out_char('\n');
      showExtendedAttributes(cf, f->attributes, f->attributes_count,
                             PLACE_FIELD, "        ");
    }
  }
  if (!(options & OPT_EXTENDED) || cf->fields_count == 0)
    out_char('\n');
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    out_str("\n    ");
    showSignature(cf, &cf->methods[i]);
    out_char(';');
  }
}

// Under -x: the last method's text ended with its line (the attributes
// of its Code attribute came last).
static bool methods_closed;

void showMethods(ClassFile *cf) {
  bool closed = false;
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (options & OPT_VERBOSE)
      diag_char('.');
    out_str(i == 0 ? "Method " : closed ? "\nMethod " : "\n\nMethod ");
    closed = false;
    showSignature(cf, m);
    out_char('\n');
    AttributeInfo *exceptions =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_EXCEPTIONS);
    if (exceptions != nullptr && exceptions->number_of_exceptions != 0) {
      showAttributeExceptions(cf, exceptions);
      out_char('\n');
    }
    if (options & OPT_EXTENDED)
      showExtendedAttributes(cf, m->attributes, m->attributes_count,
                             PLACE_METHOD, "");
    AttributeInfo *code =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_CODE);
    if (code != nullptr) {
      showAttributeCode(cf, code);
      if ((options & OPT_EXTENDED) &&
          hasExtendedAttributes(cf, code->attributes, code->attributes_count,
                                PLACE_CODE)) {
        out_char('\n');
        showExtendedAttributes(cf, code->attributes, code->attributes_count,
                               PLACE_CODE, "");
        closed = true;
      }
    }
  }
  methods_closed = closed;
}

// The table that every invokedynamic and Dynamic constant names by row:
// each row's method handle, then its static arguments one per line.
void showBootstrapMethods(ClassFile *cf, const AttributeInfo *table) {
  out_str("Bootstrap methods:");
  for (uint16_t i = 0; i < table->bootstrap_methods_read; i++) {
    const BootstrapMethod *row = &table->bootstrap_methods[i];
    out_str("\n ");
    out_u5(i);
    out_str(" #");
    out_u(row->bootstrap_method_ref);
    out_char(' ');
    showOpConstant(cf, row->bootstrap_method_ref);
    for (uint16_t k = 0; k < row->num_bootstrap_arguments; k++) {
      out_str("\n         #");
      out_u(row->bootstrap_arguments[k]);
      out_char(' ');
      showOpConstant(cf, row->bootstrap_arguments[k]);
    }
  }
  if (table->bootstrap_methods_cut) {
    if (table->bootstrap_methods_read < table->num_bootstrap_methods) {
      out_str("\n ");
      out_u5(table->bootstrap_methods_read);
      out_str(" to ");
      out_u(table->num_bootstrap_methods - 1u);
      out_str(": cut off by the attribute's length");
    } else {
      out_str("\n  the row count is cut off by the attribute's length");
    }
  }
}

void showClassFile_default(ClassFile *cf) {
  print_info(stdout);
  out_char('\n');
  AttributeInfo *source =
      findAttributeKind(cf->attributes, cf->attributes_count, ATTR_SOURCE_FILE);
  if (source != nullptr) {
    out_str("Compiled from ");
    showAttributeSourceFile(cf, source);
  }
  out_str("\n\nMajor version: ");
  out_d(cf->major_version);
  out_str("\nMinor version: ");
  out_d(cf->minor_version);
  out_str("\n\n");
  if (options & OPT_EXTENDED) {
    showConstantPool(cf, "");
    out_char('\n');
  }
  uint16_t flags = cf->access_flags;
  showClassModifiers(flags);
  out_str((flags & 0x0200) ? "interface " : "class ");
  showConstant(cf, cf->this_class);
  out_str(" extends ");
  if (cf->super_class != 0)
    showConstant(cf, cf->super_class);
  else
    out_str("java.lang.Object");
  if (cf->interfaces_count != 0) {
    out_str("\n    implements ");
    showInterfaces(cf);
  }
  if (options & OPT_EXTENDED) {
    out_str((flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n" : "\n");
    showExtendedAttributes(cf, cf->attributes, cf->attributes_count,
                           PLACE_CLASS, "");
    out_char('{');
  } else {
    out_str((flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n{" : "\n{");
  }
  if (cf->fields_count != 0) {
    out_char('\n');
    showFields(cf);
    out_char('\n');
  }
  if (!(options & OPT_FIELDS_ONLY) && cf->methods_count != 0) {
    out_char('\n');
    methods_closed = false;
    showMethods(cf);
    if (!methods_closed)
      out_char('\n');
  }
  if (!(options & OPT_FIELDS_ONLY)) {
    if (const AttributeInfo *table = bootstrapTable(cf)) {
      out_char('\n');
      showBootstrapMethods(cf, table);
      out_char('\n');
    }
  }
  out_str("}\n");
}

// ---------------------------------------------------------------------------
// The default bytecode listing.

void showOpConstant(ClassFile *cf, uint16_t index) {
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
  out_char('<');
  if (tag < 21 && words[tag] != nullptr)
    out_str(words[tag]);
  else {
    out_str("Unknown tag: ");
    out_u(tag);
  }
  showConstant(cf, index);
  if (tag == CONSTANT_Utf8)
    out_char('"');
  out_char('>');
}

// An operand of the code listing: rendered once per model and index.
static void showOperandConstant(ClassFile *cf, uint16_t index) {
  showRendered(cf, RENDER_OP_CONSTANT, index,
               [&] { showOpConstant(cf, index); });
}

void showNewarrayType(uint8_t type) {
  static const char *const types[8] = {" boolean", " char", " float",
                                       " double",  " byte", " short",
                                       " int",     " long"};
  out_str(type >= 4 && type <= 11 ? types[type - 4] : " *unknown type*");
}

// One "key: target" line per row of either switch.
static void showSwitchRows(const Instruction *in) {
  for (uint32_t r = 0; r < in->rows; r++) {
    out_str("\n          ");
    out_d5(switchKey(in, r));
    out_str(": ");
    out_u(switchTarget(in, r));
  }
}

void showCode(ClassFile *cf, AttributeInfo *code) {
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
      out_char('\n');
    out_u5(offset);
    out_char(' ');
    if (in.wide) { // the modified instruction gets a line of its own
      out_str("wide\n");
      out_u5(offset + 1);
      out_char(' ');
    }
    out_bytes(in.name, in.name_length);
    switch (in.kind) {
    case KIND_NONE:
    case KIND_WIDE: // never decoded: a wide form has the kind it modifies
    case KIND_COUNT: break;
    case KIND_S1:
    case KIND_S2:
      out_char(' ');
      out_d(in.value);
      break;
    case KIND_CP1:
    case KIND_CP2:
    case KIND_CLASS:
    case KIND_FIELD:
    case KIND_METHOD:
    case KIND_INVOKEDYNAMIC:
      out_str(" #");
      out_u(in.index);
      out_char(' ');
      showOperandConstant(cf, in.index);
      if (in.kind == KIND_INVOKEDYNAMIC && in.filler != 0) {
        out_str(" reserved val: \\x");
        out_hex2(in.filler >> 8);
        out_str("\\x");
        out_hex2(in.filler & 0xFF);
      }
      break;
    case KIND_LOCAL:
      out_str(" local");
      out_u(in.local);
      break;
    case KIND_IINC:
      out_str(" local");
      out_u(in.local);
      out_str(" by ");
      out_d(in.value);
      break;
    case KIND_RET:
      out_str(" with local");
      out_u(in.local);
      break;
    case KIND_BRANCH2:
    case KIND_BRANCH4:
      out_char(' ');
      out_u(in.target);
      break;
    case KIND_INVOKEINTERFACE:
      out_str(" (");
      out_u(in.count);
      out_str(in.count == 1 ? " arg) #" : " args) #");
      out_u(in.index);
      out_char(' ');
      showOperandConstant(cf, in.index);
      out_str(" reserved val: \\x");
      out_hex2(in.filler);
      break;
    case KIND_NEWARRAY: showNewarrayType(in.atype); break;
    case KIND_MULTIANEWARRAY:
      out_str(" #");
      out_u(in.index);
      out_str(" dim ");
      out_u(in.count);
      out_char(' ');
      showOperandConstant(cf, in.index);
      break;
    case KIND_TABLESWITCH:
      out_char(' ');
      out_d(in.low);
      out_str(" to ");
      out_d(in.high);
      out_str(": default=");
      out_u(in.target);
      showSwitchRows(&in);
      break;
    case KIND_LOOKUPSWITCH:
      out_char(' ');
      out_d(static_cast<int32_t>(in.rows));
      out_str(" items: default=");
      out_u(in.target);
      showSwitchRows(&in);
      break;
    }
    offset += length;
  }
}
