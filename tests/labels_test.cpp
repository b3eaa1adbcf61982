// The label table of a Jasmin method body: the bound, the collected and
// sorted offsets, duplicate removal and the binary-search lookup.
#include "classfile_writer.h"
#include "listing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using cfw::be4;
using cfw::Bytes;
using cfw::ClassWriter;
using cfw::concat;
using cfw::ExceptionRow;
using cfw::LocalRow;

using vt::Parsed;

// A class with one static method whose Code attribute holds bytecode, the
// exception table and, when given, a LocalVariableTable of (start, length)
// rows naming a variable x of type I in slot 0.
ClassWriter
oneMethod(const Bytes &bytecode, const std::vector<ExceptionRow> &table = {},
          const std::vector<std::pair<uint16_t, uint16_t>> &lvt = {},
          bool withLvt = false) {
  ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  std::vector<Bytes> nested;
  if (withLvt || !lvt.empty()) {
    uint16_t x = w.utf8("x");
    uint16_t type = w.utf8("I");
    std::vector<LocalRow> rows;
    for (auto [start, length] : lvt)
      rows.push_back({start, length, x, type, 0});
    nested.push_back(w.localVariableTable(rows));
  }
  Bytes code = w.code(4, 4, bytecode, table, nested);
  w.methods.push_back({0x0008, name, descriptor, {code}});
  return w;
}

struct Collected {
  int bound = -1;
  std::vector<uint32_t> table; // the num_labels entries insertLabels kept
};

constexpr uint32_t kGuard = 0xDEADBEEF;

// Runs the two passes as the listing does, with guard slots behind the
// bound: the collection must stay inside the room the bound gave it.
Collected collect(ClassFile *cf, AttributeInfo *code) {
  Collected c;
  c.bound = scanForLabels(vt::lc(), cf, code);
  if (c.bound <= 0)
    return c;
  std::vector<uint32_t> room(static_cast<size_t>(c.bound) + 4, kGuard);
  int n = insertLabels(vt::lc(), cf, code, room.data());
  for (size_t i = static_cast<size_t>(c.bound); i < room.size(); i++)
    EXPECT_EQ(room[i], kGuard) << "written past the bound at slot " << i;
  EXPECT_GE(n, 1);
  EXPECT_LE(n, c.bound);
  c.table.assign(room.begin(), room.begin() + n);
  return c;
}

// offset 0 iload_1, 1 ifeq +7, 4 iconst_1, 5 goto +4, 8 iconst_0, 9 ireturn
const Bytes kExample = {0x1B, 0x99, 0x00, 0x07, 0x04,
                        0xA7, 0x00, 0x04, 0x03, 0xAC};

TEST(Labels, WorkedExample) {
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT);
  {
    Parsed p(oneMethod(kExample));
    Collected c = collect(p.cf, p.code());
    EXPECT_EQ(c.bound, 2);
    EXPECT_EQ(c.table, (std::vector<uint32_t>{8, 9}));
    for (uint32_t offset = 0; offset <= 10; offset++)
      EXPECT_EQ(getLabel(c.table.data(), int(c.table.size()), offset),
                offset == 8   ? 1
                : offset == 9 ? 2
                              : 0)
          << offset;
  }
  {
    Parsed p(oneMethod(kExample, {{0, 8, 9, 0}}));
    Collected c = collect(p.cf, p.code());
    EXPECT_EQ(c.bound, 5);
    EXPECT_EQ(c.table, (std::vector<uint32_t>{0, 8, 9}));
    const uint32_t *t = c.table.data();
    EXPECT_EQ(getLabel(t, 3, 0), 1);
    EXPECT_EQ(getLabel(t, 3, 8), 2);
    EXPECT_EQ(getLabel(t, 3, 9), 3);
    EXPECT_EQ(getLabel(t, 3, 1), 0);
  }
}

// Bound and final table for bodies that exercise one label source each.
TEST(Labels, BoundAndTableByLabelSource) {
  const Bytes pad2 = {0x00, 0x00}, pad3 = {0x00, 0x00, 0x00};
  struct Case {
    const char *what;
    Bytes code;
    std::vector<ExceptionRow> table;
    std::vector<std::pair<uint16_t, uint16_t>> lvt;
    int options;
    int bound;
    std::vector<uint32_t> labels;
    bool emptyLvt = false; // a LocalVariableTable without rows
  };
  const std::vector<Case> cases = {
      {"no label source at all", {0xB1}, {}, {}, OPT_LVT, 0, {}},
      {"no label source, empty variable table",
       {0xB1},
       {},
       {},
       OPT_LVT,
       0,
       {},
       true},
      // 0 ifeq +6, 3 goto +3, 6 return; the handler is the branch target
      {"one label per offset however often it is named",
       {0x99, 0x00, 0x06, 0xA7, 0x00, 0x03, 0xB1},
       {{0, 3, 6, 0}, {0, 3, 6, 0}},
       {},
       0,
       8,
       {0, 3, 6}},
      // 0 nop, 1 ifeq +7 (8), 4 goto -3 (1), 7 nop, 8 return: found as 8, 1
      {"numbered by ascending offset, not by discovery",
       {0x00, 0x99, 0x00, 0x07, 0xA7, 0xFF, 0xFD, 0x00, 0xB1},
       {},
       {},
       0,
       2,
       {1, 8}},
      // 0 ifnull, 3 ifnonnull, 6 goto_w, 11 jsr_w; 16 nop, 17 return
      {"ifnull, ifnonnull, goto_w and jsr_w",
       concat({{0xC6, 0x00, 0x10, 0xC7, 0x00, 0x0E, 0xC8},
               be4(10),
               {0xC9},
               be4(6),
               {0x00, 0xB1}}),
       {},
       {},
       0,
       4,
       {16, 17}},
      // the local's range covers the whole code: its end is code_length
      {"variable range ending at code_length",
       {0x03, 0x3B, 0xB1},
       {},
       {{0, 3}},
       OPT_LVT,
       2,
       {0, 3}},
      {"variable ranges ignored without OPT_LVT",
       {0x03, 0x3B, 0xB1},
       {},
       {{0, 3}},
       OPT_LNT,
       0,
       {}},
      {"variable end is not reduced to 16 bits",
       {0xB1},
       {},
       {{65535, 2}},
       OPT_LVT,
       2,
       {65535, 65537}},
      // tableswitch at 0, pad 3, default +20, low 5 = high 5, row +21
      {"tableswitch with low equal to high",
       concat({{0xAA}, pad3, be4(20), be4(5), be4(5), be4(21), {0x00, 0xB1}}),
       {},
       {},
       0,
       2,
       {20, 21}},
      // high = low - 1: no rows, only the default
      {"tableswitch with no rows",
       concat({{0xAA}, pad3, be4(16), be4(1), be4(0), {0xB1}}),
       {},
       {},
       0,
       1,
       {16}},
      // 0 nop, lookupswitch at 1, pad 2, default +11, no pairs
      {"lookupswitch without pairs",
       concat({{0x00, 0xAB}, pad2, be4(11), be4(0), {0xB1}}),
       {},
       {},
       0,
       1,
       {12}},
      // match values 7 and -1 are not offsets and must not appear
      {"lookupswitch pairs give their offsets, not their matches",
       concat({{0xAB},
               pad3,
               be4(29),
               be4(2),
               be4(7),
               be4(28),
               be4(-1),
               be4(29),
               {0x00, 0xB1}}),
       {},
       {},
       0,
       3,
       {28, 29}},
      // wide iinc 0x99A7 by 0xAAAB, wide iload 0xC800: no label
      {"wide operand bytes that look like branches",
       {0xC4, 0x84, 0x99, 0xA7, 0xAA, 0xAB, 0xC4, 0x15, 0xC8, 0x00, 0xB1},
       {},
       {},
       0,
       0,
       {}},
      // 0 nop, 1 goto -5, 4 goto -4: a target before 0 wraps and sorts last
      {"backward target before offset 0",
       {0x00, 0xA7, 0xFF, 0xFB, 0xA7, 0xFF, 0xFC, 0xB1},
       {},
       {},
       0,
       2,
       {0, 0xFFFFFFFCu}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    vt::OptionsGuard guard(k.options);
    Parsed p(oneMethod(k.code, k.table, k.lvt, k.emptyLvt));
    Collected c = collect(p.cf, p.code());
    EXPECT_EQ(c.bound, k.bound);
    EXPECT_EQ(c.table, k.labels);
  }
}

// An instruction that cannot be complete ends the walk: its targets and
// those of everything after it are neither counted nor collected, so a
// malformed switch can never make the collection outgrow the bound.
TEST(Labels, MalformedInstructionEndsTheWalk) {
  struct Case {
    const char *what;
    Bytes code;
  };
  const std::vector<Case> cases = {
      // 0 ifeq +3 (3), then the cut-off instruction at 3
      {"goto cut off", {0x99, 0x00, 0x03, 0xA7, 0x00}},
      {"goto_w cut off", {0x99, 0x00, 0x03, 0xC8, 0x00, 0x00, 0x00}},
      {"wide iinc cut off", {0x99, 0x00, 0x03, 0xC4, 0x84, 0x00, 0x01, 0x00}},
      {"wide in the last byte", {0x99, 0x00, 0x03, 0xC4}},
      {"tableswitch head cut off",
       concat({{0x99, 0x00, 0x03, 0xAA}, be4(8), be4(0)})},
      {"tableswitch rows past the end", concat({{0x99, 0x00, 0x03, 0xAA},
                                                be4(8),
                                                be4(0),
                                                be4(100),
                                                be4(8),
                                                {0xB1}})},
      {"tableswitch with high below low - 1", concat({{0x99, 0x00, 0x03, 0xAA},
                                                      be4(8),
                                                      be4(5),
                                                      be4(3),
                                                      be4(8),
                                                      be4(8),
                                                      be4(8),
                                                      {0xB1}})},
      {"tableswitch with low INT_MAX and high INT_MIN",
       concat({{0x99, 0x00, 0x03, 0xAA},
               be4(8),
               be4(0x7FFFFFFF),
               be4(-0x7FFFFFFF - 1),
               {0xB1}})},
      {"lookupswitch with a negative count", concat({{0x99, 0x00, 0x03, 0xAB},
                                                     be4(8),
                                                     be4(-1),
                                                     be4(0),
                                                     be4(8),
                                                     {0xB1}})},
      {"lookupswitch with the most negative count",
       concat(
           {{0x99, 0x00, 0x03, 0xAB}, be4(8), be4(-0x7FFFFFFF - 1), {0xB1}})},
  };
  vt::OptionsGuard guard(0);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // the exception row keeps its three entries whatever the code is
    Parsed p(oneMethod(k.code, {{0, 3, 3, 0}}));
    Collected c = collect(p.cf, p.code());
    EXPECT_EQ(c.bound, 4);
    EXPECT_EQ(c.table, (std::vector<uint32_t>{0, 3}));
  }
}

TEST(Labels, OnlyFirstLocalVariableTableCounts) {
  ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  uint16_t x = w.utf8("x");
  uint16_t type = w.utf8("I");
  Bytes first = w.localVariableTable({{0, 1, x, type, 0}});
  Bytes second = w.localVariableTable({{1, 2, x, type, 1}, {2, 1, x, type, 2}});
  Bytes code = w.code(1, 3, {0x00, 0x00, 0x00, 0xB1}, {}, {first, second});
  w.methods.push_back({0x0008, name, descriptor, {code}});
  vt::OptionsGuard guard(OPT_LVT);
  Parsed p(w);
  Collected c = collect(p.cf, p.code());
  EXPECT_EQ(c.bound, 2);
  EXPECT_EQ(c.table, (std::vector<uint32_t>{0, 1}));
}

TEST(Labels, RemoveDuplicateLabelsKeepsFirstOfEachRun) {
  struct Case {
    std::vector<uint32_t> in, out;
  };
  const std::vector<Case> cases = {
      {{5}, {5}},
      {{5, 5}, {5}},
      {{0, 0, 0}, {0}},
      {{1, 2, 3}, {1, 2, 3}},
      {{1, 1, 2, 3, 3}, {1, 2, 3}},
      {{1, 2, 2, 2, 3, 4, 4}, {1, 2, 3, 4}},
      {{0, 7, 7, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0, 7, 0xFFFFFFFFu}},
  };
  for (const Case &k : cases) {
    std::vector<uint32_t> t = k.in;
    unsigned n = removeDuplicateLabels(t.data(), unsigned(t.size()));
    t.resize(n);
    EXPECT_EQ(t, k.out) << "input of " << k.in.size() << " entries, first "
                        << k.in[0];
  }
}

TEST(Labels, LookupIsBinarySearchOverTheCountedEntries) {
  // Every entry is found under its 1-based position and every gap gives 0,
  // for table sizes 1 to 6, values near 2^32 included.
  const std::vector<uint32_t> all = {0,           3,           8,
                                     0x7FFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFFFu};
  const std::vector<uint32_t> gaps = {1, 2, 4, 9, 0x80000000u, 0xFFFFFFFDu};
  for (size_t size = 1; size <= all.size(); size++) {
    SCOPED_TRACE(size);
    int count = int(size);
    for (size_t i = 0; i < all.size(); i++) {
      int expected = i < size ? int(i) + 1 : 0;
      EXPECT_EQ(isLabel(all.data(), count, all[i]), expected) << all[i];
      EXPECT_EQ(getLabel(all.data(), count, all[i]), expected) << all[i];
    }
    for (uint32_t g : gaps)
      EXPECT_EQ(isLabel(all.data(), count, g), 0) << g;
  }
  // A one-entry table; and an empty one is never read.
  const uint32_t one[] = {5};
  EXPECT_EQ(isLabel(one, 1, 5), 1);
  EXPECT_EQ(isLabel(one, 1, 4), 0);
  EXPECT_EQ(isLabel(one, 1, 6), 0);
  EXPECT_EQ(isLabel(nullptr, 0, 0), 0);
  EXPECT_EQ(getLabel(nullptr, 0, 5), 0);
}

TEST(Labels, ComparatorOrdersAsUnsigned) {
  uint32_t big = 0xFFFFFFFFu, one = 1, half = 0x80000000u;
  EXPECT_EQ(qsort_label_cmp(&big, &one), 1);
  EXPECT_EQ(qsort_label_cmp(&one, &big), -1);
  EXPECT_EQ(qsort_label_cmp(&half, &half), 0);
  std::vector<uint32_t> t = {half, 5, big, 0, 5};
  qsort(t.data(), t.size(), sizeof t[0], qsort_label_cmp);
  EXPECT_EQ(t, (std::vector<uint32_t>{0, 5, 5, half, big}));
}

// javac output: every body's table stays inside its bound and comes out
// strictly ascending.
TEST(Labels, FixtureBodiesStayInsideTheBound) {
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT);
  for (const char *name :
       {"Hello.class", "Switches.class", "Exceptions.class", "WideLocals.class",
        "ArrayOps.class", "AbstractBase.class"}) {
    SCOPED_TRACE(name);
    FILE *f = std::fopen(vt::fixture(name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ClassFile *cf = nullptr;
    ASSERT_EQ(readClassFile(vt::lc(), f, &cf), ERR_NONE);
    std::fclose(f);
    for (uint16_t i = 0; i < cf->methods_count; i++) {
      const MethodInfo &m = cf->methods[i];
      AttributeInfo *code =
          findAttribute(cf, m.attributes, m.attributes_count, "Code");
      if (code == nullptr)
        continue;
      Collected c = collect(cf, code);
      for (size_t k = 1; k < c.table.size(); k++)
        EXPECT_LT(c.table[k - 1], c.table[k]);
    }
    freeClassFile(vt::lc(), cf);
  }
}

} // namespace
