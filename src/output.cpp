// The output record of a listing, and the number writers the listings use.
// Numbers are formatted here, with no locale and no format strings: each
// writer makes exactly the text of the printf conversion named next to it
// in output.h.
#include "output.h"
#include "vorpex.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Hands n bytes to the sink. After the first failure nothing more is
// written: the listing that follows is dropped.
void out_write(Output *o, const char *text, size_t n) {
  if (n != 0)
    o->last = text[n - 1];
  if (o->error != 0)
    return;
  if (o->memory != nullptr) {
    if (o->memory_limit != 0 && n > o->memory_limit - o->memory->size()) {
      o->overflow = true;
      o->error = ENOBUFS;
      return;
    }
    try {
      o->memory->append(text, n);
    } catch (const std::bad_alloc &) {
      o->overflow = true;
      o->error = ENOMEM;
    }
    return;
  }
  while (n > 0) {
    ssize_t done = write(o->fd, text, n);
    if (done < 0) {
      if (errno == EINTR)
        continue;
      o->error = errno;
      return;
    }
    text += done;
    n -= static_cast<size_t>(done);
  }
}

void out_reset(Output *o) {
  o->resets++;
  o->next = o->buffer.data();
  o->room_end = o->line_mode ? o->buffer.data() : o->buffer.data() + OUT_SIZE;
}

// Takes the bytes up to end into the buffer. In line mode the fast path
// keeps no room, so its limit follows the text.
inline void commit(Output *o, char *end) {
  o->next = end;
  if (o->room_end < end)
    o->room_end = end;
}

// Writes v in decimal so that its last digit is just before end; returns
// where its first digit is.
inline char *decimalBefore(char *end, uint64_t v) {
  while (v >= 100) {
    unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    end -= 2;
    memcpy(end, decimal_pairs.text + 2 * r, 2);
  }
  if (v >= 10) {
    end -= 2;
    memcpy(end, decimal_pairs.text + 2 * v, 2);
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

// Where a number's text (at most 16 bytes) is made: in the buffer when it
// has the room, otherwise in scratch, handed on by finish. Either way the
// buffer is written out only when it is full.
struct Spot {
  bool direct;
  char scratch[16];
};
inline char *begin(Output *o, Spot *s) {
  s->direct = static_cast<size_t>(o->buffer.data() + OUT_SIZE - o->next) >= 16;
  return s->direct ? o->next : s->scratch;
}
inline void finish(Output *o, Spot *s, char *end) {
  if (s->direct)
    commit(o, end);
  else
    out_bytes_slow(o, s->scratch, static_cast<size_t>(end - s->scratch));
}

// Magnitude of v, with '-' in front when negative, right-aligned in width
// columns (blanks in front).
inline void signedDecimal(Output *o, int32_t v, unsigned width) {
  uint32_t magnitude = static_cast<uint32_t>(v);
  bool negative = v < 0;
  if (negative)
    magnitude = 0 - magnitude;
  unsigned n = decimalDigits(magnitude) + negative;
  unsigned pad = n < width ? width - n : 0;
  Spot spot;
  char *p = begin(o, &spot);
  for (unsigned i = 0; i < pad; i++)
    *p++ = ' ';
  if (negative)
    *p = '-';
  char *end = p + n;
  decimalBefore(end, magnitude);
  finish(o, &spot, end);
}

inline void unsignedDecimal(Output *o, uint32_t v, unsigned width) {
  unsigned n = decimalDigits(v);
  unsigned pad = n < width ? width - n : 0;
  Spot spot;
  char *p = begin(o, &spot);
  for (unsigned i = 0; i < pad; i++)
    *p++ = ' ';
  char *end = p + n;
  decimalBefore(end, v);
  finish(o, &spot, end);
}

// v in radix 8 or 16 (upper-case digits), at least width digits.
inline void radixDigits(Output *o, unsigned v, unsigned shift, unsigned width) {
  static const char digits[] = "0123456789ABCDEF";
  unsigned n = 1;
  while (shift * n < 32 && (v >> (shift * n)) != 0)
    n++;
  if (n < width)
    n = width;
  Spot spot;
  char *p = begin(o, &spot);
  unsigned mask = (1u << shift) - 1;
  for (unsigned i = n; i > 0; i--) {
    p[i - 1] = digits[v & mask];
    v >>= shift;
  }
  finish(o, &spot, p + n);
}

} // namespace

bool out_open(Output *o, int fd, FILE *diag_file) {
  *o = Output();
  if (!o->buffer.reserve(OUT_SIZE))
    return false;
  o->diag_file = diag_file;
  o->last = '\n';
  out_init(o, fd);
  return true;
}

void out_close(Output *o) {
  o->buffer.release();
  o->next = o->room_end = nullptr;
}

void out_init(Output *o, int fd) {
  o->fd = fd;
  o->fd_is_terminal = isatty(fd) != 0;
  o->line_mode = o->fd_is_terminal && o->memory == nullptr;
  o->error = 0;
  out_reset(o);
}

void out_to_memory(Output *o, std::string *sink,
                   std::vector<OutputNote> *notes) {
  (void)out_flush(o);
  o->memory = sink;
  o->notes = sink != nullptr ? notes : nullptr;
  o->error = 0;
  o->overflow = false;
  o->line_mode = sink == nullptr && o->fd_is_terminal;
  out_reset(o);
}

int out_flush(Output *o) {
  out_write(o, o->buffer.data(),
            static_cast<size_t>(o->next - o->buffer.data()));
  out_reset(o);
  return o->error != 0 ? ERR_WRITE : ERR_NONE;
}

int out_error(const Output *o) { return o->error; }

bool out_at_line_start(const Output *o) {
  return (o->next != o->buffer.data() ? o->next[-1] : o->last) == '\n';
}

void out_bytes_slow(Output *o, const char *text, size_t n) {
  // What fits fills the buffer, which is written out when it is full; a
  // whole buffer's worth at the buffer's start goes out as it stands, in
  // the same writes.
  for (;;) {
    size_t room = static_cast<size_t>(o->buffer.data() + OUT_SIZE - o->next);
    if (n < room)
      break;
    if (room == OUT_SIZE && o->memory == nullptr) {
      out_write(o, text, OUT_SIZE);
      o->resets++;
      text += OUT_SIZE;
      n -= OUT_SIZE;
      if (n == 0)
        return;
      continue;
    }
    memcpy(o->next, text, room);
    o->next += room;
    text += room;
    n -= room;
    (void)out_flush(o);
    if (n == 0)
      return;
  }
  memcpy(o->next, text, n);
  o->next += n;
  if (!o->line_mode)
    return;
  if (memchr(text, '\n', n) != nullptr)
    (void)out_flush(o);
  o->room_end = o->next;
}

void out_u_slow(Output *o, uint32_t v) { unsignedDecimal(o, v, 0); }
void out_d(Output *o, int32_t v) { signedDecimal(o, v, 0); }
void out_u5_slow(Output *o, uint32_t v) {
  if (v >= 100000) {
    unsignedDecimal(o, v, 0);
    return;
  }
  // Five columns: the digits written from the right over five blanks.
  Spot spot;
  char *p = begin(o, &spot);
  memcpy(p, "     ", 5);
  decimalBefore(p + 5, v);
  finish(o, &spot, p + 5);
}
void out_d5(Output *o, int32_t v) { signedDecimal(o, v, 5); }
void out_oct3(Output *o, unsigned v) { radixDigits(o, v, 3, 3); }
void out_hex4(Output *o, unsigned v) { radixDigits(o, v, 4, 4); }
void out_hex2(Output *o, unsigned v) { radixDigits(o, v, 4, 2); }

void out_i64(Output *o, int64_t v) {
  uint64_t magnitude = static_cast<uint64_t>(v);
  if (v < 0)
    magnitude = 0 - magnitude;
  char text[24];
  char *start = decimalBefore(text + sizeof text, magnitude);
  if (v < 0)
    *--start = '-';
  out_bytes(o, start, static_cast<size_t>(text + sizeof text - start));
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

void out_f(Output *o, double v) {
  char text[F_TEXT_SIZE];
  out_bytes(o, text, static_cast<size_t>(format_f(v, text) - text));
}

void diag_text(Output *o, std::string_view text) {
  (void)out_flush(o);
  if (o->notes != nullptr) {
    o->notes->push_back({o->memory->size(), std::string(text)});
    return;
  }
  fwrite(text.data(), 1, text.size(), o->diag_file);
}

void diag(Output *o, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  if (o->notes == nullptr) {
    (void)out_flush(o);
    vfprintf(o->diag_file, format, ap);
    va_end(ap);
    return;
  }
  va_list again;
  va_copy(again, ap);
  char small[256];
  int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    diag_text(o, std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.pop_back();
  diag_text(o, text);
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

void diag_char(Output *o, char c) {
  if (o->notes != nullptr) {
    diag_text(o, std::string_view(&c, 1));
    return;
  }
  (void)out_flush(o);
  fputc(c, o->diag_file);
}
