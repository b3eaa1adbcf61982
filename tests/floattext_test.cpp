// The text of Float and Double constants: the "%f" text while it reads
// back, the shortest exact digits in Java's layout once it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "floattext.h"
#include "vorpex.h"

namespace {

double fromBits(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

float fromBits32(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

std::string text(double d) {
  char buf[FLOAT_TEXT_SIZE];
  return formatDouble(d, buf);
}

std::string text(float f) {
  char buf[FLOAT_TEXT_SIZE];
  return formatFloat(f, buf);
}

TEST(FloatText, DoubleAtTheEdgesOfThePercentFRule) {
  struct Case {
    double value;
    const char *text;
  };
  const std::vector<Case> cases = {
      // "%f" reads back: kept.
      {1.5, "1.500000"},
      {0.1, "0.100000"},
      {1e-6, "0.000001"},
      {0.001, "0.001000"},
      {-0.0, "-0.000000"},
      {0.0, "0.000000"},
      {1e7, "10000000.000000"},
      {1e21, "1000000000000000000000.000000"},
      {9007199254740992.0, "9007199254740992.000000"},
      {fromBits(0x7FEFFFFFFFFFFFFF),
       "17976931348623157081452742373170435679807056752584499659891747680315"
       "72607800285387605895586327668781715404589535143824642343213268894641"
       "82768467546703537516986049910576551282076245490090389328944075868508"
       "45513394230458323690322294816580855933212334827479782620414472316873"
       "8177180919299881250404026184124858368.000000"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      // "%f" reads back as another value: shortest digits, plain from 10^-3
      // up to 10^7.
      {fromBits(0x3FB999999999999B), "0.10000000000000002"},
      {3.141592653589793, "3.141592653589793"},
      {-3.141592653589793, "-3.141592653589793"},
      {0.0012345, "0.0012345"},
      {1234567.123456789, "1234567.123456789"},
      {9999999.999999998, "9999999.999999998"},
      // ... and d.ddd with an E exponent outside it.
      {0.00012345, "1.2345E-4"},
      {1e-7, "1.0E-7"},
      {1.5e-6, "1.5E-6"},
      {6.673E-11, "6.673E-11"},
      {-6.673E-11, "-6.673E-11"},
      {12345678.123456789, "1.234567812345679E7"},
      {1.2345678912345679E8, "1.2345678912345679E8"},
      {fromBits(1), "5.0E-324"},
      {fromBits(0x000FFFFFFFFFFFFF), "2.225073858507201E-308"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text(c.value), c.text) << c.text;
}

TEST(FloatText, FloatReadsBackAsAFloat) {
  struct Case {
    float value;
    const char *text;
  };
  const std::vector<Case> cases = {
      {1.5f, "1.500000"},
      {0.1f, "0.100000"},
      {0.3f, "0.300000"}, // widened it is 0.30000001192...: still reads back
      {1e-6f, "0.000001"},
      {-0.0f, "-0.000000"},
      {1.2345679e8f, "123456792.000000"},
      {fromBits32(0x7F7FFFFF),
       "340282346638528859811704183484516925440.000000"},
      {INFINITY, "inf"},
      {fromBits32(0x3DCCCCCE), "0.10000001"},
      {1.0f / 3, "0.33333334"},
      {3.14159265f, "3.1415927"},
      {1e-7f, "1.0E-7"},
      {1.5e-6f, "1.5E-6"},
      {fromBits32(0x00800000), "1.1754944E-38"}, // Java: 1.17549435E-38,
      // The shortest digits, 7.038531E-26, read as a double and narrowed
      // give 0x15AE43FE: one digit more. A scan of all 2^32 patterns
      // (bench/floatscan.sh) finds no other float that needs one.
      {fromBits32(0x15AE43FD), "7.0385307E-26"},
      {-fromBits32(0x15AE43FD), "-7.0385307E-26"},
      {fromBits32(1), "1.0E-45"},
      {-fromBits32(1), "-1.0E-45"},
      {fromBits32(0x7FC00000), "NaN"},
      {fromBits32(0xFF800001), "NaN"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(text(c.value), c.text) << c.text;
}

// Every finite value reads back to its own bits, a Float both as a float and
// as a double narrowed to float (the assembler's way).
TEST(FloatText, EveryTextReadsBackExactly) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 200000; i++) {
    uint64_t bits = random();
    // Half of them with a small exponent, where "%f" loses digits.
    if (i % 2)
      bits =
          (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(random() % 0x400) << 52);
    double d = fromBits(bits);
    if (std::isnan(d))
      continue;
    std::string t = text(d);
    double back = strtod(t.c_str(), nullptr);
    ASSERT_EQ(memcmp(&back, &d, sizeof d), 0) << t;
    ASSERT_LE(t.size(), FLOAT_TEXT_SIZE - 1);

    float f = fromBits32(uint32_t(bits >> 32));
    if (std::isnan(f))
      continue;
    t = text(f);
    float direct = strtof(t.c_str(), nullptr);
    float narrowed = static_cast<float>(strtod(t.c_str(), nullptr));
    ASSERT_EQ(memcmp(&direct, &f, sizeof f), 0) << t;
    ASSERT_EQ(memcmp(&narrowed, &f, sizeof f), 0) << t;
  }
}

} // namespace
