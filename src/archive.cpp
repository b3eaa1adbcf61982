// The zip container reader: end records, central directory, local headers,
// and extraction through zlib's raw inflate.
#include "archive.h"
#include "vorpex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

const ArchiveError archive_error[ARC_COUNT] = {
    {"No error", false},                          // ARC_NONE
    {"Not a zip archive", true},                  // ARC_NOT_ARCHIVE
    {"Cannot read archive", false},               // ARC_READ
    {"Corrupt archive directory", true},          // ARC_BAD_DIRECTORY
    {"Archive directory too large", true},        // ARC_DIRECTORY_LARGE
    {"Archive entry outside the file", true},     // ARC_OUTSIDE
    {"Overlapping archive entries", true},        // ARC_OVERLAP
    {"Archive inflation budget exhausted", true}, // ARC_BUDGET
    {"Corrupt archive entry header", false},      // ARC_BAD_HEADER
    {"Encrypted archive entry", false},           // ARC_ENCRYPTED
    {"Unsupported archive entry", false},         // ARC_UNSUPPORTED
    {"Archive entry too large", false},           // ARC_TOO_LARGE
    {"Corrupt archive entry data", false},        // ARC_BAD_DATA
    {"Archive entry size mismatch", false},       // ARC_SIZE_MISMATCH
    {"Archive entry CRC mismatch", false},        // ARC_CRC_MISMATCH
    {"Could not allocate enough memory", false},  // ARC_NO_MEMORY
    {"Archives nested too deep", false},          // ARC_NESTED_DEEP
};

// Record signatures and fixed sizes.
enum : uint32_t {
  SIG_LOCAL = 0x04034b50,
  SIG_CENTRAL = 0x02014b50,
  SIG_END = 0x06054b50,
  SIG_END64 = 0x06064b50,
  SIG_LOCATOR64 = 0x07064b50
};
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t END_SIZE = 22;
constexpr size_t END64_SIZE = 56;
constexpr size_t LOCATOR64_SIZE = 20;
constexpr size_t END_SEARCH = 65535 + END_SIZE;
constexpr size_t JMOD_HEADER = 4;
enum : uint16_t { FLAG_ENCRYPTED = 0x0001 };
enum : uint16_t { METHOD_STORED = 0, METHOD_DEFLATED = 8 };
enum : uint16_t { EXTRA_ZIP64 = 0x0001 };
// No deflate stream produces more than this many bytes per input byte.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;
constexpr size_t INPUT_WINDOW = 64 * 1024;

static uint16_t le16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
static uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
static uint64_t le64(const uint8_t *p) {
  return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4))
                                              << 32;
}

// offset + length lies within [0, limit], without overflow.
static bool fits(uint64_t offset, uint64_t length, uint64_t limit) {
  return offset <= limit && length <= limit - offset;
}

// ---------------------------------------------------------------------------
// Sources.

ArchiveSource archiveSourceFromMemory(const uint8_t *data, size_t size) {
  return ArchiveSource{data, -1, size, 0};
}

int archiveSourceFromFd(int fd, ArchiveSource *out) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
    return ARC_READ;
  *out = ArchiveSource{nullptr, fd, static_cast<uint64_t>(st.st_size), 0};
  return ARC_NONE;
}

ArchiveSource archiveSourcePart(const ArchiveSource &src, uint64_t offset,
                                uint64_t size) {
  if (src.fd < 0)
    return ArchiveSource{src.data + offset, -1, size, 0};
  return ArchiveSource{nullptr, src.fd, size, src.start + offset};
}

int readArchiveSource(const ArchiveSource &src, uint64_t offset, void *dst,
                      size_t n) {
  if (!fits(offset, n, src.size))
    return ARC_READ;
  if (src.fd < 0) {
    if (n != 0)
      std::copy_n(src.data + offset, n, static_cast<uint8_t *>(dst));
    return ARC_NONE;
  }
  uint8_t *to = static_cast<uint8_t *>(dst);
  offset += src.start;
  while (n > 0) {
    ssize_t got = pread(src.fd, to, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return ARC_READ; // an error, or the file shrank under us
    to += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return ARC_NONE;
}

bool archiveSignature(const uint8_t *head, size_t n) {
  if (n < 4)
    return false;
  if (head[0] == 'J' && head[1] == 'M' && head[2] == 1 && head[3] == 0)
    return true;
  uint32_t sig = le32(head);
  return sig == SIG_LOCAL || sig == SIG_END;
}

// ---------------------------------------------------------------------------
// The end records.

struct DirectoryPlace {
  uint64_t offset; // in the source
  uint64_t size;
  uint64_t count;
  bool zip64;
};

// Finds the end record in the last END_SEARCH bytes. A record whose comment
// reaches exactly to the end of the file wins; failing that, the last one
// whose comment fits.
static int findEndRecord(const ArchiveSource &src, uint64_t base,
                         uint64_t *end_at, uint8_t record[END_SIZE]) {
  uint64_t span = src.size - base;
  if (span < END_SIZE)
    return ARC_NOT_ARCHIVE;
  size_t window = static_cast<size_t>(std::min<uint64_t>(span, END_SEARCH));
  std::vector<uint8_t> tail;
  try {
    tail.resize(window);
  } catch (const std::bad_alloc &) {
    return ARC_NO_MEMORY;
  }
  uint64_t start = src.size - window;
  if (int rc = readArchiveSource(src, start, tail.data(), window))
    return rc;
  size_t fallback = SIZE_MAX;
  for (size_t i = window - END_SIZE + 1; i-- > 0;) {
    if (le32(&tail[i]) != SIG_END)
      continue;
    size_t comment = le16(&tail[i + 20]);
    if (i + END_SIZE + comment == window) {
      fallback = i;
      break;
    }
    if (i + END_SIZE + comment < window && fallback == SIZE_MAX)
      fallback = i;
  }
  if (fallback == SIZE_MAX)
    return ARC_NOT_ARCHIVE;
  *end_at = start + fallback;
  std::copy_n(&tail[fallback], END_SIZE, record);
  return ARC_NONE;
}

bool archiveEndRecordFound(const ArchiveSource &src) {
  uint64_t end_at;
  uint8_t record[END_SIZE];
  return findEndRecord(src, 0, &end_at, record) == ARC_NONE;
}

bool zipByContent(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool zip = false;
  uint8_t head[4];
  ArchiveSource src;
  if (archiveSourceFromFd(fd, &src) == ARC_NONE &&
      (readArchiveSource(src, 0, head, sizeof head) != ARC_NONE ||
       !classMagic(head, sizeof head)))
    zip = archiveEndRecordFound(src);
  (void)close(fd);
  return zip;
}

// Where the central directory is and how many records it holds, from the
// end record and, when its fields are saturated, the zip64 end record. The
// offsets the records give count from the start of the zip data; *shift is
// the number of bytes found in front of it (below), to be added to every
// one of them.
static int placeDirectory(const ArchiveSource &src, uint64_t base,
                          DirectoryPlace *dir, uint64_t *shift) {
  uint64_t end_at = 0;
  uint8_t end[END_SIZE] = {};
  if (int rc = findEndRecord(src, base, &end_at, end))
    return rc;
  uint16_t count16 = le16(end + 10);
  uint32_t size32 = le32(end + 12), offset32 = le32(end + 16);
  *dir = DirectoryPlace{offset32, size32, count16, false};
  // Where the records after the directory begin.
  uint64_t dir_end = end_at;
  bool saturated =
      count16 == 0xFFFF || size32 == 0xFFFFFFFF || offset32 == 0xFFFFFFFF;
  if (saturated && end_at - base >= LOCATOR64_SIZE) {
    uint64_t locator_at = end_at - LOCATOR64_SIZE;
    uint8_t locator[LOCATOR64_SIZE];
    if (int rc = readArchiveSource(src, locator_at, locator, sizeof locator))
      return rc;
    if (le32(locator) == SIG_LOCATOR64) {
      // The zip64 end record lies before its locator: where the locator
      // says or, when bytes in front of the archive have moved it, right
      // before the locator, where every writer puts it.
      uint64_t end64 = le64(locator + 8);
      if (!fits(end64, END64_SIZE, locator_at - base))
        return ARC_BAD_DIRECTORY;
      uint64_t record_at = base + end64;
      uint8_t record[END64_SIZE];
      if (int rc = readArchiveSource(src, record_at, record, sizeof record))
        return rc;
      if (le32(record) != SIG_END64) {
        record_at = locator_at - END64_SIZE;
        if (int rc = readArchiveSource(src, record_at, record, sizeof record))
          return rc;
        if (le32(record) != SIG_END64)
          return ARC_BAD_DIRECTORY;
      }
      *dir = DirectoryPlace{le64(record + 48), le64(record + 40),
                            le64(record + 32), true};
      dir_end = record_at;
    }
  }
  if (!fits(dir->offset, dir->size, dir_end - base))
    return ARC_BAD_DIRECTORY;
  // Bytes in front of the archive (a launcher script, a self-extracting
  // stub: cat stub app.jar > app) move every record by their number, and
  // the directory still ends where the end records begin: the distance
  // between that place and the end the records give is the shift, as
  // unzip and the JVM take it. A directory record must then stand at the
  // shifted place; where none does, the directory is where it says, with
  // a gap before the end records.
  *shift = dir_end - base - (dir->offset + dir->size);
  if (*shift != 0 && dir->size != 0) {
    uint8_t sig[4];
    if (int rc = readArchiveSource(src, base + *shift + dir->offset, sig,
                                   sizeof sig))
      return rc;
    if (le32(sig) != SIG_CENTRAL)
      *shift = 0;
  }
  dir->offset += base + *shift;
  return ARC_NONE;
}

// ---------------------------------------------------------------------------
// The central directory.

// The zip64 extra field: each saturated value of the record is replaced by
// the next eight bytes, in the order size, compressed size, offset.
static bool applyZip64(const uint8_t *extra, size_t n, bool want_size,
                       bool want_csize, bool want_offset, ArchiveEntry *e) {
  for (size_t at = 0; at + 4 <= n;) {
    uint16_t id = le16(extra + at), len = le16(extra + at + 2);
    if (len > n - at - 4)
      return false;
    if (id == EXTRA_ZIP64) {
      const uint8_t *p = extra + at + 4;
      size_t left = len;
      uint64_t *fields[] = {want_size ? &e->size : nullptr,
                            want_csize ? &e->compressed_size : nullptr,
                            want_offset ? &e->local_offset : nullptr};
      for (uint64_t *field : fields) {
        if (field == nullptr)
          continue;
        if (left < 8)
          return false;
        *field = le64(p);
        p += 8;
        left -= 8;
      }
      return true;
    }
    at += 4 + len;
  }
  return !want_size && !want_csize && !want_offset;
}

// Parses every record of the directory bytes into entries (offsets still
// relative to the zip data).
static int parseDirectory(const std::vector<uint8_t> &cd, uint64_t count,
                          bool zip64, std::vector<ArchiveEntry> *entries) {
  try {
    entries->reserve(static_cast<size_t>(
        std::min<uint64_t>(count, cd.size() / CENTRAL_SIZE)));
  } catch (const std::bad_alloc &) {
    return ARC_NO_MEMORY;
  }
  size_t at = 0;
  while (at < cd.size()) {
    if (cd.size() - at < CENTRAL_SIZE)
      return ARC_BAD_DIRECTORY;
    const uint8_t *r = cd.data() + at;
    if (le32(r) != SIG_CENTRAL)
      return ARC_BAD_DIRECTORY;
    size_t name_len = le16(r + 28), extra_len = le16(r + 30),
           comment_len = le16(r + 32);
    size_t record = CENTRAL_SIZE + name_len + extra_len + comment_len;
    if (record > cd.size() - at)
      return ARC_BAD_DIRECTORY;
    ArchiveEntry e{};
    e.flags = le16(r + 8);
    e.method = le16(r + 10);
    e.crc = le32(r + 16);
    e.compressed_size = le32(r + 20);
    e.size = le32(r + 24);
    e.local_offset = le32(r + 42);
    if (!applyZip64(r + CENTRAL_SIZE + name_len, extra_len,
                    e.size == 0xFFFFFFFF, e.compressed_size == 0xFFFFFFFF,
                    e.local_offset == 0xFFFFFFFF, &e))
      return ARC_BAD_DIRECTORY;
    try {
      e.name.assign(reinterpret_cast<const char *>(r + CENTRAL_SIZE), name_len);
      entries->push_back(std::move(e));
    } catch (const std::bad_alloc &) {
      return ARC_NO_MEMORY;
    }
    at += record;
  }
  // Writers without zip64 wrap the 16-bit count; accept that, nothing else.
  uint64_t found = entries->size();
  if (found != count && (zip64 || (found & 0xFFFF) != count))
    return ARC_BAD_DIRECTORY;
  return ARC_NONE;
}

// ---------------------------------------------------------------------------
// Local headers and the layout check.

struct Extent {
  uint64_t start, end;
  size_t entry;
};

// The local headers of a file lie mostly in directory order, so they are
// read through one window of the file: a run of small entries costs one
// read, not one per entry.
constexpr size_t LOCAL_WINDOW = 64 * 1024;
struct LocalWindow {
  uint64_t start = 0;
  size_t length = 0;
  uint8_t *bytes = nullptr; // LOCAL_WINDOW bytes
};

// The n bytes at offset of src: from the window (read again when they lie
// outside it), or copied into scratch.
static int readLocal(const ArchiveSource &src, LocalWindow *w, uint64_t offset,
                     size_t n, uint8_t *scratch, const uint8_t **out) {
  if (src.fd < 0 || n > LOCAL_WINDOW || !fits(offset, n, src.size)) {
    *out = scratch;
    return readArchiveSource(src, offset, scratch, n);
  }
  if (offset < w->start || offset + n > w->start + w->length) {
    uint64_t left = src.size - offset;
    size_t length =
        left < LOCAL_WINDOW ? static_cast<size_t>(left) : LOCAL_WINDOW;
    w->length = 0;
    if (int rc = readArchiveSource(src, offset, w->bytes, length))
      return rc;
    w->start = offset;
    w->length = length;
  }
  *out = w->bytes + (offset - w->start);
  return ARC_NONE;
}

// Reads the local header of e (and the name after it, in the same read),
// sets the entry's data offset and its fault, and gives the bytes it
// occupies. Only a position outside the zip data is an error here; a
// malformed header is the entry's fault.
static int placeEntry(const Archive &a, uint64_t limit, ArchiveEntry *e,
                      Extent *x, uint8_t *scratch, LocalWindow *w) {
  uint64_t header = a.base + e->local_offset;
  if (!fits(e->local_offset, LOCAL_SIZE, limit - a.base))
    return ARC_OUTSIDE;
  size_t n = LOCAL_SIZE + e->name.size();
  if (!fits(header, n, limit))
    n = LOCAL_SIZE;
  const uint8_t *local;
  if (int rc = readLocal(a.source, w, header, n, scratch, &local))
    return rc;
  x->start = header;
  x->end = header + LOCAL_SIZE;
  if (le32(local) != SIG_LOCAL) {
    e->fault = ARC_BAD_HEADER;
    return ARC_NONE;
  }
  size_t name_len = le16(local + 26);
  uint64_t data = header + LOCAL_SIZE + name_len + le16(local + 28);
  if (!fits(data, e->compressed_size, limit))
    return ARC_OUTSIDE;
  e->data_offset = data;
  x->end = data + e->compressed_size;
  // A local name other than the directory's would show the entry under a
  // second name to a tool that reads the local headers.
  if (name_len != e->name.size() ||
      !std::equal(
          e->name.begin(), e->name.end(), local + LOCAL_SIZE,
          [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; }))
    e->fault = ARC_BAD_HEADER;
  else if (e->flags & FLAG_ENCRYPTED)
    e->fault = ARC_ENCRYPTED;
  else if (e->method != METHOD_STORED && e->method != METHOD_DEFLATED)
    e->fault = ARC_UNSUPPORTED;
  else if (e->size > ARCHIVE_MAX_ENTRY)
    e->fault = ARC_TOO_LARGE;
  return ARC_NONE;
}

static int layEntries(Archive *a, uint64_t limit) {
  std::vector<Extent> extents;
  std::vector<uint8_t> scratch; // a local header and the longest name
  std::vector<uint8_t> window;
  try {
    extents.resize(a->entries.size());
    scratch.resize(LOCAL_SIZE + 0xFFFF);
    window.resize(LOCAL_WINDOW);
  } catch (const std::bad_alloc &) {
    return ARC_NO_MEMORY;
  }
  LocalWindow w;
  w.bytes = window.data();
  for (size_t i = 0; i < a->entries.size(); i++) {
    extents[i].entry = i;
    if (int rc = placeEntry(*a, limit, &a->entries[i], &extents[i],
                            scratch.data(), &w)) {
      a->has_fault_name = true;
      a->fault_name = a->entries[i].name;
      return rc;
    }
  }
  std::sort(extents.begin(), extents.end(),
            [](const Extent &l, const Extent &r) {
              return l.start != r.start ? l.start < r.start : l.entry < r.entry;
            });
  for (size_t i = 1; i < extents.size(); i++) {
    if (extents[i].start < extents[i - 1].end) {
      // Name the later entry of the two in directory order.
      size_t culprit = std::max(extents[i].entry, extents[i - 1].entry);
      a->has_fault_name = true;
      a->fault_name = a->entries[culprit].name;
      return ARC_OVERLAP;
    }
  }
  return ARC_NONE;
}

int openArchive(const ArchiveSource &src, Archive *out) {
  Archive &a = *out;
  a = Archive{};
  a.source = src;
  uint8_t head[4] = {0, 0, 0, 0};
  if (src.size >= JMOD_HEADER) {
    if (int rc = readArchiveSource(src, 0, head, sizeof head))
      return rc;
  }
  a.jmod = head[0] == 'J' && head[1] == 'M' && head[2] == 1 && head[3] == 0;
  a.base = a.jmod ? JMOD_HEADER : 0;
  a.budget_left =
      std::max(ARCHIVE_MIN_BUDGET, src.size > UINT64_MAX / ARCHIVE_BUDGET_FACTOR
                                       ? UINT64_MAX
                                       : src.size * ARCHIVE_BUDGET_FACTOR);

  DirectoryPlace dir{};
  uint64_t shift = 0;
  if (int rc = placeDirectory(src, a.base, &dir, &shift))
    return rc;
  a.base += shift;
  if (dir.size > ARCHIVE_MAX_DIRECTORY)
    return ARC_DIRECTORY_LARGE;
  std::vector<uint8_t> cd;
  try {
    cd.resize(static_cast<size_t>(dir.size));
  } catch (const std::bad_alloc &) {
    return ARC_NO_MEMORY;
  }
  int rc = readArchiveSource(src, dir.offset, cd.data(), cd.size());
  if (rc == ARC_NONE)
    rc = parseDirectory(cd, dir.count, dir.zip64, &a.entries);
  cd = std::vector<uint8_t>();
  // Entries lie between the start of the zip data and the directory.
  if (rc == ARC_NONE)
    rc = layEntries(&a, dir.offset);
  if (rc != ARC_NONE)
    a.entries.clear();
  return rc;
}

// ---------------------------------------------------------------------------
// Extraction.

static int inflateEntry(const ArchiveSource &src, const ArchiveEntry &e,
                        uint8_t *to) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
    return ARC_NO_MEMORY;
  std::vector<uint8_t> window;
  if (src.fd >= 0) {
    try {
      window.resize(static_cast<size_t>(
          std::min<uint64_t>(e.compressed_size, INPUT_WINDOW)));
    } catch (const std::bad_alloc &) {
      inflateEnd(&z);
      return ARC_NO_MEMORY;
    }
  }
  uint64_t fed = 0, produced = 0;
  uint8_t probe; // one byte past the declared size: anything here is excess
  int rc = ARC_NONE;
  int zr = Z_OK;
  while (rc == ARC_NONE) {
    if (z.avail_in == 0 && fed < e.compressed_size) {
      uint64_t piece = e.compressed_size - fed;
      if (src.fd >= 0) {
        piece = std::min<uint64_t>(piece, window.size());
        rc = readArchiveSource(src, e.data_offset + fed, window.data(),
                               static_cast<size_t>(piece));
        if (rc != ARC_NONE)
          break;
        z.next_in = window.data();
      } else {
        piece = std::min<uint64_t>(piece, UINT32_MAX);
        z.next_in = const_cast<Bytef *>(src.data + e.data_offset + fed);
      }
      z.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    bool overflow = produced == e.size;
    if (overflow) {
      z.next_out = &probe;
      z.avail_out = 1;
    } else {
      z.next_out = to + produced;
      z.avail_out = static_cast<uInt>(e.size - produced);
    }
    uInt room = z.avail_out;
    zr = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (overflow && z.avail_out == 0) {
      rc = ARC_SIZE_MISMATCH;
    } else if (zr == Z_STREAM_END) {
      break;
    } else if (zr == Z_BUF_ERROR && z.avail_in == 0 &&
               fed == e.compressed_size) {
      rc = ARC_BAD_DATA; // the stream stops short of its end
    } else if (zr != Z_OK && zr != Z_BUF_ERROR) {
      rc = zr == Z_MEM_ERROR ? ARC_NO_MEMORY : ARC_BAD_DATA;
    }
  }
  inflateEnd(&z);
  if (rc == ARC_NONE && produced != e.size)
    rc = ARC_SIZE_MISMATCH;
  return rc;
}

int claimArchiveEntry(Archive *a, const ArchiveEntry &e) {
  if (e.fault != ARC_NONE)
    return e.fault;
  if (e.method == METHOD_STORED && e.compressed_size != e.size)
    return ARC_SIZE_MISMATCH;
  if (e.method == METHOD_DEFLATED &&
      e.size / DEFLATE_MAX_RATIO > e.compressed_size)
    return ARC_SIZE_MISMATCH;
  if (e.size > a->budget_left)
    return ARC_BUDGET;
  a->budget_left -= e.size;
  return ARC_NONE;
}

int readArchiveEntryInto(const ArchiveSource &src, const ArchiveEntry &e,
                         uint8_t *dst) {
  int rc = e.method == METHOD_STORED
               ? readArchiveSource(src, e.data_offset, dst,
                                   static_cast<size_t>(e.size))
               : inflateEntry(src, e, dst);
  if (rc == ARC_NONE &&
      crc32(crc32(0, Z_NULL, 0), dst, static_cast<uInt>(e.size)) != e.crc)
    rc = ARC_CRC_MISMATCH;
  return rc;
}

int readArchiveEntry(const ArchiveSource &src, const ArchiveEntry &e,
                     std::vector<uint8_t> *out) {
  out->clear();
  try {
    out->resize(static_cast<size_t>(e.size));
  } catch (const std::bad_alloc &) {
    return ARC_NO_MEMORY;
  }
  int rc = readArchiveEntryInto(src, e, out->data());
  if (rc != ARC_NONE)
    *out = std::vector<uint8_t>();
  return rc;
}

int extractArchiveEntry(Archive *a, const ArchiveEntry &e,
                        std::vector<uint8_t> *out) {
  out->clear();
  if (int rc = claimArchiveEntry(a, e); rc != ARC_NONE)
    return rc;
  return readArchiveEntry(a->source, e, out);
}

// ---------------------------------------------------------------------------
// Names.

bool archiveEntryNameIs(const ArchiveEntry &e, std::string_view name) {
  return std::string_view(e.name) == name;
}

bool archiveEntryInFolder(const ArchiveEntry &e, std::string_view folder) {
  std::string_view name(e.name);
  return name.size() > folder.size() &&
         name.compare(0, folder.size(), folder) == 0;
}

bool archiveEntryIsClass(const ArchiveEntry &e) {
  static constexpr std::string_view suffix = ".class";
  std::string_view name(e.name);
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void appendArchiveName(std::string *out, std::string_view raw) {
  static const char hex[] = "0123456789ABCDEF";
  for (char c : raw) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      out->push_back(c);
    } else {
      char esc[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
      out->append(esc, sizeof esc);
    }
  }
}

std::string archiveEntryLabel(std::string_view archive, std::string_view raw) {
  std::string label(archive);
  label += "!/";
  appendArchiveName(&label, raw);
  return label;
}
