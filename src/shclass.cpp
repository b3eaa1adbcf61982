// Listing selection, the attribute summary, the default class and bytecode
// listings, instruction sizes, and the rendering of modifiers, descriptors
// and constant-pool text.
#include "vorpex.h"

#include <array>
#include <cstring>

// ---------------------------------------------------------------------------
// Instruction sizes and code operands.

int getPadding(int offset) { return 3 - (offset & 3); }

uint16_t u1tou2(const uint8_t *pos) {
  return static_cast<uint16_t>((pos[0] << 8) | pos[1]);
}

int u1tos2(const uint8_t *pos) { return static_cast<int16_t>(u1tou2(pos)); }

int32_t u1tos4(const uint8_t *pos) {
  return static_cast<int32_t>((uint32_t{pos[0]} << 24) |
                              (uint32_t{pos[1]} << 16) |
                              (uint32_t{pos[2]} << 8) | pos[3]);
}

// Size of the instruction after a wide prefix, given the modified opcode.
static int wideLength(uint8_t modified) {
  if (modified == 0x84) // iinc: index and constant, both 16 bits
    return 6;
  if ((modified >= 0x15 && modified <= 0x19) || // iload .. aload
      (modified >= 0x36 && modified <= 0x3A) || // istore .. astore
      modified == 0xA9)                         // ret
    return 4;
  return 2;
}

int nextOpcode(const uint8_t *pos, int offset) {
  uint8_t op = pos[0];
  if (opcode_length[op] <= 0)
    return 1;
  int pad = getPadding(offset);
  switch (op) {
  case 0xAA: { // tableswitch
    int32_t low = u1tos4(pos + 1 + pad + 4);
    int32_t high = u1tos4(pos + 1 + pad + 8);
    return static_cast<int>(1 + pad + 16 + 4 * (int64_t{high} - low));
  }
  case 0xAB: // lookupswitch
    return static_cast<int>(1 + pad + 8 +
                            8 * int64_t{u1tos4(pos + 1 + pad + 4)});
  case 0xC4: // wide
    return wideLength(pos[1]);
  default: return opcode_length[op];
  }
}

uint32_t instructionLength(const uint8_t *code, uint32_t code_length,
                           uint32_t offset) {
  if (offset >= code_length)
    return 0;
  const uint8_t *pos = code + offset;
  uint64_t remaining = code_length - offset;
  uint8_t op = pos[0];
  int64_t length;
  if (op == 0xAA || op == 0xAB) {
    int pad = getPadding(static_cast<int>(offset & 3));
    uint64_t head = 1u + static_cast<unsigned>(pad) + (op == 0xAA ? 12 : 8);
    if (head > remaining)
      return 0;
    int64_t entries;
    if (op == 0xAA) // one 4-byte offset per key from low to high
      entries =
          (int64_t{u1tos4(pos + 1 + pad + 8)} - u1tos4(pos + 1 + pad + 4) + 1) *
          4;
    else // one 8-byte (match, offset) pair per count
      entries = int64_t{u1tos4(pos + 1 + pad + 4)} * 8;
    if (entries < 0)
      return 0;
    length = static_cast<int64_t>(head) + entries;
  } else if (op == 0xC4) {
    if (remaining < 2)
      return 0;
    length = wideLength(pos[1]);
  } else {
    length = opcode_length[op] <= 0 ? 1 : opcode_length[op];
  }
  return static_cast<uint64_t>(length) <= remaining
             ? static_cast<uint32_t>(length)
             : 0;
}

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
  while (left > 0) {
    unsigned char c = *p;
    if (c == '\0') // never past the stored text
      return;
    if (plain_bytes[c] || (c == '/' && !sourceForm)) {
      // A run of bytes that need no escape goes out in one write.
      const unsigned char *run = p;
      do {
        p++;
        left--;
      } while (left > 0 && (plain_bytes[*p] || (*p == '/' && !sourceForm)));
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
      if (v <= 0xFF) {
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

void showDescriptorNoArgs(ClassFile *cf, uint16_t index) {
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

void showDescriptorArgs(ClassFile *cf, uint16_t index) {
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
    out_str(i == 0 ? "    " : "\n    ");
    showAccessFlags(f->access_flags);
    showDescriptorNoArgs(cf, f->descriptor_index);
    out_char(' ');
    showConstantUtf8(cf, f->name_index, 0);
    AttributeInfo *value =
        findAttribute(cf, f->attributes, f->attributes_count, "ConstantValue");
    if (value != nullptr) {
      out_str(" = ");
      showAttributeConstantValue(cf, value);
    }
    out_char(';');
  }
  out_char('\n');
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    out_str("\n    ");
    showSignature(cf, &cf->methods[i]);
    out_char(';');
  }
}

void showMethods(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (options & OPT_VERBOSE)
      diag_char('.');
    out_str(i == 0 ? "Method " : "\n\nMethod ");
    showSignature(cf, m);
    out_char('\n');
    AttributeInfo *exceptions =
        findAttribute(cf, m->attributes, m->attributes_count, "Exceptions");
    if (exceptions != nullptr && exceptions->number_of_exceptions != 0) {
      showAttributeExceptions(cf, exceptions);
      out_char('\n');
    }
    AttributeInfo *code =
        findAttribute(cf, m->attributes, m->attributes_count, "Code");
    if (code != nullptr)
      showAttributeCode(cf, code);
  }
}

void showClassFile_default(ClassFile *cf) {
  print_info(stdout);
  out_char('\n');
  AttributeInfo *source =
      findAttribute(cf, cf->attributes, cf->attributes_count, "SourceFile");
  if (source != nullptr) {
    out_str("Compiled from ");
    showAttributeSourceFile(cf, source);
  }
  out_str("\n\nMajor version: ");
  out_d(cf->major_version);
  out_str("\nMinor version: ");
  out_d(cf->minor_version);
  out_str("\n\n");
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
  out_str((flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n{" : "\n{");
  if (cf->fields_count != 0) {
    out_char('\n');
    showFields(cf);
    out_char('\n');
  }
  if (!(options & OPT_FIELDS_ONLY) && cf->methods_count != 0) {
    out_char('\n');
    showMethods(cf);
    out_char('\n');
  }
  out_str("}\n");
}

// ---------------------------------------------------------------------------
// The default bytecode listing.

void showOpConstant(ClassFile *cf, uint16_t index) {
  static const char *const words[13] = {
      nullptr,       "\"",     nullptr,   "Int ",
      "Float ",      "Long ",  "Double ", "Class ",
      "String ",     "Field ", "Method ", "InterfaceMethod ",
      "NameAndType "};
  // An index outside the pool names no entry: it shows like an empty slot.
  unsigned tag =
      index < cf->constant_pool_count ? cf->constant_pool[index].tag : 0;
  out_char('<');
  if (tag < 13 && words[tag] != nullptr)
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

void showNewarrayType(uint8_t type) {
  static const char *const types[8] = {" boolean", " char", " float",
                                       " double",  " byte", " short",
                                       " int",     " long"};
  out_str(type >= 4 && type <= 11 ? types[type - 4] : " *unknown type*");
}

void showCode(ClassFile *cf, AttributeInfo *code) {
  const uint8_t *bytes = code->code;
  uint32_t offset = 0;
  // An instruction cut off by the end of the code, or a switch whose counts
  // give no valid length, ends the body after the last whole instruction.
  while (code->code_length > offset) {
    uint32_t length = instructionLength(bytes, code->code_length, offset);
    if (length == 0)
      break;
    const uint8_t *p = bytes + offset;
    uint8_t op = p[0];
    if (offset != 0)
      out_char('\n');
    out_u5(offset);
    out_char(' ');
    out_str(opcode_name[op]);
    // Opcode groups stay one row per group, as in the instruction set.
    // clang-format off
    switch (op) {
    case 0x10: // bipush
      out_char(' ');
      out_d(static_cast<int8_t>(p[1]));
      break;
    case 0x11: // sipush
      out_char(' ');
      out_d(u1tos2(p + 1));
      break;
    case 0x12: // ldc
      out_str(" #");
      out_u(p[1]);
      out_char(' ');
      showOpConstant(cf, p[1]);
      break;
    case 0x13: case 0x14: case 0xB2: case 0xB3: case 0xB4: case 0xB5:
    case 0xB6: case 0xB7: case 0xB8: case 0xBB: case 0xBD: case 0xC0:
    case 0xC1:
      out_str(" #");
      out_u(u1tou2(p + 1));
      out_char(' ');
      showOpConstant(cf, u1tou2(p + 1));
      break;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
    case 0x36: case 0x37: case 0x38: case 0x39: case 0x3A:
      out_str(" local");
      out_u(p[1]);
      break;
    case 0x84: // iinc
      out_str(" local");
      out_u(p[1]);
      out_str(" by ");
      out_d(static_cast<int8_t>(p[2]));
      break;
    case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E:
    case 0x9F: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4:
    case 0xA5: case 0xA6: case 0xA7: case 0xA8: case 0xC6: case 0xC7:
      out_char(' ');
      out_u(offset + static_cast<uint32_t>(u1tos2(p + 1)));
      break;
    case 0xC8: case 0xC9: // goto_w, jsr_w
      out_char(' ');
      out_u(offset + static_cast<uint32_t>(u1tos4(p + 1)));
      break;
    case 0xA9: // ret
      out_str(" with local");
      out_u(p[1]);
      break;
    case 0xB9: // invokeinterface
      out_str(" (");
      out_u(p[3]);
      out_char(' ');
      out_str(p[3] == 1 ? "arg)" : "args)");
      out_str(" #");
      out_u(u1tou2(p + 1));
      out_char(' ');
      showOpConstant(cf, u1tou2(p + 1));
      out_str(" reserved val: \\x");
      out_hex2(p[4]);
      break;
    case 0xBC: // newarray
      showNewarrayType(p[1]);
      break;
    case 0xC5: // multianewarray
      out_str(" #");
      out_u(u1tou2(p + 1));
      out_str(" dim ");
      out_u(p[3]);
      out_char(' ');
      showOpConstant(cf, u1tou2(p + 1));
      break;
    case 0xAA: { // tableswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(offset & 3));
      int32_t def = u1tos4(q), low = u1tos4(q + 4), high = u1tos4(q + 8);
      out_char(' ');
      out_d(low);
      out_str(" to ");
      out_d(high);
      out_str(": default=");
      out_u(offset + static_cast<uint32_t>(def));
      q += 12;
      for (int64_t key = low; key <= high; key++, q += 4) {
        out_str("\n          ");
        out_d5(static_cast<int32_t>(key));
        out_str(": ");
        out_u(offset + static_cast<uint32_t>(u1tos4(q)));
      }
      break;
    }
    case 0xAB: { // lookupswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(offset & 3));
      int32_t def = u1tos4(q), count = u1tos4(q + 4);
      out_char(' ');
      out_d(count);
      out_str(" items: default=");
      out_u(offset + static_cast<uint32_t>(def));
      q += 8;
      for (int32_t i = 0; i < count; i++, q += 8) {
        out_str("\n          ");
        out_d5(u1tos4(q));
        out_str(": ");
        out_u(offset + static_cast<uint32_t>(u1tos4(q + 4)));
      }
      break;
    }
    case 0xC4: { // wide: the modified instruction gets a line of its own
      uint8_t m = p[1];
      out_char('\n');
      out_u5(offset + 1);
      out_char(' ');
      out_str(opcode_name[m]);
      if (m == 0x84) {
        out_str(" local");
        out_u(u1tou2(p + 2));
        out_str(" by ");
        out_d(u1tos2(p + 4));
      } else if (m == 0xA9) {
        out_str(" with local");
        out_u(u1tou2(p + 2));
      } else if (length == 4) {
        out_str(" local");
        out_u(u1tou2(p + 2));
      }
      break;
    }
    default:
      break;
    }
    // clang-format on
    offset += length;
  }
}
