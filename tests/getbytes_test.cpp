// The big-endian readers over bytes in memory, and the read of a whole
// stream into memory. A number cut off is ERR_EOF, a block cut off is
// ERR_READ; a stream that cannot be read at all is ERR_READ.
#include "classfile_writer.h"
#include "cursor.h"
#include "test_support.h"
#include "vorpex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using cfw::Bytes;
using cfw::FilePtr;

// One reader call on a cursor over data: the code, the value and how many
// bytes the cursor moved.
template <typename T> struct Outcome {
  int rc;
  T value;
  size_t taken;
};
template <typename T>
Outcome<T> readOne(int (*reader)(Cursor *, T *), const Bytes &data) {
  Cursor c = {data.data(), data.data() + data.size()};
  T value{};
  int rc = reader(&c, &value);
  return {rc, value, size_t(c.pos - data.data())};
}

struct Case {
  const char *what;
  Bytes data;
  int rc;
  uint32_t value; // checked only when rc is ERR_NONE
};

template <typename T>
void check(int (*reader)(Cursor *, T *), int width, const Case &c) {
  SCOPED_TRACE(c.what);
  Outcome<T> o = readOne(reader, c.data);
  EXPECT_EQ(o.rc, c.rc);
  if (c.rc == ERR_NONE) {
    EXPECT_EQ(o.value, T(c.value));
    EXPECT_EQ(o.taken, size_t(width));
  } else {
    EXPECT_EQ(o.taken, c.data.size()) << "a cut-off read ends the input";
  }
}

TEST(GetBytes, UnsignedReaders) {
  for (const Case &c : std::vector<Case>{
           {"zero", {0x00}, ERR_NONE, 0x00},
           {"high bit, then more", {0xFF, 0x12}, ERR_NONE, 0xFF},
           {"empty", {}, ERR_EOF, 0},
       })
    check(get_unsigned_byte, 1, c);
  for (const Case &c : std::vector<Case>{
           {"01 00 is 256", {0x01, 0x00}, ERR_NONE, 256},
           {"FF FE is 65534", {0xFF, 0xFE}, ERR_NONE, 65534},
           {"CA FE, then more", {0xCA, 0xFE, 0x42}, ERR_NONE, 0xCAFE},
           {"one byte", {0x12}, ERR_EOF, 0},
           {"empty", {}, ERR_EOF, 0},
       })
    check(get_unsigned_word, 2, c);
  for (const Case &c : std::vector<Case>{
           {"CA FE BA BE", {0xCA, 0xFE, 0xBA, 0xBE}, ERR_NONE, 0xCAFEBABE},
           {"80 00 00 00", {0x80, 0, 0, 0}, ERR_NONE, 2147483648u},
           {"FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF}, ERR_NONE, 0xFFFFFFFFu},
           {"then more", {1, 2, 3, 4, 5}, ERR_NONE, 0x01020304},
           {"three bytes", {0x01, 0x02, 0x03}, ERR_EOF, 0},
           {"one byte", {0x01}, ERR_EOF, 0},
           {"empty", {}, ERR_EOF, 0},
       })
    check(get_unsigned_dword, 4, c);
}

// The signed readers take the same bytes and give the two's-complement view
// of the same bits.
TEST(GetBytes, SignedReadersViewTheSameBits) {
  struct Signed {
    Bytes data;
    int8_t b;
    int16_t w;
    int32_t d;
  };
  const Signed cases[] = {
      {{0x00, 0x01, 0x00, 0x00}, 0, 1, 0x00010000},
      {{0xFF, 0xFE, 0xFF, 0xFE}, -1, -2, -65538},
      {{0x80, 0x00, 0x00, 0x00}, -128, -32768, INT32_MIN},
      {{0x7F, 0xFF, 0xFF, 0xFF}, 127, 32767, INT32_MAX},
      {{0xCA, 0xFE, 0xBA, 0xBE}, -54, -13570, int32_t(0xCAFEBABEu)},
  };
  for (const Signed &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data));
    EXPECT_EQ(readOne(get_signed_byte, c.data).value, c.b);
    EXPECT_EQ(readOne(get_signed_word, c.data).value, c.w);
    EXPECT_EQ(readOne(get_signed_dword, c.data).value, c.d);
  }
  EXPECT_EQ(readOne(get_signed_byte, {}).rc, ERR_EOF);
  EXPECT_EQ(readOne(get_signed_word, {0xFF}).rc, ERR_EOF);
  EXPECT_EQ(readOne(get_signed_dword, {0xFF, 0xFF, 0xFF}).rc, ERR_EOF);
}

// Successive reads walk the bytes front to back, each taking exactly its
// width; a cut-off one leaves nothing for the next.
TEST(GetBytes, ReadsFollowEachOther) {
  const Bytes data = {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x03,
                      0x00, 0x2D, 0x07, 0xAB, 0xCD};
  Cursor c = {data.data(), data.data() + data.size()};
  uint32_t magic = 0;
  uint16_t minor = 0, major = 0;
  uint8_t tag = 0;
  int8_t signedByte = 0;
  ASSERT_EQ(get_unsigned_dword(&c, &magic), ERR_NONE);
  ASSERT_EQ(get_unsigned_word(&c, &minor), ERR_NONE);
  ASSERT_EQ(get_unsigned_word(&c, &major), ERR_NONE);
  ASSERT_EQ(get_unsigned_byte(&c, &tag), ERR_NONE);
  ASSERT_EQ(get_signed_byte(&c, &signedByte), ERR_NONE);
  EXPECT_EQ(magic, 0xCAFEBABEu);
  EXPECT_EQ(minor, 3);
  EXPECT_EQ(major, 45);
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(signedByte, int8_t(0xAB));
  uint16_t cut = 0;
  EXPECT_EQ(get_unsigned_word(&c, &cut), ERR_EOF) << "one byte (CD) left";
  EXPECT_EQ(remaining(&c), 0u);
  uint8_t after = 0;
  EXPECT_EQ(get_unsigned_byte(&c, &after), ERR_EOF);
}

TEST(GetBytes, BlockReadsAndSkips) {
  const Bytes data = {1, 2, 3, 4, 5, 6};
  Cursor c = {data.data(), data.data() + data.size()};
  uint8_t dest[8] = {0};
  EXPECT_EQ(get_bytes(&c, dest, 0), ERR_NONE);
  EXPECT_EQ(remaining(&c), 6u);
  EXPECT_EQ(get_bytes(&c, dest, 5), ERR_NONE);
  EXPECT_EQ(Bytes(dest, dest + 8), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(remaining(&c), 1u) << "exactly count bytes taken";
  // More than is left: ERR_READ (never ERR_EOF), nothing copied.
  uint8_t two[2] = {0x99, 0x99};
  EXPECT_EQ(get_bytes(&c, two, 2), ERR_READ);
  EXPECT_EQ(two[0], 0x99);
  EXPECT_EQ(remaining(&c), 0u);

  Cursor s = {data.data(), data.data() + data.size()};
  EXPECT_EQ(skip_bytes(&s, 6), ERR_NONE);
  EXPECT_EQ(skip_bytes(&s, 0), ERR_NONE);
  EXPECT_EQ(skip_bytes(&s, 1), ERR_READ);
  Cursor t = {data.data(), data.data() + data.size()};
  EXPECT_EQ(skip_bytes(&t, 0xFFFFFFFFu), ERR_READ);
}

std::string readAll(FILE *f, int *rc) {
  const uint8_t *data = nullptr;
  size_t size = 0;
  *rc = readStream(vt::lc(), f, &data, &size);
  return std::string(reinterpret_cast<const char *>(data), size);
}

// A regular file from where the stream stands, a pipe to its end, larger
// than any single buffer, and an empty one.
TEST(ReadStream, FilesAndPipesToTheirEnd) {
  Bytes data(200000);
  for (size_t i = 0; i < data.size(); i++)
    data[i] = uint8_t(i * 7 + (i >> 8));
  const std::string text(data.begin(), data.end());
  int rc = -1;
  {
    FilePtr f = cfw::openBytes(data);
    EXPECT_EQ(readAll(f.get(), &rc), text);
    EXPECT_EQ(rc, ERR_NONE);
    EXPECT_EQ(std::fgetc(f.get()), EOF) << "the whole file was taken";
  }
  {
    FilePtr f = cfw::openBytes(data);
    ASSERT_EQ(std::fseek(f.get(), 1000, SEEK_SET), 0);
    EXPECT_EQ(readAll(f.get(), &rc), text.substr(1000));
  }
  {
    Bytes small(data.begin(), data.begin() + 60000); // fits in a pipe
    FilePtr f = cfw::openPipe(small);
    EXPECT_EQ(readAll(f.get(), &rc), text.substr(0, 60000));
    EXPECT_EQ(rc, ERR_NONE);
  }
  for (bool pipe : {false, true}) {
    FilePtr f = pipe ? cfw::openPipe({}) : cfw::openBytes({});
    EXPECT_EQ(readAll(f.get(), &rc), "");
    EXPECT_EQ(rc, ERR_NONE);
  }
}

// A pipe fed while it is read, with more than a pipe buffer holds.
TEST(ReadStream, PipeLargerThanItsBuffer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const size_t size = 300000;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    std::vector<char> block(size, 'x');
    block[size - 1] = 'y';
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fds[1], block.data() + done, size - done);
      if (n <= 0)
        _exit(1);
      done += size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  FilePtr f(fdopen(fds[0], "rb"));
  int rc = -1;
  std::string got = readAll(f.get(), &rc);
  EXPECT_EQ(rc, ERR_NONE);
  EXPECT_EQ(got.size(), size);
  EXPECT_EQ(got.back(), 'y');
  waitpid(pid, nullptr, 0);
}

// A stream whose reads fail (here: one opened for writing only) is
// ERR_READ, and readClassFile gives that code too.
TEST(ReadStream, ReadErrorIsErrRead) {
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
  int rc = -1;
  readAll(f.get(), &rc);
  EXPECT_EQ(rc, ERR_READ);
  ClassFile *cf = reinterpret_cast<ClassFile *>(1);
  EXPECT_EQ(readClassFile(vt::lc(), f.get(), &cf), ERR_READ);
  EXPECT_EQ(cf, nullptr);
  f.reset();
  std::remove(path.data());
}

} // namespace
