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

static constexpr unsigned modifier_bits = [] {
  unsigned bits = 0;
  for (const auto &m : modifier_words)
    bits |= m.bit;
  return bits;
}();
static_assert(modifier_bits == 0x05FF);

void showAccessFlags(Listing *lc, uint16_t flags) {
  // The walk ends with the last bit that has a word.
  unsigned left = flags & modifier_bits;
  for (const auto &m : modifier_words) {
    if (left == 0)
      break;
    if (left & m.bit) {
      out_str(&lc->out, m.word);
      left &= ~unsigned{m.bit};
    }
  }
}

// Classes do not go through modifier_words because 0x0020 means ACC_SUPER on a class, not
// synchronized. The caller reports that bit, and 0x0200 for interfaces, itself: 0x0421 writes
// "public abstract " here.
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
  // Bytes from 0x80 up are left out because they belong to 2- and 3-byte forms, which _showUtf8
  // has to decode before it can write them.
  return c >= 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\' &&
         c != '/';
}
// Built at compile time with one entry for each value of an unsigned char, so a lookup by byte
// needs no range check.
static constexpr auto plain_bytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++)
    table[c] = isPlainByte(static_cast<unsigned char>(c));
  return table;
}();
// Pins the edges of the range: a change that lets a control byte, '/' or a high byte count as
// plain stops the build.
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

// The fast path of the text writer: blocks of TEXT_BLOCK bytes, each
// checked in one pass of compares that the compiler turns into a few
// vector instructions. A block holds no byte to escape and no NUL; in the
// display form its '/' are written as '.' in the same step. (The loops
// over a block are kept from being unrolled: unrolled first, g++ -O3 no
// longer vectorises them.)
constexpr unsigned TEXT_BLOCK = 16;

// ('/' is plain in both forms here: the copy writes the display form's.)
static inline bool plainBlock(const unsigned char *p) {
  unsigned char bad = 0;
#pragma GCC unroll 1
  for (unsigned i = 0; i < TEXT_BLOCK; i++) {
    unsigned char c = p[i];
    // Each test as a byte mask, so that the loop stays one of byte lanes.
    bad |= static_cast<unsigned char>(
        -(static_cast<unsigned char>(c - 0x20) >= 0x5F));
    bad |= static_cast<unsigned char>(-(c == '"'));
    bad |= static_cast<unsigned char>(-(c == '\''));
    bad |= static_cast<unsigned char>(-(c == '\\'));
  }
  return bad == 0;
}

// The block at block as the listing shows it, at to.
template <bool Display>
static inline void copyBlock(char *to, const unsigned char *block) {
  if (Display) {
    char shown[TEXT_BLOCK];
#pragma GCC unroll 1
    for (unsigned i = 0; i < TEXT_BLOCK; i++)
      shown[i] = static_cast<char>(block[i] == '/' ? '.' : block[i]);
    memcpy(to, shown, TEXT_BLOCK);
  } else {
    memcpy(to, block, TEXT_BLOCK);
  }
}

// Copies the whole plain blocks at the start of the left bytes at p into
// the buffer while it has room for them; returns the bytes taken. After a
// block, a shorter plain rest goes too, as the last TEXT_BLOCK bytes of the
// text written over the end of what the blocks wrote.
template <bool Display>
static unsigned copyPlainBlocks(Output *o, const unsigned char *p,
                                unsigned left) {
  unsigned done = 0;
  while (left - done >= TEXT_BLOCK &&
         static_cast<size_t>(o->room_end - o->next) >= TEXT_BLOCK) {
    const unsigned char *block = p + done;
    if (!plainBlock(block))
      break;
    copyBlock<Display>(o->next, block);
    o->next += TEXT_BLOCK;
    done += TEXT_BLOCK;
  }
  unsigned rest = left - done;
  if (done != 0 && rest != 0 && rest < TEXT_BLOCK &&
      static_cast<size_t>(o->room_end - o->next) >= rest &&
      plainBlock(p + left - TEXT_BLOCK)) {
    copyBlock<Display>(o->next + rest - TEXT_BLOCK, p + left - TEXT_BLOCK);
    o->next += rest;
    done = left;
  }
  return done;
}

// The length of the modified-UTF-8 form at p (a byte of 0x80 or above):
// 2 or 3 for a whole form of the shortest encoding (or C0 80, the format's
// U+0000), 1 for a byte that is part of none. A continuation byte is never
// the NUL that ends the text, so the test stops there.
static unsigned modifiedUtf8Size(const unsigned char *p) {
  auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  unsigned char c = p[0];
  if (c >= 0xC0 && c <= 0xDF && continuation(p[1]))
    return c >= 0xC2 || (c == 0xC0 && p[1] == 0x80) ? 2 : 1;
  if (c >= 0xE0 && c <= 0xEF && continuation(p[1]) && continuation(p[2]))
    return c != 0xE0 || p[1] >= 0xA0 ? 3 : 1;
  return 1;
}

// A byte that is part of no modified-UTF-8 form: \xHH in every listing. The
// Jasmin listing notes that the assembler cannot write such a byte back.
static void showStrayByte(Listing *lc, unsigned char c) {
  if ((lc->options & OPT_FORMAT) == FORMAT_JASMIN)
    lc->jasmin_stray_bytes = true;
  out_str(&lc->out, "\\x");
  out_hex2(&lc->out, c);
}

// The length of each package prefix.
static const struct PackageLengths {
  uint8_t of[24];
  PackageLengths() : of() {
    for (int i = 0; i < 24; i++)
      of[i] = static_cast<uint8_t>(strlen(packages[i]));
  }
} package_lengths;

// The prefixes chained by their byte after "java/", each chain in list
// order (-1 ends one).
static const struct PackagesBySixthByte {
  int8_t first[256];
  int8_t next[24];
  PackagesBySixthByte() : first(), next() {
    memset(first, -1, sizeof first);
    memset(next, -1, sizeof next);
    for (int i = 22; i >= 0; i--) {
      if (packages[i][0] == '\0')
        continue;
      auto b = static_cast<unsigned char>(packages[i][5]);
      next[i] = first[b];
      first[b] = static_cast<int8_t>(i);
    }
  }
} packages_by_sixth_byte;

// The text rendering of _showUtf8, showStoredUtf8 and showUtf8Bytes: a NUL
// ends the text, or with counted (the count is the stored length) is a byte
// of it. With Blocks, all count bytes are stored at text, and plain runs go
// out in blocks read ahead of the byte being written.
template <bool Blocks>
static void renderUtf8(Listing *lc, const char *text, unsigned count,
                       uint16_t sourceForm, bool counted) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  unsigned left = count;
  if (sourceForm) {
    // Every prefix starts with "java/": text that does not can match no
    // later entry either.
    // (Byte by byte, so a shorter text stops at its NUL.)
    auto java = [](const unsigned char *t) {
      return t[0] == 'j' && t[1] == 'a' && t[2] == 'v' && t[3] == 'a' &&
             t[4] == '/';
    };
    if (Blocks) {
      // Only the prefixes with the text's byte after "java/", in list
      // order after the one dropped last (all count bytes are stored).
      int last = -1;
      while (java(p)) {
        int i = packages_by_sixth_byte.first[p[5]];
        while (i >= 0 && (i <= last || package_lengths.of[i] > left ||
                          memcmp(p, packages[i], package_lengths.of[i]) != 0))
          i = packages_by_sixth_byte.next[i];
        if (i < 0)
          break;
        p += package_lengths.of[i];
        left -= package_lengths.of[i];
        last = i;
      }
    } else {
      bool in_java = java(p);
      for (int i = 0; in_java && packages[i][0] != '\0'; i++) {
        // The first byte after "java/" tells most entries apart cheaply.
        if (p[5] != static_cast<unsigned char>(packages[i][5]))
          continue;
        size_t n = package_lengths.of[i];
        // strncmp stops at the text's NUL when count runs past it.
        if (n <= left &&
            strncmp(reinterpret_cast<const char *>(p), packages[i], n) == 0) {
          p += n;
          left -= static_cast<unsigned>(n);
          in_java = java(p);
        }
      }
    }
  }
  const bool *plain =
      sourceForm ? plain_bytes.data() : plain_bytes_with_slash.data();
  while (left > 0) {
    if (Blocks && left >= TEXT_BLOCK) {
      unsigned done = sourceForm ? copyPlainBlocks<true>(&lc->out, p, left)
                                 : copyPlainBlocks<false>(&lc->out, p, left);
      p += done;
      left -= done;
      if (left == 0)
        return;
    }
    unsigned char c = *p;
    if (c == '\0') { // never past the stored text
      if (!counted)
        return;
      showStrayByte(lc, 0);
      p++;
      left--;
      continue;
    }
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
    unsigned size = modifiedUtf8Size(p);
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
    } else {
      showStrayByte(lc, c);
    }
    // Continuation bytes count against the byte count like any other.
    p += size;
    left = size >= left ? 0 : left - size;
  }
}

void _showUtf8(Listing *lc, const char *text, uint16_t count,
               uint16_t sourceForm) {
  renderUtf8<false>(lc, text, count, sourceForm, false);
}

void showStoredUtf8(Listing *lc, const char *text, uint16_t count,
                    uint16_t sourceForm) {
  renderUtf8<true>(lc, text, count, sourceForm, false);
}

void showUtf8Bytes(Listing *lc, const uint8_t *bytes, uint16_t length,
                   uint16_t sourceForm) {
  renderUtf8<true>(lc, reinterpret_cast<const char *>(bytes), length,
                   sourceForm, true);
}

void showUtf8(Listing *lc, const char *text, uint16_t sourceForm) {
  size_t n = strlen(text);
  showStoredUtf8(lc, text, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n),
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
    showStoredUtf8(lc, pos + 1, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n),
                   1);
    return end; // the ';', or the NUL of an unterminated type
  }
  default: break;
  }
  return pos;
}

// strchr also finds the terminating NUL of its string, so '\0' has to be ruled out first or the
// end of a descriptor would pass for a type.
static bool isTypeLetter(char c) {
  return c != '\0' && strchr("BCDFIJLSZ", c) != nullptr;
}

static void renderDescriptorNoArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  const char *text = cp_utf8(cf, index);
  if (text == nullptr)
    return;
  const char *p = text;
  if (*p == '(') {
    p = strchrnul(p, ')');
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

// One descriptor index can be rendered both as a type and as an argument list, so each of the two
// goes to showRendered under a kind of its own. Sharing a kind would mix up the two texts.
void showDescriptorNoArgs(Listing *lc, ClassFile *cf, uint16_t index) {
  showRendered(lc, cf, RENDER_DESCRIPTOR_TYPE, index,
               [&] { renderDescriptorNoArgs(lc, cf, index); });
}

// Writes the types between the parentheses, separated by commas and without the parentheses:
// "(I[J)V" gives "int,long[]" and "()V" nothing. The first character is skipped without a look at
// it, hence the test for empty text before.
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
    // p now stands on the last character of the type. An unknown letter leaves it in place, and
    // the step at the end of the loop still moves past it, so the loop always advances.
    p = showFieldType(lc, p);
    for (int i = 0; i < dims; i++)
      out_str(&lc->out, "[]");
    // A class type without ';', or brackets with no type after them, leaves p on the NUL. Stepping
    // on from there would read beyond the text.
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

// Never returns null: a name index without text gives an empty name, so showSummaryName can read
// its argument without a test.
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
    // The run is empty when the name, or what follows an escape, starts with a byte that is not
    // printable. Quotes, backslashes and slashes are part of a run and stay unescaped, unlike in
    // _showUtf8.
    out_bytes(&lc->out, reinterpret_cast<const char *>(run),
              static_cast<size_t>(p - run));
    if (*p == '\0')
      return;
    unsigned size = (*p >= 0xC0 && *p <= 0xDF)   ? 2
                    : (*p >= 0xE0 && *p <= 0xEF) ? 3
                                                 : 1;
    // Counts the lead byte and as many of its following bytes as the text still holds. n is at
    // least 1, so the loop moves on even at a stray byte, and it never steps over the NUL.
    unsigned n = 1;
    while (n < size && p[n] != '\0')
      n++;
    _showUtf8(lc, reinterpret_cast<const char *>(p), static_cast<uint16_t>(n),
              0);
    p += n;
  }
}

// Goes through the attributes of the class and of each method, not through those of fields or
// those nested in Code. Names come from the constant pool and lengths from the attribute header,
// so an attribute of an unknown kind is listed like any other.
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
  // The caller must make sure that there is at least one interface, because entry 0 is read before
  // the loop. The fifteen spaces of the separator match the width of "    implements ", so the
  // names stand in one column.
  showConstantClass(lc, cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    out_str(&lc->out, ",\n               ");
    showConstant(lc, cf, cf->interfaces[i]);
  }
}

// Return type, name and argument list of a method.
static void showSignature(Listing *lc, ClassFile *cf, const MethodInfo *m) {
  // The one descriptor is used twice, for the return type before the name and for the arguments
  // after it: flags 0x0009, name f and "(IJ)Z" give "public static boolean f(int,long)". The line
  // is left open, for a ';' or a newline from the caller.
  showAccessFlags(lc, m->access_flags);
  showDescriptorNoArgs(lc, cf, m->descriptor_index);
  out_char(&lc->out, ' ');
  showConstantUtf8(lc, cf, m->name_index, 0);
  out_char(&lc->out, '(');
  showDescriptorArgs(lc, cf, m->descriptor_index);
  out_char(&lc->out, ')');
}

// Keeps the signature just written from start (the next after the
// signatures_kept kept so far, kept bytes in all) when the buffer has not
// started again since start.
static void keepSignature(Listing *lc, const char *start, uint32_t resets,
                          size_t *kept) {
  if (resets != lc->out.resets)
    return;
  size_t n = static_cast<size_t>(lc->out.next - start);
  uint16_t i = lc->signatures_kept;
  if (!lc->signature_text.reserveAfter(*kept + n, 4096) ||
      !lc->signature_ends.reserveAfter(i, 64))
    return;
  memcpy(lc->signature_text.data() + *kept, start, n);
  *kept += n;
  lc->signature_ends[i] = static_cast<uint32_t>(*kept);
  lc->signatures_kept = static_cast<uint16_t>(i + 1);
}

// The signature of method i in its heading: the summary's text when kept.
static void showMethodSignature(Listing *lc, ClassFile *cf, uint16_t i) {
  if (lc->signatures_of == cf && i < lc->signatures_kept) {
    uint32_t from = i == 0 ? 0 : lc->signature_ends[i - 1];
    out_bytes(&lc->out, lc->signature_text.data() + from,
              lc->signature_ends[i] - from);
  } else {
    showSignature(lc, cf, &cf->methods[i]);
  }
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
      // Under -x every field line is ended, its own lines and attributes
      // below it.
      out_char(&lc->out, '\n');
      showMemberLines(lc, cf, f, false, "        ");
      showExtendedAttributes(lc, cf, f->attributes, f->attributes_count,
                             PLACE_FIELD, "        ");
    }
  }
  // (Under -x every field line has its end already; with no fields the
  // signatures follow the brace's line.)
  if (!(lc->options & OPT_EXTENDED) && cf->fields_count != 0)
    out_char(&lc->out, '\n');
  // Each signature is kept for the method's heading below, while the
  // buffer holds its whole text and there is memory for it.
  lc->signatures_of = lc->plain_text ? nullptr : cf;
  lc->signatures_kept = 0;
  size_t kept = 0;
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    out_str(&lc->out, "\n    ");
    const char *start = lc->out.next;
    uint32_t resets = lc->out.resets;
    showSignature(lc, cf, &cf->methods[i]);
    if (lc->signatures_of != nullptr && lc->signatures_kept == i)
      keepSignature(lc, start, resets, &kept);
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
    showMethodSignature(lc, cf, i);
    out_char(&lc->out, '\n');
    AttributeInfo *exceptions =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_EXCEPTIONS);
    if (exceptions != nullptr && exceptions->number_of_exceptions != 0) {
      showAttributeExceptions(lc, cf, exceptions);
      out_char(&lc->out, '\n');
    }
    if (lc->options & OPT_EXTENDED) {
      showMemberLines(lc, cf, m, true, "  ");
      showExtendedAttributes(lc, cf, m->attributes, m->attributes_count,
                             PLACE_METHOD, "");
    }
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
  lc->signatures_of = nullptr;
}

// The table that every invokedynamic and Dynamic constant names by row:
// each row's method handle, then its static arguments one per line.
void showBootstrapMethods(Listing *lc, ClassFile *cf,
                          const AttributeInfo *table) {
  out_str(&lc->out, "Bootstrap methods:");
  // Runs over the rows that were read, which can be fewer than the attribute declares; row holds
  // nothing valid beyond them.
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
  // Says what is lacking: with 5 rows declared and 3 read it writes "3 to 4". The declared count
  // is above the read count in that branch, so it is at least 1 and the subtraction cannot wrap.
  // Otherwise the count itself was cut off.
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
  const bool extended = (lc->options & OPT_EXTENDED) != 0;
  // Under -x a module declaration is headed as the module, and a super
  // class of 0 names none.
  if (!extended || !showModuleHeading(lc, cf)) {
    showClassModifiers(lc, flags);
    out_str(&lc->out, (flags & 0x0200) ? "interface " : "class ");
    showConstant(lc, cf, cf->this_class);
    if (cf->super_class != 0) {
      out_str(&lc->out, " extends ");
      showConstant(lc, cf, cf->super_class);
    } else if (!extended) {
      out_str(&lc->out, " extends java.lang.Object");
    }
  }
  if (cf->interfaces_count != 0) {
    out_str(&lc->out, "\n    implements ");
    showInterfaces(lc, cf);
  }
  if (extended) {
    out_char(&lc->out, '\n');
    showClassLines(lc, cf);
    out_str(&lc->out, (flags & 0x0020) ? ">> ACC_SUPER bit set <<\n" : "");
    showExtendedAttributes(lc, cf, cf->attributes, cf->attributes_count,
                           PLACE_CLASS, "");
    out_char(&lc->out, '{');
  } else {
    out_str(&lc->out,
            (flags & 0x0020) ? "\n>> ACC_SUPER bit set <<\n{" : "\n{");
  }
  // The summary: the field lines (if any), an empty line, the method
  // signatures.
  if (cf->fields_count != 0 || cf->methods_count != 0) {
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
  // Indexed by the constant-pool tag, so the order must follow the tag numbers: 7 is Class, 18 is
  // InvokeDynamic. Tags 0, 2, 13 and 14 have no word and are reported by number.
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
  // The range is tested before the table is read, since a tag comes from the class file and may be
  // above 20.
  if (tag < 21 && words[tag] != nullptr)
    out_str(&lc->out, words[tag]);
  else {
    out_str(&lc->out, "Unknown tag: ");
    out_u(&lc->out, tag);
  }
  showConstant(lc, cf, index);
  // The word for a Utf8 entry is the opening quote, so the closing one is added here: the text abc
  // shows as <"abc">.
  if (tag == CONSTANT_Utf8)
    out_char(&lc->out, '"');
  out_char(&lc->out, '>');
}

// An operand of the code listing: rendered once per model and index.
static void showOperandConstant(Listing *lc, ClassFile *cf, uint16_t index) {
  showRendered(lc, cf, RENDER_OP_CONSTANT, index,
               [&] { showOpConstant(lc, cf, index); });
}

// The array type codes run from 4 to 11, hence the shift by 4: code 10 is types[6], " int". The
// names start with a space because showCode writes none before this call.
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

// The fast path of the instruction lines: each line's head (its end of
// the line before, the offset in five columns, a blank and the mnemonic)
// made in the buffer with one check of its room, the mnemonic after its
// blank from a piece of INSTRUCTION_HEAD bytes per opcode, copied whole.
constexpr unsigned INSTRUCTION_HEAD = 16;
static const struct InstructionHeads {
  char piece[256][INSTRUCTION_HEAD];
  uint8_t length[256]; // 0: the mnemonic does not fit; the plain way
  InstructionHeads() : piece(), length() {
    for (int op = 0; op < 256; op++) {
      size_t n = strlen(opcode_name[op]);
      if (n + 1 > INSTRUCTION_HEAD)
        continue;
      piece[op][0] = ' ';
      memcpy(&piece[op][1], opcode_name[op], n);
      length[op] = static_cast<uint8_t>(n + 1);
    }
  }
} instruction_heads;

// The head of the line of the instruction at offset whose opcode is op
// (never 0xBA, whose mnemonic depends on the file, nor a wide form); false
// when the buffer lacks the room or the number or mnemonic is too long.
static inline bool writeInstructionHead(Output *o, uint32_t offset,
                                        uint8_t op) {
  constexpr ptrdiff_t most = 1 + 8 + INSTRUCTION_HEAD; // with scratch bytes
  if (offset >= 100000 || o->room_end - o->next < most ||
      instruction_heads.length[op] == 0)
    return false;
  char *d = o->next;
  *d = '\n';
  d += offset != 0;
  memcpy(d, "        ", 8); // the three past the field are scratch
  smallDecimalBefore(d + 5, offset);
  d += 5;
  memcpy(d, instruction_heads.piece[op], INSTRUCTION_HEAD);
  o->next = d + instruction_heads.length[op];
  return true;
}

// A pool index operand, " #%u ", with one check of the room.
static inline bool writeIndexOperand(Output *o, uint16_t index) {
  if (o->room_end - o->next < 8)
    return false;
  char *d = o->next;
  unsigned n = index < 10      ? 1
               : index < 100   ? 2
               : index < 1000  ? 3
               : index < 10000 ? 4
                               : 5;
  d[0] = ' ';
  d[1] = '#';
  smallDecimalBefore(d + 2 + n, index);
  d[2 + n] = ' ';
  o->next = d + 3 + n;
  return true;
}

// The plain way of the same, for any instruction.
static void showInstructionHead(Listing *lc, uint32_t offset,
                                const Instruction &in) {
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
}

// The instruction lines of a body; with Fast, an instruction without
// operands is written from its opcode alone, without decoding it, and
// every other line's head by writeInstructionHead where it can.
template <bool Fast>
static void showCodeLines(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  Instruction in;
  uint32_t offset = 0;
  // An instruction cut off by the end of the code, or a switch whose counts
  // give no valid length, ends the body after the last whole instruction.
  while (code->code_length > offset) {
    if (Fast) {
      // One byte, within the code: never cut off.
      uint8_t op = code->code[offset];
      if (operand_kind[op] == KIND_NONE &&
          writeInstructionHead(&lc->out, offset, op)) {
        offset++;
        continue;
      }
    }
    uint32_t length =
        decodeInstruction(cf, code->code, code->code_length, offset, &in);
    if (length == 0)
      break;
    if (!Fast || in.wide || in.opcode == 0xBA ||
        !writeInstructionHead(&lc->out, offset, in.opcode))
      showInstructionHead(lc, offset, in);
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
      if (!Fast || !writeIndexOperand(&lc->out, in.index)) {
        out_str(&lc->out, " #");
        out_u(&lc->out, in.index);
        out_char(&lc->out, ' ');
      }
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

void showCode(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  if (lc->plain_text)
    showCodeLines<false>(lc, cf, code);
  else
    showCodeLines<true>(lc, cf, code);
}
