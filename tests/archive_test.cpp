// The archive reader: archives built here byte by byte (sound ones and
// hostile ones), the committed seed archives, and real jars and jmods of
// the machine when they are there.
#ifdef VORPEX_HAVE_ZLIB

#include "archive.h"
#include "classfile_writer.h"
#include "zip_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace zipw;

std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// A path that cannot be opened gives empty bytes, not an error, so each caller needs a check of
// its own before it relies on the content.
Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return Bytes(t.begin(), t.end());
}

// An archive held in a temporary file, read through its descriptor.
struct FileArchive {
  FILE *f = nullptr;
  ArchiveSource src{};
  // GoogleTest's ASSERT macros cannot stand in a constructor, so the steps are checked with
  // EXPECT.
  explicit FileArchive(const Bytes &bytes) {
    f = tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // The source reads through the descriptor and knows nothing of the stdio buffer, so the bytes
    // must be flushed before it is made.
    EXPECT_EQ(fflush(f), 0);
    EXPECT_EQ(archiveSourceFromFd(fileno(f), &src), ARC_NONE);
  }
  // Closing the stream closes the descriptor behind src, so this object must outlive every Archive
  // opened from it.
  ~FileArchive() { fclose(f); }
};

// Every entry's extraction result, by name.
std::map<std::string, int> extractAll(Archive *a) {
  // Codes are keyed by name: if two entries shared a name, the later code would replace the
  // earlier one, so the tests that compare this map use distinct names.
  std::map<std::string, int> codes;
  std::vector<uint8_t> bytes;
  for (const ArchiveEntry &e : a->entries)
    codes[e.name] = extractArchiveEntry(a, e, &bytes);
  return codes;
}

// --- Sound archives ---------------------------------------------------------

TEST(Archive, EntriesComeBackExactlyFromMemoryAndFromAFile) {
  std::string big;
  // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int. The numbers start to
  // repeat only after 100003 of them, far beyond deflate's 32 KiB window, and the text comes to
  // over a megabyte.
  for (int i = 0; i < 200000; i++) // beyond one 64 KiB input window
    big += std::to_string(i * 7919 % 100003) + ",";
  // The third value is the zip method, 0 for stored and 8 for deflate, and the fourth the flags.
  // Flag 0x0008 says that crc and sizes follow the data in a descriptor, so the local header
  // cannot be relied on for them and the directory must supply them.
  std::vector<ZEntry> entries = {
      {"a/Stored.class", "stored bytes", 0},
      {"a/Deflated.class", std::string(5000, 'x') + "tail"},
      {"empty-stored", "", 0},
      {"empty-deflated", ""},
      {"descriptor", "sizes from the directory", 8, 0x0008},
      {"zip64/Entry.class", "zip64 sizes and offset", 8, 0, true},
      {"big.txt", big},
  };
  // The shapes vary the frame while the entries stay the same, so one loop can demand the same
  // names, order and bytes of each. The fake end record is 4 signature bytes, 4 zeros, 4 bytes of
  // entry counts and 10 zeros, 22 in all. Its empty comment would end the file there, but " tail"
  // follows, so it stops 5 bytes short and must lose to the real record.
  struct Shape {
    const char *what;
    ZOptions options;
  } shapes[] = {
      {"plain", {}},
      {"comment", commentShape("a comment PK\5\6 inside")},
      // A whole end record inside the comment, whose own (empty) comment
      // fits: the record whose comment reaches the end of the file wins,
      // as unzip and the JVM choose.
      {"a fake end record in the comment",
       commentShape(std::string("lead PK\5\6", 9) + std::string(4, '\0') +
                    std::string("\1\0\1\0", 4) + std::string(10, '\0') +
                    " tail")},
      {"jmod", jmodShape()},
      {"zip64 end", zip64Shape()},
      {"stub in front", stubShape()},
      {"stub in front, zip64 end", stubShape(true)},
      {"gap before the end records", gapShape("not a directory record")},
  };
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.what);
    Bytes zip = buildZip(entries, shape.options);
    FileArchive file(zip);
    ArchiveSource sources[] = {archiveSourceFromMemory(zip.data(), zip.size()),
                               file.src};
    for (const ArchiveSource &src : sources) {
      Archive a;
      ASSERT_EQ(openArchive(src, &a), ARC_NONE);
      EXPECT_EQ(a.jmod, shape.options.jmod);
      // The base is the number of bytes in front of the zip proper: the stub's length, plus 4 for
      // the JM header of a jmod. The gap shape is held to the same sum, so bytes between directory
      // and end records must not count.
      EXPECT_EQ(a.base, shape.options.stub.size() + (a.jmod ? 4 : 0));
      // This has to be fatal, since the loop below indexes both lists with the same i.
      ASSERT_EQ(a.entries.size(), entries.size());
      for (size_t i = 0; i < entries.size(); i++) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(a.entries[i].name, entries[i].name);
        std::vector<uint8_t> out;
        ASSERT_EQ(extractArchiveEntry(&a, a.entries[i], &out), ARC_NONE);
        EXPECT_EQ(text(out), entries[i].data);
      }
    }
  }
}

TEST(Archive, EmptyArchiveHasNoEntries) {
  // With no entries there is no local header at the front; the file begins with the end record,
  // PK\5\6, and the signature check must accept that as well.
  Bytes zip = buildZip({});
  EXPECT_TRUE(archiveSignature(zip.data(), zip.size()));
  Archive a;
  ASSERT_EQ(openArchive(archiveSourceFromMemory(zip.data(), zip.size()), &a),
            ARC_NONE);
  EXPECT_TRUE(a.entries.empty());
}

TEST(Archive, SignatureTellsArchivesFromClassFiles) {
  const uint8_t cafe[] = {0xCA, 0xFE, 0xBA, 0xBE};
  const uint8_t local[] = {'P', 'K', 3, 4}, jmod[] = {'J', 'M', 1, 0};
  EXPECT_FALSE(archiveSignature(cafe, 4));
  EXPECT_TRUE(archiveSignature(local, 4));
  EXPECT_TRUE(archiveSignature(jmod, 4));
  // The same bytes as above, but with a length of 3: fewer than four bytes are never enough for a
  // match.
  EXPECT_FALSE(archiveSignature(local, 3));
}

// --- Names ------------------------------------------------------------------

TEST(ArchiveNames, PrintableBytesStandAndTheRestAreEscaped) {
  // Bytes from space to ~ stand for themselves, except the backslash. It is escaped too, so that a
  // raw name containing the text \x00 cannot look like an escaped zero byte. Escaping goes byte by
  // byte, so the two UTF-8 bytes of an accented letter give two escapes.
  struct {
    std::string raw, shown;
  } cases[] = {
      {"com/x/Y.class", "com/x/Y.class"},
      {"../../etc/passwd", "../../etc/passwd"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {"back\\slash", "back\\x5Cslash"},
      {"caf\xc3\xa9 \x7f~", "caf\\xC3\\xA9 \\x7F~"},
      {"tab\tnl\n", "tab\\x09nl\\x0A"},
  };
  for (const auto &c : cases) {
    std::string shown;
    appendArchiveName(&shown, c.raw);
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_EQ(archiveEntryLabel("app.jar", std::string("p/\x01.class")),
            "app.jar!/p/\\x01.class");
}

TEST(ArchiveNames, MatchingIsByteForByte) {
  ArchiveEntry e{};
  // The length 14 is 7 for com/x/Y, 1 for the zero byte and 6 for .class. A comparison that
  // stopped at the zero byte would take this entry for com/x/Y, which the checks below rule out.
  e.name = std::string("com/x/Y\0.class", 14);
  EXPECT_TRUE(archiveEntryNameIs(e, e.name));
  EXPECT_FALSE(archiveEntryNameIs(e, "com/x/Y"));
  EXPECT_TRUE(archiveEntryIsClass(e));
  EXPECT_TRUE(archiveEntryInFolder(e, "com/"));
  EXPECT_TRUE(archiveEntryInFolder(e, "com/x/"));
  // The empty folder is the root, which holds this entry too.
  EXPECT_TRUE(archiveEntryInFolder(e, ""));
  EXPECT_FALSE(archiveEntryInFolder(e, "com/y/"));
  EXPECT_FALSE(archiveEntryInFolder(e, "Com/"));
  ArchiveEntry folder{};
  folder.name = "com/x/";
  // A folder's own entry does not count as lying inside that folder; something must follow the
  // prefix.
  EXPECT_FALSE(archiveEntryInFolder(folder, "com/x/"));
  EXPECT_FALSE(archiveEntryIsClass(folder));
  ArchiveEntry upper{};
  upper.name = "A.CLASS";
  EXPECT_FALSE(archiveEntryIsClass(upper));
}

// --- Hostile archives -------------------------------------------------------

// Archives whose directory is at fault: openArchive refuses them whole.
TEST(ArchiveHostile, DirectoryFaultsEndTheArchive) {
  // 1000 directory records over the data of entry 0, 4 MiB of zeros that
  // deflate to about 4 KB: 4 GB claimed. The others' own local headers
  // carry one byte each.
  std::string zeros(4 << 20, '\0');
  std::vector<ZEntry> bomb = {{"bomb0", zeros}};
  int64_t packed = deflateRaw(zeros).size();
  uint32_t zeros_crc = crcOf(zeros);
  for (int i = 1; i < 1000; i++) {
    ZEntry e{"bomb" + std::to_string(i), ""};
    // The directory record is aimed at the local header of entry 0 instead of the entry's own.
    e.points_at = 0;
    e.payload = "x";
    e.size = zeros.size();
    e.csize = packed;
    // The value is XORed into the crc of the entry's data. For empty data that is 0 ^ zeros_crc =
    // zeros_crc, so size, packed size and crc all agree with the data of entry 0 and only the
    // sharing gives the record away.
    e.crc_xor = zeros_crc; // the crc of "" is 0
    bomb.push_back(e);
  }
  Bytes bomb_zip = buildZip(bomb);

  ZEntry into_cd{"into-directory", "data", 0};
  // Both sizes are raised together because a stored entry has equal ones; otherwise the entry
  // would also be at fault for a size mismatch.
  into_cd.csize = 200; // the data would run into the directory
  into_cd.size = 200;
  ZEntry outside{"outside", "data", 0};
  outside.offset = 1 << 20;
  ZEntry quoted{"quoted", "abc", 0};
  quoted.points_at = 0;
  ZEntry z64{"z64", "data"};
  z64.zip64 = true;
  ZEntry z64_overrun = z64; // the field runs 4 bytes past the extra area
  // The zip64 field holds two sizes and an offset of 8 bytes each, 24 in all, so a declared length
  // of 28 is 4 too many.
  z64_overrun.zip64_field = 28;
  // The locator points past itself, at a copy of the zip64 end record in
  // the comment.
  Bytes after_locator = buildZip({z64}, zip64Shape());
  {
    // With an empty comment the end record is the last 22 bytes, the zip64 locator the 20 before
    // it and the zip64 end record the 56 before that. The record is copied out before the vector
    // grows, since growth may invalidate iterators into it.
    size_t end = after_locator.size() - 22, locator = end - 20;
    Bytes record(after_locator.begin() + locator - 56,
                 after_locator.begin() + locator);
    after_locator[end + 20] = 56; // the comment's length
    after_locator.insert(after_locator.end(), record.begin(), record.end());
    // Bytes 8 to 15 of the locator hold the offset of the zip64 end record, low byte first. The
    // new value, end + 22, is where the comment starts and so where the copy lies. The shift is by
    // 8 * i, as multiplication binds tighter.
    for (int i = 0; i < 8; i++)
      after_locator[locator + 8 + i] =
          static_cast<uint8_t>((end + 22) >> 8 * i);
  }

  // Faults tied to one entry must name it, and faults of the directory as a whole carry a null
  // culprit. The count of 1 << 62 is so large that multiplying it by the 46 bytes of a minimal
  // directory record overflows 64 bits, so a reader has to bound the count without that product.
  struct Case {
    const char *what;
    Bytes zip;
    int code;
    const char *culprit; // named by the fault, or null
  } cases[] = {
      {"zip bomb of overlapping entries", bomb_zip, ARC_OVERLAP, "bomb1"},
      {"two names for one header", buildZip({{"first", "abc", 0}, quoted}),
       ARC_OVERLAP, "quoted"},
      {"two names for one header, behind a stub",
       buildZip({{"first", "abc", 0}, quoted}, stubShape()), ARC_OVERLAP,
       "quoted"},
      {"entry running into the directory", buildZip({into_cd}), ARC_OUTSIDE,
       "into-directory"},
      {"local header outside the file", buildZip({{"a", "b"}, outside}),
       ARC_OUTSIDE, "outside"},
      {"entry running into the directory, behind a stub",
       buildZip({into_cd}, stubShape(true)), ARC_OUTSIDE, "into-directory"},
      {"directory outside the file",
       buildZip({{"a", "b"}}, directoryAt(1 << 30)), ARC_BAD_DIRECTORY,
       nullptr},
      {"zip64 with a huge entry count",
       buildZip({z64}, zip64Shape(int64_t(1) << 62)), ARC_BAD_DIRECTORY,
       nullptr},
      {"zip64 end record after its locator", after_locator, ARC_BAD_DIRECTORY,
       nullptr},
      {"zip64 field past the extra area", buildZip({z64_overrun}),
       ARC_BAD_DIRECTORY, nullptr},
      {"more entries declared than present",
       buildZip({{"a", "b"}}, countShape(2)), ARC_BAD_DIRECTORY, nullptr},
      {"not an archive", Bytes(100, 'P'), ARC_NOT_ARCHIVE, nullptr},
      {"nothing at all", Bytes(), ARC_NOT_ARCHIVE, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FileArchive file(c.zip);
    ArchiveSource sources[] = {
        archiveSourceFromMemory(c.zip.data(), c.zip.size()), file.src};
    for (const ArchiveSource &src : sources) {
      Archive a;
      EXPECT_EQ(openArchive(src, &a), c.code);
      // A refusal leaves no entries behind, even where records before the faulty one were sound.
      EXPECT_TRUE(a.entries.empty());
      EXPECT_EQ(a.has_fault_name, c.culprit != nullptr);
      if (c.culprit != nullptr) {
        EXPECT_EQ(a.fault_name, c.culprit);
      }
    }
    EXPECT_TRUE(archive_error[c.code].ends_archive);
  }
  // This guards the test itself: the archive that claims 4 GB must really be a small file.
  EXPECT_LT(bomb_zip.size(), 100000u);
}

// Archives with one bad entry among good ones: that entry alone fails.
TEST(ArchiveHostile, EntryFaultsSkipTheEntry) {
  std::string data = "the quick brown fox jumps over the lazy dog";
  auto entry = [&](const char *name, uint16_t method = 8) {
    return ZEntry{name, data, method};
  };
  std::vector<ZEntry> entries = {entry("good-before")};
  std::map<std::string, int> expected = {{"good-before", ARC_NONE}};
  // The entry is taken by value and stored with its expected code, so the variable e below can be
  // reused for the next case. Names must be unique, as the expected codes are keyed by them.
  auto add = [&](ZEntry e, int code) {
    expected[e.name] = code;
    entries.push_back(e);
  };
  ZEntry e = entry("smaller-deflated");
  // The text has 43 bytes, so this entry declares 42 and the next one 44; the reader must notice
  // both a stream that goes on too long and one that ends early.
  e.size = data.size() - 1;
  add(e, ARC_SIZE_MISMATCH);
  e = entry("larger-deflated");
  e.size = data.size() + 1;
  add(e, ARC_SIZE_MISMATCH);
  e = entry("smaller-stored", 0);
  e.size = data.size() - 1;
  add(e, ARC_SIZE_MISMATCH);
  e = entry("huge-declared");
  // This lies just below 0xFFFFFFFF, the value that sends a reader to the zip64 field, so it
  // counts as a plain size of almost 4 GiB.
  e.size = 0xFFFFFFF0;
  add(e, ARC_TOO_LARGE);
  e = entry("beyond-deflate-ratio");
  // Deflate expands at most about 1032 to 1, so a few dozen bytes can give some tens of KiB but
  // never 1 MiB.
  e.size = 1 << 20; // from a few dozen bytes
  add(e, ARC_SIZE_MISMATCH);
  e = entry("bad-crc");
  // This flips the lowest bit of the recorded crc; the data itself inflates correctly and to the
  // right size.
  e.crc_xor = 1;
  add(e, ARC_CRC_MISMATCH);
  e = entry("bad-crc-stored", 0);
  e.crc_xor = 1;
  add(e, ARC_CRC_MISMATCH);
  e = entry("encrypted");
  e.flags = 1;
  add(e, ARC_ENCRYPTED);
  add(entry("bzip2", 12), ARC_UNSUPPORTED);
  e = entry("bad-local-header");
  e.bad_local = true;
  add(e, ARC_BAD_HEADER);
  e = entry("local-name-differs"); // the entry under a second name
  // The two names have the same length and differ only in case, so comparing lengths, or ignoring
  // case, would miss it.
  e.local_name = "local-name-DIFFERS";
  add(e, ARC_BAD_HEADER);
  e = entry("local-name-longer");
  // Here the directory's name is a prefix of the local one, so comparing only as many bytes as the
  // directory's name has would miss it.
  e.local_name = "local-name-longer.class";
  add(e, ARC_BAD_HEADER);
  e = entry("corrupt-stream");
  // The low three bits of the first byte are all set: a final block of type 3, which deflate
  // reserves, so inflating fails at once.
  e.payload = std::string("\xff\xff\xff\xff\xff\xff", 6);
  add(e, ARC_BAD_DATA);
  e = entry("cut-stream");
  // The first 10 bytes are a correct start, but the input runs out before the stream's end.
  e.payload = deflateRaw(data).substr(0, 10);
  add(e, ARC_BAD_DATA);
  // Extraction writes to a buffer and not to a path, so odd names do not make an entry fail.
  add(entry("../../etc/passwd"), ARC_NONE);
  add(entry("\x1b]0;title\x07"), ARC_NONE);
  // Built without the entry helper, whose const char * parameter would end the name at the zero
  // byte.
  ZEntry nul{std::string("nul\0name", 8), data};
  add(nul, ARC_NONE);
  add(entry("good-after"), ARC_NONE);

  for (const ZOptions &shape : {ZOptions{}, stubShape()}) {
    Bytes zip = buildZip(entries, shape);
    FileArchive file(zip);
    ArchiveSource sources[] = {archiveSourceFromMemory(zip.data(), zip.size()),
                               file.src};
    for (const ArchiveSource &src : sources) {
      Archive a;
      ASSERT_EQ(openArchive(src, &a), ARC_NONE);
      ASSERT_EQ(a.entries.size(), entries.size());
      // All entries go through one Archive in turn, so good-after also shows that the failures
      // before it did no harm to its state. Comparing whole maps catches missing and extra names
      // too.
      EXPECT_EQ(extractAll(&a), expected);
    }
  }
  for (const auto &[name, code] : expected)
    EXPECT_FALSE(archive_error[code].ends_archive) << name;
}

TEST(ArchiveHostile, BudgetEndsTheArchive) {
  Bytes zip = buildZip({{"a", std::string(1000, 'a')}, {"b", "b"}});
  Archive a;
  ASSERT_EQ(openArchive(archiveSourceFromMemory(zip.data(), zip.size()), &a),
            ARC_NONE);
  EXPECT_EQ(a.budget_left, ARCHIVE_MIN_BUDGET);
  // The budget is counted in extracted bytes. Entry a takes exactly the 1000 that are left, which
  // is allowed, and the single byte of b is then one too many.
  a.budget_left = 1000;
  std::vector<uint8_t> out;
  EXPECT_EQ(extractArchiveEntry(&a, a.entries[0], &out), ARC_NONE);
  EXPECT_EQ(extractArchiveEntry(&a, a.entries[1], &out), ARC_BUDGET);
  EXPECT_TRUE(archive_error[ARC_BUDGET].ends_archive);
}

// An entry of exactly the size limit is read, one byte more is not. The
// zeros deflate to about 64 KiB, made and summed a MiB at a time.
TEST(ArchiveHostile, EntriesUpToTheSizeLimit) {
  std::string mib(1 << 20, '\0');
  z_stream z{};
  // Negative window bits make raw deflate without the zlib header and trailer, which is the form a
  // zip entry holds.
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string packed;
  uint32_t crc = 0;
  std::vector<char> chunk(1 << 16);
  for (uint64_t done = 0; done < ARCHIVE_MAX_ENTRY; done += mib.size()) {
    crc = static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(mib.data()), 1 << 20));
    z.next_in = reinterpret_cast<Bytef *>(mib.data());
    z.avail_in = static_cast<uInt>(mib.size());
    // The stream is finished only when done lands exactly on the limit, so this needs
    // ARCHIVE_MAX_ENTRY to be a whole number of MiB.
    bool last = done + mib.size() == ARCHIVE_MAX_ENTRY;
    int zr;
    // A full output chunk may mean that more is waiting, so deflate is called again until it
    // leaves room. On the last MiB the loop goes on to Z_STREAM_END, without which the stream
    // would lack its end.
    do {
      z.next_out = reinterpret_cast<Bytef *>(chunk.data());
      z.avail_out = static_cast<uInt>(chunk.size());
      zr = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(chunk.data(), chunk.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && zr != Z_STREAM_END));
  }
  deflateEnd(&z);
  ZEntry at{"at-limit", ""}, over{"over-limit", ""};
  at.size = ARCHIVE_MAX_ENTRY;
  // Both entries carry the same stream. The second would also be a size mismatch, one byte short
  // of its claim, so the expected ARC_TOO_LARGE shows that the limit is judged first.
  over.size = ARCHIVE_MAX_ENTRY + 1;
  for (ZEntry *e : {&at, &over}) {
    e->payload = packed;
    e->crc_xor = crc; // the crc of "" is 0
  }
  Bytes zip = buildZip({at, over});
  Archive a;
  ASSERT_EQ(openArchive(archiveSourceFromMemory(zip.data(), zip.size()), &a),
            ARC_NONE);
  std::vector<uint8_t> out;
  EXPECT_EQ(extractArchiveEntry(&a, a.entries[0], &out), ARC_NONE);
  EXPECT_EQ(out.size(), ARCHIVE_MAX_ENTRY);
  EXPECT_EQ(extractArchiveEntry(&a, a.entries[1], &out), ARC_TOO_LARGE);
}

// Every truncation and every single-byte change of a small real jar ends
// in a code or in entries, and what does extract is what was stored.
TEST(ArchiveHostile, TruncatedAndDamagedJar) {
  Bytes plain = readFile(VORPEX_SOURCE_DIR "/fuzz/archive_corpus/hello.jar");
  // A missing seed reads as empty bytes, and the loops below would then pass without testing
  // anything.
  ASSERT_GT(plain.size(), 100u);
  const std::string stub = stubShape().stub;
  Bytes stubbed(stub.begin(), stub.end());
  stubbed.insert(stubbed.end(), plain.begin(), plain.end());
  for (const Bytes &jar : {plain, stubbed}) {
    // The end record is the last thing in the file, so cutting even one byte damages it and each
    // shorter length, zero included, must be refused.
    for (size_t n = 0; n < jar.size(); n++) {
      Archive a;
      EXPECT_NE(openArchive(archiveSourceFromMemory(jar.data(), n), &a),
                ARC_NONE)
          << n;
    }
    for (size_t i = 0; i < jar.size(); i++) {
      Bytes bent = jar;
      // XOR with a nonzero value changes the byte whatever it was, so no round repeats the
      // undamaged jar.
      bent[i] ^= 0x5A;
      Archive a;
      // A refusal is a fine outcome here. If the archive still opens, entries may fail one by one,
      // but one that extracts must have the size its directory record gives.
      if (openArchive(archiveSourceFromMemory(bent.data(), bent.size()), &a))
        continue;
      for (const ArchiveEntry &e : a.entries) {
        std::vector<uint8_t> out;
        if (extractArchiveEntry(&a, e, &out) == ARC_NONE) {
          EXPECT_EQ(out.size(), e.size);
        }
      }
    }
  }
}

// --- The committed seeds and the machine's own archives ---------------------

void expectAllExtract(const std::string &path, bool jmod) {
  Bytes bytes = readFile(path);
  // The stream stays open until both sources are done, because the second reads through its
  // descriptor. A failed ASSERT returns from this helper only, so the calling test goes on.
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ArchiveSource file{};
  ASSERT_EQ(archiveSourceFromFd(fileno(f), &file), ARC_NONE);
  ArchiveSource sources[] = {
      archiveSourceFromMemory(bytes.data(), bytes.size()), file};
  for (const ArchiveSource &src : sources) {
    Archive a;
    ASSERT_EQ(openArchive(src, &a), ARC_NONE) << path;
    EXPECT_EQ(a.jmod, jmod);
    std::vector<uint8_t> out;
    for (const ArchiveEntry &e : a.entries) {
      ASSERT_EQ(extractArchiveEntry(&a, e, &out), ARC_NONE)
          << path << "!/" << e.name;
      if (archiveEntryIsClass(e)) {
        // Fatal, so that the look at the first byte, the start of the class file magic CAFEBABE,
        // never touches an empty buffer.
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(out[0], 0xCA) << e.name;
      }
    }
  }
  fclose(f);
}

TEST(ArchiveReal, SeedArchives) {
  const char *seeds[] = {"hello.jar", "stored.zip", "zip64.zip", "comment.zip",
                         "m.jmod",    "empty.zip",  "stub.jar",  "stub64.zip"};
  for (const char *seed : seeds)
    expectAllExtract(std::string(VORPEX_SOURCE_DIR "/fuzz/archive_corpus/") +
                         seed,
                     std::string(seed).find(".jmod") != std::string::npos);
}

// The number of entries unzip sees, or -1 without unzip.
long unzipCount(const std::string &path) {
  std::string command = "unzip -Z1 '" + path + "' 2>/dev/null | wc -l";
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr)
    return -1;
  long n = -1;
  if (fscanf(p, "%ld", &n) != 1)
    n = -1;
  return pclose(p) == 0 ? n : -1;
}

TEST(ArchiveReal, CommonsLang3Jar) {
  const std::string jar = "/usr/share/java/commons-lang3.jar";
  if (access(jar.c_str(), R_OK) != 0)
    GTEST_SKIP() << jar << " absent";
  expectAllExtract(jar, false);
  Bytes bytes = readFile(jar);
  Archive a;
  ASSERT_EQ(
      openArchive(archiveSourceFromMemory(bytes.data(), bytes.size()), &a),
      ARC_NONE);
  long expected = unzipCount(jar);
  if (expected >= 0) {
    EXPECT_EQ(static_cast<long>(a.entries.size()), expected);
  }
}

// What a shell command writes on standard output, whatever its status
// (unzip warns about bytes in front with status 1).
std::string commandOutput(const std::string &command) {
  std::string text;
  if (FILE *p = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    // The output is appended by count and not as a C string, because the bytes of a class file
    // contain zeros. If the command cannot be started, the result is empty.
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
      text.append(chunk, n);
    pclose(p);
  }
  return text;
}

// The seed jar and the seed zip64 archive behind a launcher script: the
// names as unzip lists them and each entry's bytes as unzip extracts them;
// the jar's names as the JVM's jar tool lists them (the JVM reads no zip64
// archive with bytes in front).
TEST(ArchiveReal, StubInFrontReadsAsUnzipAndTheJvmReadIt) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "unzip absent";
  bool jar_tool = std::system("command -v jar >/dev/null 2>&1") == 0;
  for (const std::string seed : {"hello.jar", "zip64.zip"}) {
    SCOPED_TRACE(seed);
    const std::string stub = stubShape().stub;
    Bytes bytes(stub.begin(), stub.end());
    Bytes zip = readFile(VORPEX_SOURCE_DIR "/fuzz/archive_corpus/" + seed);
    bytes.insert(bytes.end(), zip.begin(), zip.end());
    cfw::TempFile file(bytes, "exe." + seed);
    Archive a;
    ASSERT_EQ(
        openArchive(archiveSourceFromMemory(bytes.data(), bytes.size()), &a),
        ARC_NONE);
    ASSERT_FALSE(a.entries.empty());
    // Names are joined in directory order, one a line, so the comparisons with the tools check the
    // order as well as the set.
    std::string names;
    for (const ArchiveEntry &e : a.entries) {
      names += e.name + "\n";
      std::vector<uint8_t> out;
      ASSERT_EQ(extractArchiveEntry(&a, e, &out), ARC_NONE);
      EXPECT_EQ(text(out), commandOutput("unzip -p '" + file.path() + "' '" +
                                         e.name + "' 2>/dev/null"))
          << e.name;
    }
    // The string carries the redirection too, so it has to come last in each command.
    std::string quoted = "'" + file.path() + "' 2>/dev/null";
    EXPECT_EQ(names, commandOutput("unzip -Z1 " + quoted));
    if (jar_tool && seed == "hello.jar") {
      EXPECT_EQ(names, commandOutput("jar tf " + quoted));
    }
  }
}

// Follows the javac link to the real file and goes from its folder to jmods: /opt/jdk/bin/javac
// gives /opt/jdk/bin/../jmods. Without javac the line is empty, no slash is found and the result
// is empty; the caller then looks for /java.base.jmod and skips if it is absent.
std::string jdkJmods() {
  FILE *p = popen("readlink -f \"$(command -v javac)\" 2>/dev/null", "r");
  if (p == nullptr)
    return "";
  char line[4096] = "";
  if (fgets(line, sizeof line, p) == nullptr)
    line[0] = '\0';
  pclose(p);
  std::string javac(line);
  while (!javac.empty() && javac.back() == '\n')
    javac.pop_back();
  size_t slash = javac.rfind('/');
  return slash == std::string::npos ? "" : javac.substr(0, slash) + "/../jmods";
}

TEST(ArchiveReal, JdkJmod) {
  std::string jmod = jdkJmods() + "/java.base.jmod";
  if (access(jmod.c_str(), R_OK) != 0)
    GTEST_SKIP() << "no java.base.jmod";
  expectAllExtract(jmod, true);
  Bytes bytes = readFile(jmod);
  Archive a;
  ASSERT_EQ(
      openArchive(archiveSourceFromMemory(bytes.data(), bytes.size()), &a),
      ARC_NONE);
  // A jmod keeps its classes under classes/, so both names are looked up with that prefix, byte
  // for byte.
  bool object = false, module_info = false;
  for (const ArchiveEntry &e : a.entries) {
    object = object || archiveEntryNameIs(e, "classes/java/lang/Object.class");
    module_info =
        module_info || archiveEntryNameIs(e, "classes/module-info.class");
  }
  EXPECT_TRUE(object);
  EXPECT_TRUE(module_info);
}

} // namespace

#endif
