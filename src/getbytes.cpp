// Big-endian readers over bytes in memory (the single values and the byte
// copy are inline in the header), and the read of a whole input stream into
// memory.
#include "cursor.h"
#include "listing.h"
#include "vorpex.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int skip_bytes(Cursor *c, uint32_t count) {
  if (remaining(c) < count) {
    c->pos = c->end;
    return ERR_READ;
  }
  c->pos += count;
  return ERR_NONE;
}

// One input is held at a time, so one buffer serves every file; it grows to
// the largest input read.

static bool reserve(Listing *lc, size_t room) {
  return lc->in_data.reserve(room);
}

// The bytes a regular file still holds from the stream's position, or -1
// when the stream is no regular file (or its position is unknown).
static long long knownSize(FILE *f) {
  int fd = fileno(f);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  off_t at = ftello(f);
  if (at < 0)
    return -1;
  return at < st.st_size ? static_cast<long long>(st.st_size - at) : 0;
}

int readStream(Listing *lc, FILE *f, const uint8_t **data, size_t *size) {
  *data = lc->in_data.data();
  *size = 0;
  long long known = knownSize(f);
  size_t have = 0;
  if (known >= 0) {
    // One read of the size the file has; a file that shrank meanwhile gives
    // fewer bytes, one that grew is read as it was.
    if (!reserve(lc, static_cast<size_t>(known) + 1))
      return ERR_NO_MEMORY;
    // An empty rest still takes one read, so that a stream that cannot be
    // read says so.
    have = fread(lc->in_data.data(), 1,
                 known > 0 ? static_cast<size_t>(known) : 1, f);
  } else {
    for (;;) {
      if (have == lc->in_data.room() &&
          !reserve(lc,
                   lc->in_data.room() < 65536 ? 65536 : 2 * lc->in_data.room()))
        return ERR_NO_MEMORY;
      size_t got =
          fread(lc->in_data.data() + have, 1, lc->in_data.room() - have, f);
      have += got;
      if (got == 0 || feof(f) || ferror(f))
        break;
    }
  }
  if (ferror(f))
    return ERR_READ;
  *data = lc->in_data.data();
  *size = have;
  return ERR_NONE;
}

int readFile(Listing *lc, int fd, const uint8_t **data, size_t *size) {
  *data = lc->in_data.data();
  *size = 0;
  struct stat st;
  if (fstat(fd, &st) != 0)
    return ERR_READ;
  // A regular file is read at its size straight into the buffer, with no
  // stream buffer in between; anything else up to its end.
  size_t want = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  size_t have = 0;
  for (;;) {
    if (have == lc->in_data.room() &&
        !reserve(lc, want > have                  ? want + 1
                     : lc->in_data.room() < 65536 ? 65536
                                                  : 2 * lc->in_data.room()))
      return ERR_NO_MEMORY;
    ssize_t got =
        read(fd, lc->in_data.data() + have, lc->in_data.room() - have);
    if (got < 0)
      return ERR_READ;
    have += static_cast<size_t>(got);
    // A file that shrank meanwhile gives fewer bytes, one that grew is read
    // as it was.
    if (got == 0 || (want != 0 && have >= want))
      break;
  }
  *data = lc->in_data.data();
  *size = have;
  return ERR_NONE;
}
