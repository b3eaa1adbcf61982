// Big-endian readers over a buffered input stream.
#include "vorpex.h"

// Last character read; shared by every reader, so none is reentrant.
static int ch;

// Reads `width` bytes most significant first into *v.
template <typename T> static int get_number(FILE *f, T *v, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; i++) {
    ch = getc_unlocked(f);
    if (ch == EOF) {
      *v = static_cast<T>(value);
      return feof(f) ? ERR_EOF : ERR_READ;
    }
    value = (value << 8) | static_cast<uint32_t>(ch);
  }
  *v = static_cast<T>(value);
  return ERR_NONE;
}

int get_signed_byte(FILE *f, int8_t *v) { return get_number(f, v, 1); }
int get_unsigned_byte(FILE *f, uint8_t *v) { return get_number(f, v, 1); }
int get_signed_word(FILE *f, int16_t *v) { return get_number(f, v, 2); }
int get_unsigned_word(FILE *f, uint16_t *v) { return get_number(f, v, 2); }
int get_signed_dword(FILE *f, int32_t *v) { return get_number(f, v, 4); }
int get_unsigned_dword(FILE *f, uint32_t *v) { return get_number(f, v, 4); }

int get_bytes(FILE *f, uint8_t *dest, int32_t count) {
  while (count > 0) {
    size_t got = fread(dest, 1, static_cast<size_t>(count), f);
    if (got == 0)
      return ERR_READ;
    dest += got;
    count -= static_cast<int32_t>(got);
  }
  return ERR_NONE;
}
