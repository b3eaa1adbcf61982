// The output module: every number writer against snprintf with the
// conversion it stands for, over the edges of each type and a seeded random
// sweep; and the buffer itself (large texts, the memory sink).
#include "listing.h"
#include "output.h"
#include "test_support.h"
#include "vorpex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

template <typename... A> std::string format(const char *f, A... a) {
  char text[512];
  int n = snprintf(text, sizeof text, f, a...);
  return std::string(text, static_cast<size_t>(n));
}

template <typename F> std::string written(F body) {
  return vt::captureStdout([&] { body(); });
}

double fromBits(uint64_t bits) {
  double v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// Every 16, 32 and 64-bit boundary, and the columns of the width-5 writers.
std::vector<int64_t> edgeValues() {
  std::vector<int64_t> v = {0,     1,     9,      10,     99,     100,
                            999,   1000,  9999,   10000,  99999,  100000,
                            -1,    -9,    -10,    -99,    -100,   -999,
                            -1000, -9999, -10000, -99999, -100000};
  for (int bits : {7, 8, 15, 16, 31, 32, 63}) {
    int64_t b = bits == 63 ? INT64_MAX : (int64_t{1} << bits);
    for (int64_t d : {-1, 0, 1}) {
      v.push_back(bits == 63 ? b + (d > 0 ? 0 : d) : b + d);
      v.push_back(bits == 63 ? INT64_MIN - (d < 0 ? 0 : -d) : -b + d);
    }
  }
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
    for (int64_t d : {-1, 0, 1})
      v.push_back(p + d);
  return v;
}

void checkIntegers(int64_t x) {
  uint32_t u = static_cast<uint32_t>(x);
  int32_t d = static_cast<int32_t>(u);
  unsigned small = u & 0xFFFF;
  ASSERT_EQ(written([&] { out_u(&vt::lc()->out, u); }), format("%u", u)) << x;
  ASSERT_EQ(written([&] { out_d(&vt::lc()->out, d); }), format("%d", d)) << x;
  ASSERT_EQ(written([&] { out_u5(&vt::lc()->out, u); }), format("%5u", u)) << x;
  ASSERT_EQ(written([&] { out_d5(&vt::lc()->out, d); }), format("%5d", d)) << x;
  ASSERT_EQ(written([&] { out_oct3(&vt::lc()->out, u); }), format("%03o", u))
      << x;
  ASSERT_EQ(written([&] { out_oct3(&vt::lc()->out, small); }),
            format("%03o", small))
      << x;
  ASSERT_EQ(written([&] { out_hex4(&vt::lc()->out, u); }), format("%04X", u))
      << x;
  ASSERT_EQ(written([&] { out_hex2(&vt::lc()->out, u); }), format("%02X", u))
      << x;
  ASSERT_EQ(written([&] { out_hex2(&vt::lc()->out, u & 0xFF); }),
            format("%02X", u & 0xFF))
      << x;
  ASSERT_EQ(written([&] { out_i64(&vt::lc()->out, x); }),
            format("%lld", static_cast<long long>(x)))
      << x;
}

void checkDouble(double v) {
  ASSERT_EQ(written([&] { out_f(&vt::lc()->out, v); }), format("%f", v))
      << std::hexfloat << v;
}

TEST(Output, IntegerWritersAtTheEdges) {
  for (int64_t x : edgeValues())
    checkIntegers(x);
}

TEST(Output, IntegerWritersRandomSweep) {
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; i++) {
    uint64_t r = rng();
    // Every length of number, not only the long ones random bits give.
    checkIntegers(static_cast<int64_t>(r >> (r % 64)));
    checkIntegers(-static_cast<int64_t>(r >> (1 + r % 63)));
  }
}

TEST(Output, FloatingAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      1.5,
      0.1,
      1e-7,
      5e-7,
      4.9999999e-7,
      5.0000001e-7,
      1.0 / 128,
      3.0 / 128,
      -1.0 / 128,
      0.0000015,
      0.9999995,
      0.99999949999,
      9.9999995,
      999999.9999995,
      1e21,
      1e22,
      1e300,
      -1e308,
      6.673e-11,
      M_PI,
      9007199254740993.0,
      18446744073709551616.0,
      18446744073709549568.0,
      2048.0,
      4294967296.5,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      -inf,
      inf,
      static_cast<double>(std::numeric_limits<float>::max()),
      static_cast<double>(std::numeric_limits<float>::denorm_min()),
      static_cast<double>(0.1f)};
  // Quiet and signalling NaNs of both signs, with small and full payloads.
  for (uint64_t bits :
       {0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
        0xFFF0000000000001ull, 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull,
        0x7FF4000000000000ull, 0x000FFFFFFFFFFFFFull, 0x0010000000000000ull,
        0x8000000000000001ull})
    values.push_back(fromBits(bits));
  for (int e = -1074; e <= 1023; e++)
    values.push_back(std::ldexp(1.0, e));
  for (double v : values)
    checkDouble(v);
}

TEST(Output, FloatingRandomSweep) {
  std::mt19937_64 rng(1729);
  for (int i = 0; i < 30000; i++)
    checkDouble(fromBits(rng())); // every class: NaNs, subnormals, huge
  for (int i = 0; i < 30000; i++) {
    // Values near the rounding point of the sixth decimal: x.xxxxxx5, and
    // the exact ties k / 2^n that lie there.
    uint64_t r = rng();
    double base = static_cast<double>(r % 100000000) / 1e6;
    checkDouble(base + 5e-7);
    checkDouble(-(base + 5e-7));
    checkDouble(std::nextafter(base + 5e-7, 0.0));
    checkDouble(std::ldexp(static_cast<double>(r % 4096 | 1), -7 - i % 14));
  }
  for (int i = 0; i < 5000; i++) // magnitudes spread over every exponent
    checkDouble(std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52,
                           static_cast<int>(rng() % 2100) - 1075));
}

// Every number the fast paths of %u and %5u take, and the first they
// leave; the table of digit pairs they read.
TEST(Output, FastPathsForEveryNumberUpToTheSixthDigit) {
  for (uint32_t u = 0; u <= 100000; u++) {
    ASSERT_EQ(written([&] { out_u(&vt::lc()->out, u); }), format("%u", u)) << u;
    ASSERT_EQ(written([&] { out_u5(&vt::lc()->out, u); }), format("%5u", u))
        << u;
  }
  for (int i = 0; i < 100; i++)
    EXPECT_EQ(std::string(decimal_pairs.text + 2 * i, 2), format("%02d", i));
}

// Texts of every length up to past the inline copies' longest, with the
// buffer's end anywhere in or after them (a filler leaves `left` bytes).
TEST(Output, TextsOfEveryLengthAtEveryRoomLeft) {
  std::string text;
  for (int i = 0; i < 80; i++)
    text += static_cast<char>('A' + i % 58);
  const std::string filler(OUT_SIZE, '.');
  for (size_t n = 0; n <= text.size(); n++)
    for (size_t left = 1; left <= 90; left++) {
      std::string got = vt::captureStdout([&] {
        out_bytes(&vt::lc()->out, filler.data(), OUT_SIZE - left);
        out_bytes(&vt::lc()->out, text.data(), n);
        out_char(&vt::lc()->out, '|');
      });
      ASSERT_EQ(got.substr(OUT_SIZE - left), text.substr(0, n) + "|")
          << n << " bytes, room " << left;
    }
}

TEST(Output, TextLargerThanTheBufferKeepsItsOrder) {
  std::string big(300 * 1024, 'x');
  for (size_t i = 0; i < big.size(); i += 97)
    big[i] = static_cast<char>('a' + i % 26);
  std::string text = vt::captureStdout([&] {
    out_str(&vt::lc()->out, "head ");
    out_bytes(&vt::lc()->out, big.data(), big.size());
    out_char(&vt::lc()->out, '|');
    for (int i = 0; i < 40000; i++)
      out_u5(&vt::lc()->out,
             static_cast<uint32_t>(i)); // fills the buffer several times
  });
  std::string expected = "head " + big + "|";
  for (int i = 0; i < 40000; i++)
    expected += format("%5u", i);
  EXPECT_EQ(text, expected);
}

// On a terminal each line is handed on as it ends. The second file is a
// FIFO, so the run stops in its open after the first listing; a mark
// written to the terminal from outside once the run has opened the FIFO
// then follows the whole listing.
TEST(Output, LinesReachATerminalAsTheyEnd) {
  std::string dir = cfw::makeTempDir("vorpex_tty");
  std::string fifo = dir + "/wait.class", hello = vt::fixture("Hello.class");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string listing = vt::runVorpex({hello}).out;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw); // no carriage returns added
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(slave, 1);
    dup2(null, 2);
    execl(VORPEX_BINARY, VORPEX_BINARY, hello.c_str(), fifo.c_str(), nullptr);
    _exit(127);
  }
  int writer = open(fifo.c_str(), O_WRONLY); // once the run has opened it
  EXPECT_EQ(write(slave, "MARK\n", 5), 5);
  close(slave);
  close(writer); // the run reads an empty file and ends
  std::string seen;
  char chunk[4096];
  ssize_t n;
  while ((n = read(master, chunk, sizeof chunk)) > 0)
    seen.append(chunk, static_cast<size_t>(n));
  close(master);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_EQ(seen, listing + "MARK\n");
  std::remove(fifo.c_str());
  rmdir(dir.c_str());
}

} // namespace
