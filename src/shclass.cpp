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
      fputs_unlocked(m.word, stdout);
}

void showClassModifiers(uint16_t flags) {
  if (flags & 0x0001)
    fputs_unlocked("public ", stdout);
  if (flags & 0x0010)
    fputs_unlocked("final ", stdout);
  if (flags & 0x0400)
    fputs_unlocked("abstract ", stdout);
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
      if (strncmp(reinterpret_cast<const char *>(p), "java/", 5) != 0)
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
      fwrite_unlocked(run, 1, static_cast<size_t>(p - run), stdout);
      continue;
    }
    if (c < 0x80) {
      p++;
      left--;
      switch (c) {
      case 0x08: fputs_unlocked("\\b", stdout); break;
      case 0x09: fputs_unlocked("\\t", stdout); break;
      case 0x0A: fputs_unlocked("\\n", stdout); break;
      case 0x0C: fputs_unlocked("\\f", stdout); break;
      case 0x0D: fputs_unlocked("\\r", stdout); break;
      case '"': fputs_unlocked("\\\"", stdout); break;
      case '\'': fputs_unlocked("\\'", stdout); break;
      case '\\': fputs_unlocked("\\\\", stdout); break;
      default: putchar_unlocked('.'); break; // '/' in display form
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
      bool octal =
          v <= 0x7F || (v <= 0xFF && (options & OPT_FORMAT) != FORMAT_JASMIN);
      printf(octal ? "\\%03o" : "\\u%04X", v);
    } else if (size == 3) {
      unsigned v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      printf("\\u%04X", v);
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
  case 'B': fputs_unlocked("byte", stdout); break;
  case 'C': fputs_unlocked("char", stdout); break;
  case 'D': fputs_unlocked("double", stdout); break;
  case 'F': fputs_unlocked("float", stdout); break;
  case 'I': fputs_unlocked("int", stdout); break;
  case 'J': fputs_unlocked("long", stdout); break;
  case 'S': fputs_unlocked("short", stdout); break;
  case 'Z': fputs_unlocked("boolean", stdout); break;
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
      fputs_unlocked("[]", stdout);
  } else if (*p == 'V') {
    fputs_unlocked("void", stdout);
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
      putchar_unlocked(',');
    first = false;
    int dims = 0;
    while (*p == '[') {
      dims++;
      p++;
    }
    p = showFieldType(p);
    for (int i = 0; i < dims; i++)
      fputs_unlocked("[]", stdout);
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
  fputs_unlocked("\nClassFile attributes:\n---------------------\n", stdout);
  for (uint16_t i = 0; i < cf->attributes_count; i++) {
    fputs_unlocked(attributeName(cf, cf->attributes[i]), stdout);
    printf("    length = %u\n", cf->attributes[i]->attribute_length);
  }
  fputs_unlocked("\nMethod attributes:\n------------------\n", stdout);
  for (uint16_t m = 0; m < cf->methods_count; m++) {
    const MethodInfo *method = &cf->methods[m];
    const char *name = cp_utf8(cf, method->name_index);
    printf("Method %s:\n", name != nullptr ? name : "");
    for (uint16_t i = 0; i < method->attributes_count; i++) {
      printf("    %s", attributeName(cf, method->attributes[i]));
      printf("    length = %u\n", method->attributes[i]->attribute_length);
    }
  }
}

// ---------------------------------------------------------------------------
// The default class listing.

void showInterfaces(ClassFile *cf) {
  showConstantClass(cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    fputs_unlocked(",\n               ", stdout);
    showConstant(cf, cf->interfaces[i]);
  }
}

// Return type, name and argument list of a method.
static void showSignature(ClassFile *cf, const MethodInfo *m) {
  showAccessFlags(m->access_flags);
  showDescriptorNoArgs(cf, m->descriptor_index);
  putchar_unlocked(' ');
  showConstantUtf8(cf, m->name_index, 0);
  putchar_unlocked('(');
  showDescriptorArgs(cf, m->descriptor_index);
  putchar_unlocked(')');
}

void showFields(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    fputs_unlocked(i == 0 ? "    " : "\n    ", stdout);
    showAccessFlags(f->access_flags);
    showDescriptorNoArgs(cf, f->descriptor_index);
    putchar_unlocked(' ');
    showConstantUtf8(cf, f->name_index, 0);
    AttributeInfo *value =
        findAttribute(cf, f->attributes, f->attributes_count, "ConstantValue");
    if (value != nullptr) {
      fputs_unlocked(" = ", stdout);
      showAttributeConstantValue(cf, value);
    }
    putchar_unlocked(';');
  }
  putchar_unlocked('\n');
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    fputs_unlocked("\n    ", stdout);
    showSignature(cf, &cf->methods[i]);
    putchar_unlocked(';');
  }
}

void showMethods(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (options & OPT_VERBOSE)
      fputc_unlocked('.', errfile);
    fputs_unlocked(i == 0 ? "Method " : "\n\nMethod ", stdout);
    showSignature(cf, m);
    putchar_unlocked('\n');
    AttributeInfo *exceptions =
        findAttribute(cf, m->attributes, m->attributes_count, "Exceptions");
    if (exceptions != nullptr && exceptions->number_of_exceptions != 0) {
      showAttributeExceptions(cf, exceptions);
      putchar_unlocked('\n');
    }
    AttributeInfo *code =
        findAttribute(cf, m->attributes, m->attributes_count, "Code");
    if (code != nullptr)
      showAttributeCode(cf, code);
  }
}

void showClassFile_default(ClassFile *cf) {
  print_info(stdout);
  putchar_unlocked('\n');
  AttributeInfo *source =
      findAttribute(cf, cf->attributes, cf->attributes_count, "SourceFile");
  if (source != nullptr) {
    fputs_unlocked("Compiled from ", stdout);
    showAttributeSourceFile(cf, source);
  }
  printf("\n\nMajor version: %d\nMinor version: %d\n\n", cf->major_version,
         cf->minor_version);
  uint16_t flags = cf->access_flags;
  showClassModifiers(flags);
  fputs_unlocked((flags & 0x0200) ? "interface " : "class ", stdout);
  showConstant(cf, cf->this_class);
  fputs_unlocked(" extends ", stdout);
  if (cf->super_class != 0)
    showConstant(cf, cf->super_class);
  else
    fputs_unlocked("java.lang.Object", stdout);
  if (cf->interfaces_count != 0) {
    fputs_unlocked("\n    implements ", stdout);
    showInterfaces(cf);
  }
  printf("\n%s{", (flags & 0x0020) ? ">> ACC_SUPER bit set <<\n" : "");
  if (cf->fields_count != 0) {
    putchar_unlocked('\n');
    showFields(cf);
    putchar_unlocked('\n');
  }
  if (!(options & OPT_FIELDS_ONLY) && cf->methods_count != 0) {
    putchar_unlocked('\n');
    showMethods(cf);
    putchar_unlocked('\n');
  }
  fputs_unlocked("}\n", stdout);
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
  putchar_unlocked('<');
  if (tag < 13 && words[tag] != nullptr)
    fputs_unlocked(words[tag], stdout);
  else
    printf("Unknown tag: %u", tag);
  showConstant(cf, index);
  if (tag == CONSTANT_Utf8)
    putchar_unlocked('"');
  putchar_unlocked('>');
}

void showNewarrayType(uint8_t type) {
  static const char *const types[8] = {" boolean", " char", " float",
                                       " double",  " byte", " short",
                                       " int",     " long"};
  fputs_unlocked(type >= 4 && type <= 11 ? types[type - 4] : " *unknown type*",
                 stdout);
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
      putchar_unlocked('\n');
    printf("%5u ", offset);
    fputs_unlocked(opcode_name[op], stdout);
    // Opcode groups stay one row per group, as in the instruction set.
    // clang-format off
    switch (op) {
    case 0x10: // bipush
      printf(" %d", static_cast<int8_t>(p[1]));
      break;
    case 0x11: // sipush
      printf(" %d", u1tos2(p + 1));
      break;
    case 0x12: // ldc
      printf(" #%u ", p[1]);
      showOpConstant(cf, p[1]);
      break;
    case 0x13: case 0x14: case 0xB2: case 0xB3: case 0xB4: case 0xB5:
    case 0xB6: case 0xB7: case 0xB8: case 0xBB: case 0xBD: case 0xC0:
    case 0xC1:
      printf(" #%u ", u1tou2(p + 1));
      showOpConstant(cf, u1tou2(p + 1));
      break;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
    case 0x36: case 0x37: case 0x38: case 0x39: case 0x3A:
      printf(" local%u", p[1]);
      break;
    case 0x84: // iinc
      printf(" local%u by ", p[1]);
      printf("%d", static_cast<int8_t>(p[2]));
      break;
    case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E:
    case 0x9F: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4:
    case 0xA5: case 0xA6: case 0xA7: case 0xA8: case 0xC6: case 0xC7:
      printf(" %u", offset + static_cast<uint32_t>(u1tos2(p + 1)));
      break;
    case 0xC8: case 0xC9: // goto_w, jsr_w
      printf(" %u", offset + static_cast<uint32_t>(u1tos4(p + 1)));
      break;
    case 0xA9: // ret
      printf(" with local%u", p[1]);
      break;
    case 0xB9: // invokeinterface
      printf(" (%u ", p[3]);
      fputs_unlocked(p[3] == 1 ? "arg)" : "args)", stdout);
      printf(" #%u ", u1tou2(p + 1));
      showOpConstant(cf, u1tou2(p + 1));
      printf(" reserved val: \\x%02X", p[4]);
      break;
    case 0xBC: // newarray
      showNewarrayType(p[1]);
      break;
    case 0xC5: // multianewarray
      printf(" #%u dim ", u1tou2(p + 1));
      printf("%u ", p[3]);
      showOpConstant(cf, u1tou2(p + 1));
      break;
    case 0xAA: { // tableswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(offset & 3));
      int32_t def = u1tos4(q), low = u1tos4(q + 4), high = u1tos4(q + 8);
      printf(" %d to %d: default=%u", low, high, offset + static_cast<uint32_t>(def));
      q += 12;
      for (int64_t key = low; key <= high; key++, q += 4)
        printf("\n          %5d: %u", static_cast<int32_t>(key),
               offset + static_cast<uint32_t>(u1tos4(q)));
      break;
    }
    case 0xAB: { // lookupswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(offset & 3));
      int32_t def = u1tos4(q), count = u1tos4(q + 4);
      printf(" %d items: default=%u", count, offset + static_cast<uint32_t>(def));
      q += 8;
      for (int32_t i = 0; i < count; i++, q += 8) {
        printf("\n          %5d: ", u1tos4(q));
        printf("%u", offset + static_cast<uint32_t>(u1tos4(q + 4)));
      }
      break;
    }
    case 0xC4: { // wide: the modified instruction gets a line of its own
      uint8_t m = p[1];
      printf("\n%5u %s", offset + 1, opcode_name[m]);
      if (m == 0x84) {
        printf(" local%u by ", u1tou2(p + 2));
        printf("%d", u1tos2(p + 4));
      } else if (m == 0xA9) {
        printf(" with local%u", u1tou2(p + 2));
      } else if (length == 4) {
        printf(" local%u", u1tou2(p + 2));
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
