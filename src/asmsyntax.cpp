// The shared words of the assembly syntax.
#include "asmsyntax.h"

#include "vorpex.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {
struct FlagRow {
  uint16_t bit;
  const char *word;
};
// One table per place, a row per named bit.
const FlagRow class_flags[] = {
    {0x0001, "public"},     {0x0010, "final"},    {0x0020, "super"},
    {0x0200, "interface"},  {0x0400, "abstract"}, {0x1000, "synthetic"},
    {0x2000, "annotation"}, {0x4000, "enum"},     {0x8000, "module"}};
const FlagRow field_flags[] = {
    {0x0001, "public"},    {0x0002, "private"},   {0x0004, "protected"},
    {0x0008, "static"},    {0x0010, "final"},     {0x0040, "volatile"},
    {0x0080, "transient"}, {0x1000, "synthetic"}, {0x4000, "enum"}};
const FlagRow method_flags[] = {
    {0x0001, "public"},   {0x0002, "private"}, {0x0004, "protected"},
    {0x0008, "static"},   {0x0010, "final"},   {0x0020, "synchronized"},
    {0x0040, "bridge"},   {0x0080, "varargs"}, {0x0100, "native"},
    {0x0400, "abstract"}, {0x0800, "strict"},  {0x1000, "synthetic"}};
const FlagRow inner_flags[] = {{0x0001, "public"},     {0x0002, "private"},
                               {0x0004, "protected"},  {0x0008, "static"},
                               {0x0010, "final"},      {0x0200, "interface"},
                               {0x0400, "abstract"},   {0x1000, "synthetic"},
                               {0x2000, "annotation"}, {0x4000, "enum"}};
const FlagRow parameter_flags[] = {
    {0x0010, "final"}, {0x1000, "synthetic"}, {0x8000, "mandated"}};
// Words the classic listings write in any place (the classic assembler
// ORs in the bit of any word it knows).
const FlagRow any_flags[] = {{0x0020, "synchronized"}, {0x0040, "volatile"},
                             {0x0080, "transient"},    {0x0100, "native"},
                             {0x0800, "strict"},       {0x0200, "interface"},
                             {0x0400, "abstract"},     {0x0002, "private"},
                             {0x0004, "protected"},    {0x0008, "static"}};

struct FlagTable {
  const FlagRow *rows;
  size_t count;
};
template <size_t N> constexpr FlagTable table(const FlagRow (&rows)[N]) {
  return {rows, N};
}
const FlagTable flag_tables[FLAG_PLACES] = {
    table(class_flags), table(field_flags), table(method_flags),
    table(inner_flags), table(parameter_flags)};
static_assert(sizeof flag_tables / sizeof flag_tables[0] == FLAG_PLACES);

const char *const ref_kinds[10] = {
    nullptr,          "getfield",      "getstatic",
    "putfield",       "putstatic",     "invokevirtual",
    "invokestatic",   "invokespecial", "newinvokespecial",
    "invokeinterface"};
const char *const array_types[12] = {nullptr,   nullptr, nullptr, nullptr,
                                     "boolean", "char",  "float", "double",
                                     "byte",    "short", "int",   "long"};

// Every word the parser reads by its spelling somewhere.
const char *const syntax_words[] = {"none",
                                    "all",
                                    "from",
                                    "to",
                                    "using",
                                    "is",
                                    "default",
                                    "stack",
                                    "locals",
                                    "wide",
                                    "Infinity",
                                    "NaN",
                                    "=",
                                    "{",
                                    "}",
                                    "[",
                                    "]",
                                    ":",
                                    "Utf8",
                                    "Integer",
                                    "Float",
                                    "Long",
                                    "Double",
                                    "Class",
                                    "String",
                                    "Fieldref",
                                    "Methodref",
                                    "InterfaceMethodref",
                                    "NameAndType",
                                    "MethodHandle",
                                    "MethodType",
                                    "Dynamic",
                                    "InvokeDynamic",
                                    "Module",
                                    "Package",
                                    "Top",
                                    "Null",
                                    "UninitializedThis",
                                    "Object",
                                    "Uninitialized",
                                    "same",
                                    "same_extended",
                                    "same_locals_1_stack_item",
                                    "same_locals_1_stack_item_extended",
                                    "chop",
                                    "append",
                                    "full",
                                    "+FloatNaN",
                                    "+FloatInfinity",
                                    "-FloatInfinity",
                                    "+DoubleNaN",
                                    "+DoubleInfinity",
                                    "-DoubleInfinity",
                                    "visible",
                                    "invisible",
                                    "mandated",
                                    "bridge",
                                    "varargs",
                                    "strict",
                                    "module",
                                    "annotation",
                                    "enum",
                                    "super",
                                    "interface",
                                    "synthetic",
                                    "public",
                                    "private",
                                    "protected",
                                    "static",
                                    "final",
                                    "synchronized",
                                    "volatile",
                                    "transient",
                                    "native",
                                    "abstract",
                                    "newinvokespecial"};

const std::unordered_set<std::string_view> &reservedWords() {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> w;
    for (const char *s : syntax_words)
      w.insert(s);
    for (int op = 0; op < 256; op++)
      if (opcode_name[op] != nullptr)
        w.insert(opcode_name[op]);
    w.insert("invokedynamic");
    for (const char *t : array_types)
      if (t != nullptr)
        w.insert(t);
    return w;
  }();
  return words;
}

// The defined opcodes: up to jsr_w, 0xBA with its later meaning.
const std::unordered_map<std::string_view, int> &mnemonics() {
  static const std::unordered_map<std::string_view, int> table = [] {
    std::unordered_map<std::string_view, int> t;
    for (int op = 0; op <= 0xC9; op++)
      if (op != 0xBA)
        t.emplace(opcode_name[op], op);
    t.emplace("invokedynamic", 0xBA);
    return t;
  }();
  return table;
}

const char hex_digits[] = "0123456789ABCDEF";

void appendHex(std::string *out, uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; i--)
    out->push_back(hex_digits[(v >> (4 * i)) & 0xF]);
}
} // namespace

const char *flagWord(FlagPlace place, uint16_t bit) {
  const FlagTable &t = flag_tables[place];
  for (size_t i = 0; i < t.count; i++)
    if (t.rows[i].bit == bit)
      return t.rows[i].word;
  return nullptr;
}

uint16_t flagBit(FlagPlace place, std::string_view word) {
  const FlagTable &t = flag_tables[place];
  for (size_t i = 0; i < t.count; i++)
    if (word == t.rows[i].word)
      return t.rows[i].bit;
  for (const FlagRow &r : any_flags)
    if (word == r.word)
      return r.bit;
  return 0;
}

bool isBareName(std::string_view name) {
  if (name.empty())
    return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if ((first >= '0' && first <= '9') || first == '+' || first == '-' ||
      first == '#' || first == '@' || first == ';' || first == '.')
    return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == ':')
      return false;
  }
  if (name.size() > 9 &&
      (name.compare(0, 6, "float:") == 0 || name.compare(0, 7, "double:") == 0))
    return false;
  return reservedWords().count(name) == 0;
}

void appendName(std::string *out, std::string_view name) {
  if (isBareName(name))
    out->append(name);
  else
    appendQuoted(out, name);
}

void appendQuoted(std::string *out, std::string_view bytes) {
  out->push_back('"');
  const unsigned char *p =
      reinterpret_cast<const unsigned char *>(bytes.data());
  const unsigned char *end = p + bytes.size();
  while (p < end) {
    unsigned char c = *p;
    if (c >= 0x20 && c < 0x7F) {
      if (c == '"' || c == '\\')
        out->push_back('\\');
      out->push_back(static_cast<char>(c));
      p++;
      continue;
    }
    const char *named = nullptr;
    switch (c) {
    case '\n': named = "\\n"; break;
    case '\t': named = "\\t"; break;
    case '\r': named = "\\r"; break;
    case '\b': named = "\\b"; break;
    case '\f': named = "\\f"; break;
    default: break;
    }
    if (named != nullptr) {
      out->append(named);
      p++;
      continue;
    }
    // A character is \uXXXX when its bytes are the one modified UTF-8
    // encoding of it.
    uint32_t ch = 0;
    int n = 0;
    if (c >= 0x01 && c < 0x80) {
      ch = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      ch = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      n = (ch >= 0x80 || ch == 0) ? 2 : 0;
    } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
      ch = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      n = ch >= 0x800 ? 3 : 0;
    }
    if (n != 0) {
      out->append("\\u");
      appendHex(out, ch, 4);
      p += n;
    } else {
      out->append("\\x");
      appendHex(out, c, 2);
      p++;
    }
  }
  out->push_back('"');
}

static int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool decodeQuoted(std::string_view text, std::string *bytes,
                  const char **error) {
  bytes->clear();
  bytes->reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i++];
    if (c != '\\') {
      bytes->push_back(c);
      continue;
    }
    if (i >= text.size()) {
      *error = "escape at the end of a string";
      return false;
    }
    char e = text[i++];
    switch (e) {
    case 'n': bytes->push_back('\n'); break;
    case 't': bytes->push_back('\t'); break;
    case 'r': bytes->push_back('\r'); break;
    case 'b': bytes->push_back('\b'); break;
    case 'f': bytes->push_back('\f'); break;
    case '"':
    case '\'':
    case '\\': bytes->push_back(e); break;
    case 'x': {
      int h = i + 1 < text.size() ? hexValue(text[i]) : -1;
      int l = h >= 0 ? hexValue(text[i + 1]) : -1;
      if (l < 0) {
        *error = "\\x needs two hex digits";
        return false;
      }
      bytes->push_back(static_cast<char>(h * 16 + l));
      i += 2;
      break;
    }
    case 'u': {
      uint32_t ch = 0;
      for (int k = 0; k < 4; k++) {
        int d = i < text.size() ? hexValue(text[i]) : -1;
        if (d < 0) {
          *error = "\\u needs four hex digits";
          return false;
        }
        ch = ch * 16 + static_cast<uint32_t>(d);
        i++;
      }
      if (ch >= 0x01 && ch < 0x80) {
        bytes->push_back(static_cast<char>(ch));
      } else if (ch < 0x800) {
        bytes->push_back(static_cast<char>(0xC0 | (ch >> 6)));
        bytes->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      } else {
        bytes->push_back(static_cast<char>(0xE0 | (ch >> 12)));
        bytes->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        bytes->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      }
      break;
    }
    default:
      if (e >= '0' && e <= '7' && i + 1 < text.size() && text[i] >= '0' &&
          text[i] <= '7' && text[i + 1] >= '0' && text[i + 1] <= '7') {
        // The classic listings' three octal digits: one byte.
        int v = (e - '0') * 64 + (text[i] - '0') * 8 + (text[i + 1] - '0');
        bytes->push_back(static_cast<char>(v & 0xFF));
        i += 2;
        break;
      }
      *error = "unknown escape";
      return false;
    }
  }
  return true;
}

// A decimal with '.' or an exponent, so that it never reads as an integer.
static void appendDecimal(std::string *out, const char *text) {
  out->append(text);
  if (strpbrk(text, ".eE") == nullptr)
    out->append(".0");
}

void appendFloat(std::string *out, uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  if (bits == 0x7FC00000u) {
    out->append("+FloatNaN");
  } else if (std::isnan(f)) {
    out->append("float:");
    appendHex(out, bits, 8);
  } else if (std::isinf(f)) {
    out->append(f > 0 ? "+FloatInfinity" : "-FloatInfinity");
  } else {
    char text[48];
    for (int digits = 6; digits <= 9; digits++) {
      snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
      if (strtof(text, nullptr) == f)
        break;
    }
    appendDecimal(out, text);
  }
}

void appendDouble(std::string *out, uint64_t bits) {
  double d;
  memcpy(&d, &bits, 8);
  if (bits == 0x7FF8000000000000ull) {
    out->append("+DoubleNaN");
  } else if (std::isnan(d)) {
    out->append("double:");
    appendHex(out, bits, 16);
  } else if (std::isinf(d)) {
    out->append(d > 0 ? "+DoubleInfinity" : "-DoubleInfinity");
  } else {
    char text[48];
    for (int digits = 15; digits <= 17; digits++) {
      snprintf(text, sizeof text, "%.*g", digits, d);
      if (strtod(text, nullptr) == d)
        break;
    }
    appendDecimal(out, text);
  }
}

static bool parseHexBits(std::string_view text, size_t digits, uint64_t *v) {
  if (text.size() != digits)
    return false;
  uint64_t r = 0;
  for (char c : text) {
    int d = hexValue(c);
    if (d < 0)
      return false;
    r = r * 16 + static_cast<uint64_t>(d);
  }
  *v = r;
  return true;
}

// strtod/strtof over a whole word, with nothing left over.
static bool wholeNumber(std::string_view text, std::string *buf) {
  if (text.empty() || text.size() > 400)
    return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' ||
          c == '-' || c == '+'))
      return false;
  buf->assign(text);
  return true;
}

bool isFloatText(std::string_view text) {
  if (text.compare(0, 6, "float:") == 0 || text.compare(0, 7, "double:") == 0)
    return true;
  if (text == "+FloatNaN" || text == "+FloatInfinity" ||
      text == "-FloatInfinity" || text == "+DoubleNaN" ||
      text == "+DoubleInfinity" || text == "-DoubleInfinity")
    return true;
  return text.find_first_of(".eE") != std::string_view::npos;
}

bool parseFloatText(std::string_view text, uint32_t *bits) {
  float f;
  if (text == "+FloatNaN" || text == "+DoubleNaN") {
    *bits = 0x7FC00000u;
    return true;
  }
  if (text == "+FloatInfinity" || text == "+DoubleInfinity")
    f = HUGE_VALF;
  else if (text == "-FloatInfinity" || text == "-DoubleInfinity")
    f = -HUGE_VALF;
  else if (text.compare(0, 6, "float:") == 0) {
    uint64_t v;
    if (!parseHexBits(text.substr(6), 8, &v))
      return false;
    *bits = static_cast<uint32_t>(v);
    return true;
  } else {
    std::string buf;
    if (!wholeNumber(text, &buf))
      return false;
    char *end;
    f = strtof(buf.c_str(), &end);
    if (*end != '\0')
      return false;
  }
  memcpy(bits, &f, 4);
  return true;
}

bool parseDoubleText(std::string_view text, uint64_t *bits) {
  double d;
  if (text == "+DoubleNaN" || text == "+FloatNaN") {
    *bits = 0x7FF8000000000000ull;
    return true;
  }
  if (text == "+DoubleInfinity" || text == "+FloatInfinity")
    d = HUGE_VAL;
  else if (text == "-DoubleInfinity" || text == "-FloatInfinity")
    d = -HUGE_VAL;
  else if (text.compare(0, 7, "double:") == 0) {
    return parseHexBits(text.substr(7), 16, bits);
  } else {
    std::string buf;
    if (!wholeNumber(text, &buf))
      return false;
    char *end;
    d = strtod(buf.c_str(), &end);
    if (*end != '\0')
      return false;
  }
  memcpy(bits, &d, 8);
  return true;
}

int opcodeOf(std::string_view mnemonic) {
  auto it = mnemonics().find(mnemonic);
  return it == mnemonics().end() ? -1 : it->second;
}

const char *refKindWord(uint8_t kind) {
  return kind >= 1 && kind <= 9 ? ref_kinds[kind] : nullptr;
}

uint8_t refKindOf(std::string_view word) {
  for (uint8_t k = 1; k <= 9; k++)
    if (word == ref_kinds[k])
      return k;
  return 0;
}

const char *arrayTypeWord(uint8_t type) {
  return type >= 4 && type <= 11 ? array_types[type] : nullptr;
}

uint8_t arrayTypeOf(std::string_view word) {
  for (uint8_t t = 4; t <= 11; t++)
    if (word == array_types[t])
      return t;
  return 0;
}
