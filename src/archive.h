// archive: a bounds-checked reader of zip containers (jar, zip, war, ear,
// jmod) with zlib inflation. Built only when zlib is found
// (VORPEX_HAVE_ZLIB).
//
// The reader trusts nothing in the archive. openArchive reads the end
// record (searched backwards over the last 64 KiB + 22 bytes), the zip64
// end record and locator when the end record's fields are saturated, the
// whole central directory and every entry's local header (whose name must
// be the directory's), and checks that every entry lies inside the file,
// before the central directory and clear of every other entry. Bytes in
// front of the archive (a launcher script, a self-extracting stub) shift
// every offset by their number, found as unzip and the JVM find it: the
// directory ends where the end records begin. extractArchiveEntry inflates
// one entry into a buffer of exactly its declared size and checks its
// CRC-32.
//
// Limits:
//   ARCHIVE_MAX_ENTRY      no entry above 64 MiB (declared size) is read;
//   ARCHIVE_MAX_DIRECTORY  no central directory above 256 MiB is read;
//   inflation budget       per archive, the larger of 1 GiB and 32 times
//                          the archive's size, charged by each entry's
//                          declared size as it is extracted.
// A deflated entry that declares more than 1032 times its compressed size
// (plus one block) is a size mismatch found without inflating: no deflate
// stream expands further.
//
// Memory: the entry records (with their names) and, during one
// extraction, that entry's output plus a 64 KiB input window. A named file
// is read piecewise with pread, never copied whole.
//
// Names are kept raw, byte for byte as the central directory stores them
// (no code-page conversion); they may hold any byte, NUL included. They
// are only ever printed, through appendArchiveName, never used as paths.
#ifndef VORPEX_ARCHIVE_H
#define VORPEX_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Error codes. Every code openArchive returns ends the archive (the message
// names the archive, or the entry in Archive::fault_name when that is set).
// A code extractArchiveEntry returns skips that entry (the message names the
// entry), except where archive_error[code].ends_archive says the archive
// ends there. The driver prints them as
//   Vorpex: Error: TEXT "NAME"
// with NAME the archive's name or ARCHIVE!/ENTRY (archiveEntryLabel).
enum {
  ARC_NONE = 0,
  ARC_NOT_ARCHIVE = 1,     // no end record: not a zip archive
  ARC_READ = 2,            // the source could not be read
  ARC_BAD_DIRECTORY = 3,   // end records or central directory malformed
  ARC_DIRECTORY_LARGE = 4, // central directory above ARCHIVE_MAX_DIRECTORY
  ARC_OUTSIDE = 5,         // an entry lies outside the file or in the dir
  ARC_OVERLAP = 6,         // two entries share bytes
  ARC_BUDGET = 7,          // the archive's inflation budget is spent
  ARC_BAD_HEADER = 8,      // an entry's local header is malformed
  ARC_ENCRYPTED = 9,       // flag bit 0
  ARC_UNSUPPORTED = 10,    // a method other than stored (0) or deflated (8)
  ARC_TOO_LARGE = 11,      // declared size above ARCHIVE_MAX_ENTRY
  ARC_BAD_DATA = 12,       // the deflate stream is corrupt or cut short
  ARC_SIZE_MISMATCH = 13,  // the data holds more or less than declared
  ARC_CRC_MISMATCH = 14,   // the CRC-32 of the data differs from the stored
  ARC_NO_MEMORY = 15,      // the entry's buffer could not be allocated
  ARC_NESTED_DEEP = 16,    // archives nested beyond the limits of nested.h
  ARC_COUNT = 17
};
struct ArchiveError {
  const char *text;
  bool ends_archive; // when extractArchiveEntry returns it
};
extern const ArchiveError archive_error[ARC_COUNT];

constexpr uint64_t ARCHIVE_MAX_ENTRY = 64ull << 20;
constexpr uint64_t ARCHIVE_MAX_DIRECTORY = 256ull << 20;
constexpr uint64_t ARCHIVE_MIN_BUDGET = 1ull << 30;
constexpr uint64_t ARCHIVE_BUDGET_FACTOR = 32;

// ---------------------------------------------------------------------------
// Where the archive's bytes are: a span in memory (standard input, held
// whole) or an open file read with pread. The span or the descriptor must
// outlive every Archive opened from it; the caller closes the descriptor.
struct ArchiveSource {
  const uint8_t *data; // the bytes, when fd < 0
  int fd;              // read with pread when >= 0
  uint64_t size;
  uint64_t start; // where byte 0 of the source lies in fd (a stored entry
                  // of an archive in the file), else 0
};
ArchiveSource archiveSourceFromMemory(const uint8_t *data, size_t size);
// A regular file open for reading (fileno of a FILE* is fine: pread leaves
// the stream's position alone). ARC_READ when fd is not a regular file;
// read such a stream whole and take archiveSourceFromMemory instead.
[[nodiscard]] int archiveSourceFromFd(int fd, ArchiveSource *out);
// Exactly n bytes at offset; ARC_READ when they are not all there.
[[nodiscard]] int readArchiveSource(const ArchiveSource &src, uint64_t offset,
                                    void *dst, size_t n);

// A part of src: size bytes at offset (which must lie inside src).
ArchiveSource archiveSourcePart(const ArchiveSource &src, uint64_t offset,
                                uint64_t size);

// True when src holds a zip end record where openArchive looks for one
// (with bytes in front of the archive or not): the test for a named file
// whose name does not say it is an archive.
bool archiveEndRecordFound(const ArchiveSource &src);

// True when the file at path holds no class but a zip end record: a file
// whose name says neither is then listed as an archive.
bool zipByContent(const std::string &path);

// True when the first bytes are a local header ("PK" 3 4), an empty
// archive's end record ("PK" 5 6) or a jmod's header ("JM" 1 0): the test
// for standard input.
bool archiveSignature(const uint8_t *head, size_t n);

// ---------------------------------------------------------------------------
// One central-directory entry.
struct ArchiveEntry {
  std::string name;         // raw bytes of the stored name
  uint16_t flags;           // general-purpose bits (0: encrypted, 3: descr.)
  uint16_t method;          // 0 stored, 8 deflated, others unsupported
  uint32_t crc;             // CRC-32 of the uncompressed bytes
  uint64_t compressed_size; // zip64 values when the extra field has them
  uint64_t size;            // declared uncompressed size
  uint64_t local_offset;    // of the local header, in the source
  uint64_t data_offset;     // of the entry's data, in the source
  int fault; // ARC_NONE, or why extractArchiveEntry will refuse the entry
};

struct Archive {
  ArchiveSource source;
  bool jmod; // a four-byte "JM" 1 0 header precedes the zip data
  // Where the zip data starts in the source, the origin of its offsets:
  // after a jmod's header (4) and any bytes in front of the archive.
  uint64_t base;
  std::vector<ArchiveEntry> entries; // central-directory order
  uint64_t budget_left;              // bytes extraction may still produce
  // After an ARC_OUTSIDE or ARC_OVERLAP from openArchive: the raw name of
  // the entry at fault (has_fault_name); else empty.
  bool has_fault_name;
  std::string fault_name;
};

// Reads the directory of the archive in src into *out. On failure *out
// holds no entries (but has_fault_name/fault_name may be set).
[[nodiscard]] int openArchive(const ArchiveSource &src, Archive *out);

// The bytes of one entry of a, exactly e.size of them, with the CRC
// checked; the budget of a is charged e.size. On failure *out is empty.
[[nodiscard]] int extractArchiveEntry(Archive *a, const ArchiveEntry &e,
                                      std::vector<uint8_t> *out);
// The two halves of it. claimArchiveEntry makes the checks that need no
// data and charges the budget (entries are claimed in directory order);
// readArchiveEntry then reads the bytes, and may run on any thread: it
// reads src with pread and touches nothing but *out.
[[nodiscard]] int claimArchiveEntry(Archive *a, const ArchiveEntry &e);
[[nodiscard]] int readArchiveEntry(const ArchiveSource &src,
                                   const ArchiveEntry &e,
                                   std::vector<uint8_t> *out);
// The same into dst, which holds e.size bytes (not cleared first).
[[nodiscard]] int readArchiveEntryInto(const ArchiveSource &src,
                                       const ArchiveEntry &e, uint8_t *dst);

// ---------------------------------------------------------------------------
// Names.
// Byte-for-byte equality with the raw entry name.
bool archiveEntryNameIs(const ArchiveEntry &e, std::string_view name);
// The entry lies under folder (which ends in '/'), at any depth; the folder
// entry itself is not under it. An empty folder holds every entry.
bool archiveEntryInFolder(const ArchiveEntry &e, std::string_view folder);
// The name ends in ".class".
bool archiveEntryIsClass(const ArchiveEntry &e);
// Appends a raw name for the header line and messages: bytes 0x20 to 0x7E
// other than '\' as they stand, every other byte as \xHH (two upper-case
// hex digits), so no name can reach a terminal as a control sequence.
void appendArchiveName(std::string *out, std::string_view raw);
// "ARCHIVE!/ENTRY": the archive's name as given, the entry's escaped.
std::string archiveEntryLabel(std::string_view archive, std::string_view raw);

#endif
