// The one output buffer for listing text on standard output, and the
// number writers the listings use. Numbers are formatted here, with no
// locale and no format strings: each writer makes exactly the text of the
// printf conversion named next to it in vorpex.h.
#include "vorpex.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t OUT_SIZE = 256 * 1024;
char out_buffer[OUT_SIZE];
char *const out_buffer_end = out_buffer + OUT_SIZE;

int out_fd = 1;
bool out_line_mode;      // flush at every end of line (a terminal)
bool out_fd_is_terminal; // what out_init found for the descriptor
std::string *out_memory; // the sink of the tests, or null
int out_errno;           // first failed write, 0 while all succeed
char out_last = '\n';    // the last byte handed to the sink

// Hands n bytes to the sink. After the first failure nothing more is
// written: the listing that follows is dropped.
void out_write(const char *text, size_t n) {
  if (n != 0)
    out_last = text[n - 1];
  if (out_errno != 0)
    return;
  if (out_memory != nullptr) {
    out_memory->append(text, n);
    return;
  }
  while (n > 0) {
    ssize_t done = write(out_fd, text, n);
    if (done < 0) {
      if (errno == EINTR)
        continue;
      out_errno = errno;
      return;
    }
    text += done;
    n -= static_cast<size_t>(done);
  }
}

void out_reset() {
  out_resets++;
  out_next = out_buffer;
  out_room_end = out_line_mode ? out_buffer : out_buffer_end;
}

// Room for n more bytes in the buffer, outside the fast path's own limit.
inline char *room(size_t n) {
  if (static_cast<size_t>(out_buffer_end - out_next) < n)
    (void)out_flush();
  return out_next;
}

// Takes the bytes up to end into the buffer. In line mode the fast path
// keeps no room, so its limit follows the text.
inline void commit(char *end) {
  out_next = end;
  if (out_room_end < end)
    out_room_end = end;
}

// "00" to "99".
constexpr struct Pairs {
  char text[200];
  constexpr Pairs() : text() {
    for (int i = 0; i < 100; i++) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} pairs;

// Writes v in decimal so that its last digit is just before end; returns
// where its first digit is.
inline char *decimalBefore(char *end, uint64_t v) {
  while (v >= 100) {
    unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    end -= 2;
    memcpy(end, pairs.text + 2 * r, 2);
  }
  if (v >= 10) {
    end -= 2;
    memcpy(end, pairs.text + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Most numbers in a listing are small: the test stops at the first bound
// above v.
inline unsigned decimalDigits(uint32_t v) {
  if (v < 10)
    return 1;
  if (v < 100)
    return 2;
  if (v < 1000)
    return 3;
  if (v < 10000)
    return 4;
  unsigned n = 5;
  for (uint32_t bound = 100000; n < 10 && v >= bound; bound *= 10)
    n++;
  return n;
}

// Magnitude of v, with '-' in front when negative, right-aligned in width
// columns (blanks in front).
inline void signedDecimal(int32_t v, unsigned width) {
  uint32_t magnitude = static_cast<uint32_t>(v);
  bool negative = v < 0;
  if (negative)
    magnitude = 0 - magnitude;
  unsigned n = decimalDigits(magnitude) + negative;
  unsigned pad = n < width ? width - n : 0;
  char *p = room(16);
  for (unsigned i = 0; i < pad; i++)
    *p++ = ' ';
  if (negative)
    *p = '-';
  char *end = p + n;
  decimalBefore(end, magnitude);
  commit(end);
}

inline void unsignedDecimal(uint32_t v, unsigned width) {
  unsigned n = decimalDigits(v);
  unsigned pad = n < width ? width - n : 0;
  char *p = room(16);
  for (unsigned i = 0; i < pad; i++)
    *p++ = ' ';
  char *end = p + n;
  decimalBefore(end, v);
  commit(end);
}

// v in radix 8 or 16 (upper-case digits), at least width digits.
inline void radixDigits(unsigned v, unsigned shift, unsigned width) {
  static const char digits[] = "0123456789ABCDEF";
  unsigned n = 1;
  while (shift * n < 32 && (v >> (shift * n)) != 0)
    n++;
  if (n < width)
    n = width;
  char *p = room(16);
  unsigned mask = (1u << shift) - 1;
  for (unsigned i = n; i > 0; i--) {
    p[i - 1] = digits[v & mask];
    v >>= shift;
  }
  commit(p + n);
}

} // namespace

char *out_next = out_buffer;
uint32_t out_resets;
char *out_room_end = out_buffer + OUT_SIZE;

void out_init(int fd) {
  out_fd = fd;
  out_fd_is_terminal = isatty(fd) != 0;
  out_line_mode = out_fd_is_terminal && out_memory == nullptr;
  out_errno = 0;
  out_reset();
}

void out_to_memory(std::string *sink) {
  (void)out_flush();
  out_memory = sink;
  out_errno = 0;
  out_line_mode = sink == nullptr && out_fd_is_terminal;
  out_reset();
}

int out_flush() {
  out_write(out_buffer, static_cast<size_t>(out_next - out_buffer));
  out_reset();
  return out_errno != 0 ? ERR_WRITE : ERR_NONE;
}

int out_error() { return out_errno; }

bool out_at_line_start() {
  return (out_next != out_buffer ? out_next[-1] : out_last) == '\n';
}

void out_bytes_slow(const char *text, size_t n) {
  if (n > static_cast<size_t>(out_buffer_end - out_next)) {
    (void)out_flush();
    if (n >= OUT_SIZE) { // too large for the buffer: straight through
      out_write(text, n);
      return;
    }
  }
  memcpy(out_next, text, n);
  out_next += n;
  if (!out_line_mode)
    return;
  if (memchr(text, '\n', n) != nullptr)
    (void)out_flush();
  out_room_end = out_next;
}

void out_u(uint32_t v) { unsignedDecimal(v, 0); }
void out_d(int32_t v) { signedDecimal(v, 0); }
void out_u5(uint32_t v) {
  if (v >= 100000) {
    unsignedDecimal(v, 0);
    return;
  }
  // Five columns: the digits written from the right over five blanks.
  char *p = room(8);
  memcpy(p, "     ", 5);
  decimalBefore(p + 5, v);
  commit(p + 5);
}
void out_d5(int32_t v) { signedDecimal(v, 5); }
void out_oct3(unsigned v) { radixDigits(v, 3, 3); }
void out_hex4(unsigned v) { radixDigits(v, 4, 4); }
void out_hex2(unsigned v) { radixDigits(v, 4, 2); }

void out_i64(int64_t v) {
  uint64_t magnitude = static_cast<uint64_t>(v);
  if (v < 0)
    magnitude = 0 - magnitude;
  char text[24];
  char *start = decimalBefore(text + sizeof text, magnitude);
  if (v < 0)
    *--start = '-';
  out_bytes(start, static_cast<size_t>(text + sizeof text - start));
}

// %f: the exact value of the double rounded to six decimals, ties to even
// (the default rounding mode), every digit of the integer part.
char *format_f(double v, char *text) {
  __extension__ typedef unsigned __int128 u128;
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  bool negative = (bits >> 63) != 0;
  unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7FF;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    const char *word = fraction != 0 ? (negative ? "-nan" : "nan")
                                     : (negative ? "-inf" : "inf");
    size_t n = strlen(word);
    memcpy(text, word, n);
    return text + n;
  }
  // v = mantissa * 2^exponent
  uint64_t mantissa = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
  int exponent = biased == 0 ? -1074 : static_cast<int>(biased) - 1075;

  char *p = text;
  if (negative)
    *p++ = '-';
  if (exponent > 10) {
    // An integer beyond 64 bits: base-10^9 limbs, least significant first,
    // doubled up 32 bits at a time.
    constexpr uint32_t BASE = 1000000000;
    uint32_t limb[40];
    int count = 0;
    for (uint64_t x = mantissa; x != 0; x /= BASE)
      limb[count++] = static_cast<uint32_t>(x % BASE);
    for (int left = exponent; left > 0;) {
      int k = left > 32 ? 32 : left;
      left -= k;
      uint64_t carry = 0;
      for (int i = 0; i < count; i++) {
        uint64_t t = (uint64_t{limb[i]} << k) + carry;
        limb[i] = static_cast<uint32_t>(t % BASE);
        carry = t / BASE;
      }
      for (; carry != 0; carry /= BASE)
        limb[count++] = static_cast<uint32_t>(carry % BASE);
    }
    char top[12];
    char *start = decimalBefore(top + sizeof top, limb[count - 1]);
    size_t n = static_cast<size_t>(top + sizeof top - start);
    memcpy(p, start, n);
    p += n;
    for (int i = count - 2; i >= 0; i--) {
      char *end = p + 9;
      char *first = decimalBefore(end, limb[i]);
      while (first > p)
        *--first = '0';
      p = end;
    }
    memcpy(p, ".000000", 7);
    p += 7;
  } else {
    uint64_t integer;
    uint32_t decimals = 0;
    if (exponent >= 0) {
      integer = mantissa << exponent;
    } else {
      unsigned shift = static_cast<unsigned>(-exponent);
      uint64_t rest;
      if (shift >= 64) {
        integer = 0;
        rest = mantissa;
      } else {
        integer = mantissa >> shift;
        rest = mantissa & ((uint64_t{1} << shift) - 1);
      }
      // rest * 10^6 stays below 2^73: from a shift of 74 on, the decimals
      // are below half a unit and round to 0.
      if (shift < 128) {
        u128 scaled = u128{rest} * 1000000u;
        u128 remainder = scaled & ((u128{1} << shift) - 1);
        u128 half = u128{1} << (shift - 1);
        decimals = static_cast<uint32_t>(scaled >> shift);
        if (remainder > half || (remainder == half && (decimals & 1) != 0))
          decimals++;
        if (decimals == 1000000) {
          decimals = 0;
          integer++;
        }
      }
    }
    char digits[24];
    char *start = decimalBefore(digits + sizeof digits, integer);
    size_t n = static_cast<size_t>(digits + sizeof digits - start);
    memcpy(p, start, n);
    p += n;
    *p++ = '.';
    char *end = p + 6;
    char *first = decimalBefore(end, decimals);
    while (first > p)
      *--first = '0';
    p = end;
  }
  return p;
}

void out_f(double v) {
  char text[F_TEXT_SIZE];
  out_bytes(text, static_cast<size_t>(format_f(v, text) - text));
}

void diag(const char *format, ...) {
  (void)out_flush();
  va_list ap;
  va_start(ap, format);
  vfprintf(errfile, format, ap);
  va_end(ap);
}

std::string shownText(std::string_view text, bool from_input) {
  std::string shown;
  shown.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || !from_input)) {
      shown += ch;
      continue;
    }
    static const char digits[] = "0123456789ABCDEF";
    shown += "\\x";
    shown += digits[c >> 4];
    shown += digits[c & 0xF];
  }
  return shown;
}

void diag_char(char c) {
  (void)out_flush();
  fputc(c, errfile);
}
