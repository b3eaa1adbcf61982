// 64-bit integer to text in any radix from 2 to 36.
#include "vorpex.h"

#include <cerrno>

char *lltoa(int64_t value, char *buf, int radix) {
  if (radix < 2 || radix > 36) {
    errno = EDOM;
    return nullptr;
  }
  bool negative = radix == 10 && value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN's pattern, which read
  // unsigned is its magnitude.
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (negative)
    magnitude = 0 - magnitude;
  char digits[64];
  int n = 0;
  do {
    unsigned d =
        static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude != 0);
  char *out = buf;
  if (negative)
    *out++ = '-';
  while (n > 0)
    *out++ = digits[--n];
  *out = '\0';
  return buf;
}
