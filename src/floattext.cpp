// The text of a Float or Double constant, the same in both listings.
#include "floattext.h"
#include "output.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Bitwise equality: tells -0.0 from 0.0.
static bool sameBits(double a, double b) {
  return memcmp(&a, &b, sizeof a) == 0;
}
static bool sameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// Lays out the shortest digits that to_chars writes in scientific form
// ("-6.673e-11", "1e-07") the way Java writes floating values: a plain
// decimal with at least one digit after the point for decimal exponents
// -3 to 6, otherwise d.ddd with an upper-case E exponent.
static char *javaLayout(const char *scientific, char *buf) {
  const char *p = scientific;
  char *o = buf;
  if (*p == '-')
    *o++ = *p++;
  char digits[32];
  int n = 0;
  for (; *p != '\0' && *p != 'e'; p++)
    if (*p != '.' && n < static_cast<int>(sizeof digits))
      digits[n++] = *p;
  int exponent = *p == 'e' ? atoi(p + 1) : 0;
  if (exponent >= -3 && exponent < 7) {
    if (exponent < 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -exponent - 1; i++)
        *o++ = '0';
      memcpy(o, digits, static_cast<size_t>(n));
      o += n;
    } else {
      for (int i = 0; i <= exponent; i++)
        *o++ = i < n ? digits[i] : '0';
      *o++ = '.';
      if (n > exponent + 1) {
        memcpy(o, digits + exponent + 1, static_cast<size_t>(n - exponent - 1));
        o += n - exponent - 1;
      } else {
        *o++ = '0';
      }
    }
    *o = '\0';
    return buf;
  }
  *o++ = digits[0];
  *o++ = '.';
  if (n > 1) {
    memcpy(o, digits + 1, static_cast<size_t>(n - 1));
    o += n - 1;
  } else {
    *o++ = '0';
  }
  *o++ = 'E';
  if (exponent < 0) {
    *o++ = '-';
    exponent = -exponent;
  }
  char digits_e[8];
  int k = 0;
  do {
    digits_e[k++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (k > 0)
    *o++ = digits_e[--k];
  *o = '\0';
  return buf;
}

char *formatDouble(double value, char *buf) {
  if (value != value) {
    memcpy(buf, "NaN", 4);
    return buf;
  }
  *format_f(value, buf) = '\0';
  if (sameBits(strtod(buf, nullptr), value))
    return buf;
  char scientific[40];
  auto r = std::to_chars(scientific, scientific + sizeof scientific - 1, value,
                         std::chars_format::scientific);
  *r.ptr = '\0';
  return javaLayout(scientific, buf);
}

// The assembler reads a float as a double and narrows it: the text must
// read back either way.
static bool readsBack(const char *text, float value) {
  return sameBits(strtof(text, nullptr), value) &&
         sameBits(static_cast<float>(strtod(text, nullptr)), value);
}

char *formatFloat(float value, char *buf) {
  if (value != value) {
    memcpy(buf, "NaN", 4);
    return buf;
  }
  *format_f(static_cast<double>(value), buf) = '\0';
  if (readsBack(buf, value))
    return buf;
  // The shortest digits that read back as a float; where the narrowed
  // double is another float, one digit more at a time (nine always do).
  char scientific[40];
  char *end = scientific + sizeof scientific - 1;
  auto r = std::to_chars(scientific, end, value, std::chars_format::scientific);
  *r.ptr = '\0';
  int decimals = 0; // digits after the point of the shortest form
  if (const char *point = strchr(scientific, '.'))
    decimals = static_cast<int>(strcspn(point + 1, "e"));
  while (!readsBack(scientific, value) && decimals < 8) {
    decimals++;
    r = std::to_chars(scientific, end, value, std::chars_format::scientific,
                      decimals);
    *r.ptr = '\0';
  }
  return javaLayout(scientific, buf);
}
