// The bytes a Utf8 entry's listing text stands for: the inverse of the
// listings' escapes, so that a check can ask that no byte was lost. The
// escapes map back one way each: \ooo of 0 is the format's C0 80, of 1-0x7F
// the byte itself, of 0x80-0xFF the 2-byte form; \uXXXX below 0x80 is the
// byte itself (a control byte of the Jasmin listing), above it the 2- or
// 3-byte form; \xHH is the byte HH, part of no form.
#pragma once

#include <string>
#include <string_view>

inline void appendModifiedUtf8(std::string *out, unsigned v) {
  if (v != 0 && v < 0x80) {
    out->push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (v >> 6)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (v >> 12)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

// False when the text holds a backslash that starts no escape.
inline bool unescapeListingText(std::string_view text, std::string *out) {
  auto digits = [&](size_t at, size_t n, unsigned base, unsigned *v) {
    if (at + n > text.size())
      return false;
    *v = 0;
    for (size_t k = at; k < at + n; k++) {
      char c = text[k];
      unsigned d = c >= '0' && c <= '9'   ? unsigned(c - '0')
                   : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                          : 99;
      if (d >= base)
        return false;
      *v = *v * base + d;
    }
    return true;
  };
  out->clear();
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out->push_back(text[i++]);
      continue;
    }
    if (i + 1 >= text.size())
      return false;
    char e = text[i + 1];
    unsigned v;
    const char *simple = "b\bt\tn\nf\fr\r\"\"''\\\\";
    bool found = false;
    for (const char *s = simple; *s != '\0'; s += 2)
      if (*s == e) {
        out->push_back(s[1]);
        i += 2;
        found = true;
        break;
      }
    if (found)
      continue;
    if (e == 'x' && digits(i + 2, 2, 16, &v)) {
      out->push_back(static_cast<char>(v));
      i += 4;
    } else if (e == 'u' && digits(i + 2, 4, 16, &v)) {
      appendModifiedUtf8(out, v);
      i += 6;
    } else if (digits(i + 1, 3, 8, &v)) {
      if (v == 0 || v >= 0x80)
        appendModifiedUtf8(out, v);
      else
        out->push_back(static_cast<char>(v));
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}
