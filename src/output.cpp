// The one output buffer for listing text on standard output, and the
// number writers the listings use.
#include "vorpex.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <unistd.h>

// Placeholder formatting through snprintf until the own writers land.
static int out_fd = 1;
static std::string *out_memory;
static char out_buffer[1 << 16];
static size_t out_used;

void out_init(int fd) {
  out_fd = fd;
  out_used = 0;
}

void out_to_memory(std::string *sink) {
  (void)out_flush();
  out_memory = sink;
}

int out_flush() {
  if (out_memory != nullptr) {
    out_memory->append(out_buffer, out_used);
    out_used = 0;
    return ERR_NONE;
  }
  size_t done = 0;
  while (done < out_used) {
    ssize_t n = write(out_fd, out_buffer + done, out_used - done);
    if (n < 0)
      return ERR_WRITE;
    done += static_cast<size_t>(n);
  }
  out_used = 0;
  return ERR_NONE;
}

void out_bytes(const char *text, size_t n) {
  // Until every listing writes through this module, text meant for the
  // descriptor joins the stdio stream so the two cannot come out of order.
  if (out_memory == nullptr) {
    fwrite_unlocked(text, 1, n, stdout);
    return;
  }
  if (n > sizeof out_buffer - out_used) {
    (void)out_flush();
    if (n > sizeof out_buffer) {
      if (out_memory != nullptr)
        out_memory->append(text, n);
      else
        (void)!write(out_fd, text, n);
      return;
    }
  }
  memcpy(out_buffer + out_used, text, n);
  out_used += n;
}

void out_str(const char *text) { out_bytes(text, strlen(text)); }
void out_char(char c) {
  if (out_memory == nullptr) // the temporary bridge, as in out_bytes
    putchar_unlocked(c);
  else
    out_bytes(&c, 1);
}

static void out_format(const char *format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  if (out_memory == nullptr) { // the temporary bridge, as in out_bytes
    vprintf(format, ap);
    va_end(ap);
    return;
  }
  int n = vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n > 0)
    out_bytes(text, static_cast<size_t>(n));
}

void out_u(uint32_t v) { out_format("%u", v); }
void out_d(int32_t v) { out_format("%d", v); }
void out_u5(uint32_t v) { out_format("%5u", v); }
void out_d5(int32_t v) { out_format("%5d", v); }
void out_oct3(unsigned v) { out_format("%03o", v); }
void out_hex4(unsigned v) { out_format("%04X", v); }
void out_hex2(unsigned v) { out_format("%02X", v); }
void out_i64(int64_t v) { out_format("%lld", static_cast<long long>(v)); }
void out_f(double v) { out_format("%f", v); }

void diag(const char *format, ...) {
  (void)out_flush();
  va_list ap;
  va_start(ap, format);
  vfprintf(errfile, format, ap);
  va_end(ap);
}
