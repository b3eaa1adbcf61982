// cursor: big-endian readers over bytes in memory, the reader's only way
// to the input (inline here, skip_bytes in getbytes.cpp). Each checks what is
// left before it reads: a number cut off is ERR_EOF, a block cut off is
// ERR_READ. A cut-off read leaves the cursor at the end.
#ifndef VORPEX_CURSOR_H
#define VORPEX_CURSOR_H

#include "vorpex.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Cursor {
  const uint8_t *pos;
  const uint8_t *end;
};
inline size_t remaining(const Cursor *c) {
  return static_cast<size_t>(c->end - c->pos);
}
template <typename T> inline int get_number(Cursor *c, T *v, int width) {
  if (remaining(c) < static_cast<size_t>(width)) {
    c->pos = c->end;
    return ERR_EOF;
  }
  uint32_t value = 0;
  for (int i = 0; i < width; i++)
    value = (value << 8) | c->pos[i];
  c->pos += width;
  *v = static_cast<T>(value);
  return ERR_NONE;
}
[[nodiscard]] inline int get_signed_byte(Cursor *c, int8_t *v) {
  return get_number(c, v, 1);
}
[[nodiscard]] inline int get_unsigned_byte(Cursor *c, uint8_t *v) {
  return get_number(c, v, 1);
}
[[nodiscard]] inline int get_signed_word(Cursor *c, int16_t *v) {
  return get_number(c, v, 2);
}
[[nodiscard]] inline int get_unsigned_word(Cursor *c, uint16_t *v) {
  return get_number(c, v, 2);
}
[[nodiscard]] inline int get_signed_dword(Cursor *c, int32_t *v) {
  return get_number(c, v, 4);
}
[[nodiscard]] inline int get_unsigned_dword(Cursor *c, uint32_t *v) {
  return get_number(c, v, 4);
}
// Copies exactly count bytes; ERR_READ when they are not all there.
[[nodiscard]] inline int get_bytes(Cursor *c, uint8_t *dest, uint32_t count) {
  if (remaining(c) < count) {
    c->pos = c->end;
    return ERR_READ;
  }
  if (count != 0)
    memcpy(dest, c->pos, count);
  c->pos += count;
  return ERR_NONE;
}
// Moves count bytes on; ERR_READ when they are not all there.
[[nodiscard]] int skip_bytes(Cursor *c, uint32_t count);
#endif
