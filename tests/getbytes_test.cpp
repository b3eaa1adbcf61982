// The big-endian stream readers. Every reader is run on seekable
// streams and on pipes; the failure codes are checked for end of input
// (ERR_EOF from a single-value reader, ERR_READ from get_bytes) and for a
// stream that cannot be read at all (ERR_READ from both).
#include "classfile_writer.h"
#include "vorpex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using cfw::Bytes;
using cfw::FilePtr;

FilePtr openStream(const Bytes &data, bool pipe) {
  return pipe ? cfw::openPipe(data) : cfw::openBytes(data);
}

// One reader call on a fresh stream holding data: the code, the value and
// the next byte left in the stream (EOF when none).
template <typename T> struct Outcome {
  int rc;
  T value;
  int next;
};
template <typename T>
Outcome<T> readOne(int (*reader)(FILE *, T *), const Bytes &data, bool pipe) {
  FilePtr f = openStream(data, pipe);
  T value{};
  int rc = reader(f.get(), &value);
  int next = std::fgetc(f.get());
  return {rc, value, next};
}

struct UnsignedCase {
  const char *what;
  Bytes data;
  int rc;
  uint32_t value; // checked only when rc is ERR_NONE
  int next;       // the byte after the number, or EOF
};

TEST(GetBytes, UnsignedByte) {
  const UnsignedCase cases[] = {
      {"zero", {0x00}, ERR_NONE, 0x00, EOF},
      {"high bit", {0xFF, 0x12}, ERR_NONE, 0xFF, 0x12},
      {"0x80", {0x80}, ERR_NONE, 0x80, EOF},
      {"empty", {}, ERR_EOF, 0, EOF},
  };
  for (bool pipe : {false, true})
    for (const UnsignedCase &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      Outcome<uint8_t> o = readOne(get_unsigned_byte, c.data, pipe);
      EXPECT_EQ(o.rc, c.rc);
      if (c.rc == ERR_NONE) {
        EXPECT_EQ(o.value, c.value);
      }
      EXPECT_EQ(o.next, c.next);
    }
}

TEST(GetBytes, UnsignedWord) {
  const UnsignedCase cases[] = {
      {"00 01 is 1", {0x00, 0x01}, ERR_NONE, 1, EOF},
      {"01 00 is 256", {0x01, 0x00}, ERR_NONE, 256, EOF},
      {"FF FE is 65534", {0xFF, 0xFE}, ERR_NONE, 65534, EOF},
      {"CA FE, then more", {0xCA, 0xFE, 0x42}, ERR_NONE, 0xCAFE, 0x42},
      {"ends after the first byte", {0x12}, ERR_EOF, 0, EOF},
      {"empty", {}, ERR_EOF, 0, EOF},
  };
  for (bool pipe : {false, true})
    for (const UnsignedCase &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      Outcome<uint16_t> o = readOne(get_unsigned_word, c.data, pipe);
      EXPECT_EQ(o.rc, c.rc);
      if (c.rc == ERR_NONE) {
        EXPECT_EQ(o.value, c.value);
      }
      EXPECT_EQ(o.next, c.next);
    }
}

TEST(GetBytes, UnsignedDword) {
  const UnsignedCase cases[] = {
      {"CA FE BA BE", {0xCA, 0xFE, 0xBA, 0xBE}, ERR_NONE, 0xCAFEBABE, EOF},
      {"80 00 00 00", {0x80, 0, 0, 0}, ERR_NONE, 2147483648u, EOF},
      {"00 00 00 01", {0, 0, 0, 1}, ERR_NONE, 1, EOF},
      {"FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF}, ERR_NONE, 0xFFFFFFFFu, EOF},
      {"then more", {1, 2, 3, 4, 5}, ERR_NONE, 0x01020304, 5},
      {"ends after one byte", {0x01}, ERR_EOF, 0, EOF},
      {"ends after two bytes", {0x01, 0x02}, ERR_EOF, 0, EOF},
      {"ends after three bytes", {0x01, 0x02, 0x03}, ERR_EOF, 0, EOF},
      {"empty", {}, ERR_EOF, 0, EOF},
  };
  for (bool pipe : {false, true})
    for (const UnsignedCase &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      Outcome<uint32_t> o = readOne(get_unsigned_dword, c.data, pipe);
      EXPECT_EQ(o.rc, c.rc);
      if (c.rc == ERR_NONE) {
        EXPECT_EQ(o.value, c.value);
      }
      EXPECT_EQ(o.next, c.next);
    }
}

// The signed readers take the same bytes and give the two's-complement view
// of the same bits.
TEST(GetBytes, SignedReadersViewTheSameBits) {
  struct Case {
    Bytes data;
    int8_t b;
    int16_t w;
    int32_t d;
  };
  const Case cases[] = {
      {{0x00, 0x01, 0x00, 0x00}, 0, 1, 0x00010000},
      {{0xFF, 0xFE, 0xFF, 0xFE}, -1, -2, -65538},
      {{0x80, 0x00, 0x00, 0x00}, -128, -32768, INT32_MIN},
      {{0x7F, 0xFF, 0xFF, 0xFF}, 127, 32767, INT32_MAX},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1, -1, -1},
      {{0xCA, 0xFE, 0xBA, 0xBE}, -54, -13570, int32_t(0xCAFEBABEu)},
  };
  for (bool pipe : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.data) +
                   (pipe ? " (pipe)" : " (file)"));
      Outcome<int8_t> b = readOne(get_signed_byte, c.data, pipe);
      EXPECT_EQ(b.rc, ERR_NONE);
      EXPECT_EQ(b.value, c.b);
      EXPECT_EQ(b.next, c.data[1]);
      Outcome<int16_t> w = readOne(get_signed_word, c.data, pipe);
      EXPECT_EQ(w.rc, ERR_NONE);
      EXPECT_EQ(w.value, c.w);
      EXPECT_EQ(w.next, c.data[2]);
      Outcome<int32_t> d = readOne(get_signed_dword, c.data, pipe);
      EXPECT_EQ(d.rc, ERR_NONE);
      EXPECT_EQ(d.value, c.d);
      EXPECT_EQ(d.next, EOF);
    }
}

TEST(GetBytes, SignedReadersFailWithEofWhenCutOff) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    EXPECT_EQ(readOne(get_signed_byte, {}, pipe).rc, ERR_EOF);
    EXPECT_EQ(readOne(get_signed_word, {0xFF}, pipe).rc, ERR_EOF);
    EXPECT_EQ(readOne(get_signed_word, {}, pipe).rc, ERR_EOF);
    EXPECT_EQ(readOne(get_signed_dword, {0xFF, 0xFF, 0xFF}, pipe).rc, ERR_EOF);
    EXPECT_EQ(readOne(get_signed_dword, {}, pipe).rc, ERR_EOF);
  }
}

// Successive reads walk the stream front to back, each taking exactly its
// width.
TEST(GetBytes, ReadsFollowEachOther) {
  FilePtr f = cfw::openBytes(
      {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x03, 0x00, 0x2D, 0x07, 0xAB, 0xCD});
  uint32_t magic = 0;
  uint16_t minor = 0, major = 0;
  uint8_t tag = 0;
  int8_t signedByte = 0;
  ASSERT_EQ(get_unsigned_dword(f.get(), &magic), ERR_NONE);
  ASSERT_EQ(get_unsigned_word(f.get(), &minor), ERR_NONE);
  ASSERT_EQ(get_unsigned_word(f.get(), &major), ERR_NONE);
  ASSERT_EQ(get_unsigned_byte(f.get(), &tag), ERR_NONE);
  ASSERT_EQ(get_signed_byte(f.get(), &signedByte), ERR_NONE);
  EXPECT_EQ(magic, 0xCAFEBABEu);
  EXPECT_EQ(minor, 3);
  EXPECT_EQ(major, 45);
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(signedByte, int8_t(0xAB));
  uint16_t cut = 0;
  EXPECT_EQ(get_unsigned_word(f.get(), &cut), ERR_EOF)
      << "one byte (CD) left for a word";
  uint8_t after = 0;
  EXPECT_EQ(get_unsigned_byte(f.get(), &after), ERR_EOF);
}

TEST(GetBytes, BlockReads) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    {
      FilePtr f = openStream({1, 2, 3, 4, 5, 6}, pipe);
      uint8_t dest[8] = {0};
      EXPECT_EQ(get_bytes(f.get(), dest, 5), ERR_NONE);
      EXPECT_EQ(Bytes(dest, dest + 8), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
      EXPECT_EQ(std::fgetc(f.get()), 6) << "exactly count bytes taken";
    }
    {
      // A count of 5 on a stream that holds 3: ERR_READ (never ERR_EOF),
      // after taking the 3 bytes.
      FilePtr f = openStream({0xA1, 0xA2, 0xA3}, pipe);
      uint8_t dest[5] = {0};
      EXPECT_EQ(get_bytes(f.get(), dest, 5), ERR_READ);
      EXPECT_EQ(Bytes(dest, dest + 5), (Bytes{0xA1, 0xA2, 0xA3, 0, 0}));
      EXPECT_EQ(std::fgetc(f.get()), EOF);
    }
    {
      // Count 0 succeeds and consumes nothing, also on an empty stream.
      FilePtr f = openStream({0x42}, pipe);
      uint8_t dest[1] = {0x99};
      EXPECT_EQ(get_bytes(f.get(), dest, 0), ERR_NONE);
      EXPECT_EQ(dest[0], 0x99);
      EXPECT_EQ(std::fgetc(f.get()), 0x42);
      FilePtr empty = openStream({}, pipe);
      EXPECT_EQ(get_bytes(empty.get(), dest, 0), ERR_NONE);
    }
    {
      FilePtr f = openStream({}, pipe);
      uint8_t dest[1] = {0};
      EXPECT_EQ(get_bytes(f.get(), dest, 1), ERR_READ) << "empty stream";
    }
  }
}

TEST(GetBytes, BlockReadLargerThanTheStdioBuffer) {
  Bytes data(200000);
  for (size_t i = 0; i < data.size(); i++)
    data[i] = uint8_t(i * 7 + (i >> 8));
  FilePtr f = cfw::openBytes(data);
  Bytes dest(data.size());
  ASSERT_EQ(get_bytes(f.get(), dest.data(), int32_t(dest.size())), ERR_NONE);
  EXPECT_EQ(dest, data);
  uint8_t one = 0;
  EXPECT_EQ(get_bytes(f.get(), &one, 1), ERR_READ);
}

// A stream whose reads fail (here: one opened for writing only) reports
// ERR_READ from every reader: the end-of-file indicator is not set.
TEST(GetBytes, ReadErrorIsErrRead) {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/getbytes.XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\xCA\xFE\xBA\xBE", 4), 4);
  close(fd);
  FilePtr f(std::fopen(path.data(), "ab"));
  ASSERT_TRUE(f);
  uint8_t b = 0;
  int8_t sb = 0;
  uint16_t w = 0;
  int16_t sw = 0;
  uint32_t d = 0;
  int32_t sd = 0;
  uint8_t dest[4];
  EXPECT_EQ(get_unsigned_byte(f.get(), &b), ERR_READ);
  EXPECT_EQ(get_signed_byte(f.get(), &sb), ERR_READ);
  EXPECT_EQ(get_unsigned_word(f.get(), &w), ERR_READ);
  EXPECT_EQ(get_signed_word(f.get(), &sw), ERR_READ);
  EXPECT_EQ(get_unsigned_dword(f.get(), &d), ERR_READ);
  EXPECT_EQ(get_signed_dword(f.get(), &sd), ERR_READ);
  EXPECT_EQ(get_bytes(f.get(), dest, 4), ERR_READ);
  EXPECT_FALSE(std::feof(f.get()));
  f.reset();
  std::remove(path.data());
}

} // namespace
