// output: where one listing's text and diagnostics go. Every byte of
// listing text goes through the record's buffer and reaches the system in
// large writes; nothing on the listing path writes through stdio.
//
// Writes happen at points that depend on the text alone: the buffer is
// handed on when it is exactly full, and before every diagnostic. Text
// written in other pieces therefore reaches the descriptor in the same
// writes, so a run that replays a recorded listing fails (a full disk, a
// closed pipe) at the very byte a direct run fails at.
#ifndef VORPEX_OUTPUT_H
#define VORPEX_OUTPUT_H

#include "buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t OUT_SIZE = 256 * 1024;

// A diagnostic held back with the text it follows: at is the length of the
// text written before it.
struct OutputNote {
  size_t at;
  std::string text;
};

struct Output {
  // The fast path: the next free byte of the buffer and the end of the
  // room it may fill (no room at all while every line is handed on at its
  // end, on a terminal).
  char *next = nullptr;
  char *room_end = nullptr;
  // Counts the times the buffer started again (a flush): text written
  // since next was read is still in the buffer while the count is
  // unchanged.
  uint32_t resets = 0;
  Buffer<char> buffer; // OUT_SIZE bytes
  int fd = 0;
  bool line_mode = false;        // flush at every end of line (a terminal)
  bool fd_is_terminal = false;   // what out_init found for the descriptor
  std::string *memory = nullptr; // collects the text instead of fd, or null
  // With memory: diagnostics are held here, in order, instead of written.
  std::vector<OutputNote> *notes = nullptr;
  int error = 0; // errno of the first failed write, 0 while all succeed
  // With memory: the most bytes it may hold (0: no limit). Past it, or when
  // it cannot grow, the text stops there and overflow is set.
  size_t memory_limit = 0;
  bool overflow = false;
  char last = 0;             // the last byte handed to the sink
  FILE *diag_file = nullptr; // where diagnostics go: stderr or the -e log
};

// Sets up o (its buffer included) to write to fd, with diagnostics on
// diag_file; false when there is no memory for the buffer.
[[nodiscard]] bool out_open(Output *o, int fd, FILE *diag_file);
void out_close(Output *o); // releases the buffer; nothing is flushed
// The descriptor the text goes to from now on.
void out_init(Output *o, int fd);
// Collects the text in *sink instead (tests, the workers of -j); null goes
// back to the descriptor. With notes, diagnostics are held there too.
void out_to_memory(Output *o, std::string *sink,
                   std::vector<OutputNote> *notes = nullptr);
// Hands everything buffered on; ERR_WRITE when a write failed.
[[nodiscard]] int out_flush(Output *o);
// The errno of the first write that failed, 0 while every write succeeded.
// After a failure the text is no longer written anywhere.
int out_error(const Output *o);
void out_d(Output *o, int32_t v);     // %d
void out_d5(Output *o, int32_t v);    // %5d
void out_oct3(Output *o, unsigned v); // %03o
void out_hex4(Output *o, unsigned v); // %04X
void out_hex2(Output *o, unsigned v); // %02X
void out_i64(Output *o, int64_t v);   // decimal text of a 64-bit value
void out_f(Output *o, double v);      // %f
// The text of %f for v into text, unterminated; returns its end.
constexpr size_t F_TEXT_SIZE = 340; // sign, 309 digits, point, 6 decimals
char *format_f(double v, char *text);
// A diagnostic, after the listing text written so far.
void diag(Output *o, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// One character as a diagnostic (the -v progress dots).
void diag_char(Output *o, char c);
// A diagnostic's text as it stands.
void diag_text(Output *o, std::string_view text);
// text as a message or the header line shows it: every control byte
// (0x00-0x1F, 0x7F) as \xHH; with from_input (text from a class file) also
// every byte above 0x7F.
std::string shownText(std::string_view text, bool from_input);
// True unless the last byte written is inside a line (nothing written yet
// counts as a line's start).
bool out_at_line_start(const Output *o);

void out_bytes_slow(Output *o, const char *text, size_t n);
inline void out_bytes(Output *o, const char *text, size_t n) {
  size_t room = static_cast<size_t>(o->room_end - o->next);
  if (n <= 16 && room >= 16) {
    // A short text in two overlapping fixed-size copies, without a call.
    char *d = o->next;
    if (n >= 8) {
      memcpy(d, text, 8);
      memcpy(d + n - 8, text + n - 8, 8);
    } else if (n >= 4) {
      memcpy(d, text, 4);
      memcpy(d + n - 4, text + n - 4, 4);
    } else if (n != 0) {
      d[0] = text[0];
      d[n - 1] = text[n - 1];
      d[n / 2] = text[n / 2];
    }
    o->next = d + n;
  } else if (n <= room) {
    memcpy(o->next, text, n);
    o->next += n;
  } else {
    out_bytes_slow(o, text, n);
  }
}
inline void out_str(Output *o, const char *text) {
  out_bytes(o, text, strlen(text));
}
// "00" to "99", two characters each.
struct DecimalPairs {
  char text[200];
  constexpr DecimalPairs() : text() {
    for (int i = 0; i < 100; i++) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
inline constexpr DecimalPairs decimal_pairs{};
// The digits of v (below 100000) ending just before end, two at a time
// from the right.
inline void smallDecimalBefore(char *end, uint32_t v) {
  while (v >= 100) {
    unsigned r = v % 100;
    v /= 100;
    end -= 2;
    memcpy(end, decimal_pairs.text + 2 * r, 2);
  }
  if (v >= 10)
    memcpy(end - 2, decimal_pairs.text + 2 * v, 2);
  else
    end[-1] = static_cast<char>('0' + v);
}
// The fast paths of %u and %5u, for a number of at most five digits while
// the buffer has room for eight bytes: made in place, %5u over blanks
// written in one store. out_u_slow and out_u5_slow, the number writers'
// way, take the rest.
void out_u_slow(Output *o, uint32_t v);
void out_u5_slow(Output *o, uint32_t v);
inline void out_u(Output *o, uint32_t v) {
  if (v >= 100000 || o->room_end - o->next < 8) {
    out_u_slow(o, v);
    return;
  }
  unsigned n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
  smallDecimalBefore(o->next + n, v);
  o->next += n;
}
inline void out_u5(Output *o, uint32_t v) {
  if (v >= 100000 || o->room_end - o->next < 8) {
    out_u5_slow(o, v);
    return;
  }
  memcpy(o->next, "        ", 8); // the three past the field are scratch
  smallDecimalBefore(o->next + 5, v);
  o->next += 5;
}
inline void out_char(Output *o, char c) {
  if (o->next < o->room_end)
    *o->next++ = c;
  else
    out_bytes_slow(o, &c, 1);
}

#endif
