// The instruction decoder: the operand kind and length of every opcode,
// checked against a table typed here from the instruction set, the operands
// it reads, the switches at every alignment, the wide forms, cut-off and
// malformed code, and the two meanings of 0xBA.
//
// Code arrays live in heap blocks of their exact size, so that a read past
// the end of the code shows up in the sanitizer build.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decode.h"
#include "test_support.h"
#include "vorpex.h"

namespace {

// A bytecode array in a block of exactly its size.
class ExactCode {
public:
  explicit ExactCode(const std::vector<uint8_t> &bytes)
      : size_(bytes.size()),
        data_(new uint8_t[bytes.size() ? bytes.size() : 1]) {
    if (!bytes.empty())
      std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
  const uint8_t *get() const { return data_.get(); }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

// The instruction decoded at offset, in a classic or a later file; the code
// stays alive with it, for the switch rows.
struct Decoded {
  ExactCode code;
  ClassFile cf{};
  Instruction in{};
  uint32_t length;
  explicit Decoded(const std::vector<uint8_t> &bytes, uint32_t offset = 0,
                   bool later = false)
      : code(bytes) {
    cf.later_kinds = later;
    length = decodeInstruction(&cf, code.get(), code.size(), offset, &in);
  }
};

uint32_t length(const ExactCode &code, uint32_t offset, bool later = false) {
  ClassFile cf{};
  cf.later_kinds = later;
  Instruction in;
  return decodeInstruction(&cf, code.get(), code.size(), offset, &in);
}

TEST(Decode, PaddingAlignsTheSwitchOperands) {
  const std::vector<std::pair<int, int>> cases = {
      {0, 3}, {1, 2}, {2, 1},     {3, 0},    {4, 3},
      {5, 2}, {7, 0}, {65535, 0}, {65536, 3}};
  for (const auto &[offset, padding] : cases)
    EXPECT_EQ(getPadding(offset), padding) << "offset " << offset;
}

TEST(Decode, OperandReadersAreBigEndian) {
  const uint8_t fffe[] = {0xFF, 0xFE};
  const uint8_t s8000[] = {0x80, 0x00};
  const uint8_t s7fff[] = {0x7F, 0xFF};
  const uint8_t s1234[] = {0x12, 0x34};
  EXPECT_EQ(u1tos2(fffe), -2);
  EXPECT_EQ(u1tou2(fffe), 65534);
  EXPECT_EQ(u1tos2(s8000), -32768);
  EXPECT_EQ(u1tou2(s8000), 32768);
  EXPECT_EQ(u1tos2(s7fff), 32767);
  EXPECT_EQ(u1tou2(s1234), 0x1234);
  EXPECT_EQ(u1tos2(s1234), 0x1234);

  const std::vector<std::pair<std::vector<uint8_t>, int32_t>> words = {
      {{0x80, 0x00, 0x00, 0x00}, INT32_MIN},
      {{0x7F, 0xFF, 0xFF, 0xFF}, INT32_MAX},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0xFF, 0xFF, 0xFF, 0xFE}, -2},
      {{0x01, 0x02, 0x03, 0x04}, 0x01020304},
      {{0x00, 0x00, 0x00, 0x80}, 128},
      {{0x00, 0x00, 0x80, 0x00}, 32768},
      {{0x00, 0x80, 0x00, 0x00}, 0x800000},
  };
  for (const auto &[bytes, value] : words)
    EXPECT_EQ(u1tos4(bytes.data()), value) << "0x" << std::hex << value;
}

// Bytecode with a switch at `offset`: nops before it, then its padding and
// its fields; rows are 4 (tableswitch) or 8 (lookupswitch) zero bytes each.
std::vector<uint8_t> switchAt(uint8_t op, int offset,
                              std::vector<int32_t> fields, size_t rowBytes) {
  std::vector<uint8_t> code(static_cast<size_t>(offset), 0x00);
  code.push_back(op);
  code.insert(code.end(), static_cast<size_t>(getPadding(offset)), 0x00);
  for (int32_t f : fields)
    for (int shift = 24; shift >= 0; shift -= 8)
      code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> shift));
  code.insert(code.end(), rowBytes, 0x00);
  return code;
}

std::vector<uint8_t> tableswitchAt(int offset, int32_t low, int32_t high,
                                   size_t rows) {
  return switchAt(0xAA, offset, {0, low, high}, 4 * rows);
}

std::vector<uint8_t> lookupswitchAt(int offset, int32_t npairs, size_t rows) {
  return switchAt(0xAB, offset, {0, npairs}, 8 * rows);
}

TEST(Decode, MeasuresEveryComputedLength) {
  struct Case {
    const char *what;
    std::vector<uint8_t> code;
    int offset;
    int length;
  };
  const std::vector<Case> cases = {
      {"tableswitch 0..2 at 0", tableswitchAt(0, 0, 2, 3), 0, 28},
      {"tableswitch 0..2 at 3", tableswitchAt(3, 0, 2, 3), 3, 25},
      {"tableswitch 0..2 at 1", tableswitchAt(1, 0, 2, 3), 1, 27},
      {"tableswitch -2..1 at 2", tableswitchAt(2, -2, 1, 4), 2,
       1 + 1 + 16 + 12},
      {"tableswitch 5..5 at 0", tableswitchAt(0, 5, 5, 1), 0, 20},
      {"lookupswitch 0 pairs at 1", lookupswitchAt(1, 0, 0), 1, 11},
      {"lookupswitch 2 pairs at 0", lookupswitchAt(0, 2, 2), 0, 1 + 3 + 8 + 16},
      {"lookupswitch 1 pair at 3", lookupswitchAt(3, 1, 1), 3, 1 + 0 + 8 + 8},
      {"wide iinc", {0xC4, 0x84, 0x01, 0x00, 0xFF, 0xFF}, 0, 6},
      {"wide iload", {0xC4, 0x15, 0x01, 0x00}, 0, 4},
      {"wide lload", {0xC4, 0x16, 0x01, 0x00}, 0, 4},
      {"wide aload", {0xC4, 0x19, 0x01, 0x00}, 0, 4},
      {"wide istore", {0xC4, 0x36, 0x01, 0x00}, 0, 4},
      {"wide astore", {0xC4, 0x3A, 0x01, 0x00}, 0, 4},
      {"wide ret", {0xC4, 0xA9, 0x01, 0x00}, 0, 4},
      {"wide nop", {0xC4, 0x00}, 0, 2},
      {"wide aload_0", {0xC4, 0x2A}, 0, 2},
      {"wide istore_0", {0xC4, 0x3B}, 0, 2},
      {"wide ldc2_w", {0xC4, 0x14}, 0, 2},
      {"wide wide", {0xC4, 0xC4}, 0, 2},
      {"breakpoint", {0xCA}, 0, 1},
      {"xxxunusedxxx", {0xBA}, 0, 1},
      {"0xCB", {0xCB}, 0, 1},
      {"0xFD", {0xFD}, 0, 1},
      {"impdep1", {0xFE}, 0, 1},
      {"impdep2", {0xFF}, 0, 1},
      {"bipush", {0x10, 0x05}, 0, 2},
      {"iinc", {0x84, 0x01, 0x01}, 0, 3},
      {"invokeinterface", {0xB9, 0x00, 0x01, 0x01, 0x00}, 0, 5},
      {"multianewarray", {0xC5, 0x00, 0x01, 0x02}, 0, 4},
      {"goto_w", {0xC8, 0x00, 0x00, 0x00, 0x00}, 0, 5},
  };
  for (const Case &c : cases) {
    ExactCode code(c.code);
    EXPECT_EQ(length(code, static_cast<uint32_t>(c.offset)),
              static_cast<uint32_t>(c.length))
        << c.what;
  }
}

TEST(Decode, RefusesCutOffAndMalformedSwitches) {
  auto cut = [](std::vector<uint8_t> code, size_t by) {
    code.resize(code.size() - by);
    return code;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> code;
    uint32_t offset;
    uint32_t length;
  };
  const std::vector<Case> cases = {
      {"empty code", {}, 0, 0},
      {"offset at the end", {0xB1}, 1, 0},
      {"offset past the end", {0xB1}, 7, 0},
      {"return", {0xB1}, 0, 1},
      {"wide alone", {0xC4}, 0, 0},
      {"wide iinc one short", {0xC4, 0x84, 0x00, 0x01, 0x00}, 0, 0},
      {"wide iload one short", {0xC4, 0x15, 0x00}, 0, 0},
      {"wide nop at the end", {0x00, 0xC4, 0x00}, 1, 2},
      // tableswitch: the head (default, low, high) must be there
      {"tableswitch alone", {0xAA}, 0, 0},
      {"tableswitch head cut", cut(tableswitchAt(0, 0, -1, 0), 1), 0, 0},
      {"tableswitch no rows", tableswitchAt(0, 0, -1, 0), 0, 16},
      {"tableswitch no rows at 3", tableswitchAt(3, 7, 6, 0), 3, 13},
      {"tableswitch high < low - 1", tableswitchAt(0, 0, -2, 0), 0, 0},
      {"tableswitch high far below low",
       tableswitchAt(0, INT32_MAX, INT32_MIN, 0), 0, 0},
      {"tableswitch rows cut", cut(tableswitchAt(0, 0, 2, 3), 1), 0, 0},
      {"tableswitch whole int range", tableswitchAt(0, INT32_MIN, INT32_MAX, 2),
       0, 0},
      {"tableswitch rows at 2", tableswitchAt(2, 1, 3, 3), 2, 1 + 1 + 12 + 12},
      // lookupswitch: the head (default, npairs) must be there
      {"lookupswitch alone", {0xAB}, 0, 0},
      {"lookupswitch head cut", cut(lookupswitchAt(1, 0, 0), 1), 1, 0},
      {"lookupswitch no pairs", lookupswitchAt(1, 0, 0), 1, 11},
      {"lookupswitch negative count", lookupswitchAt(0, -1, 1), 0, 0},
      {"lookupswitch most negative count", lookupswitchAt(0, INT32_MIN, 1), 0,
       0},
      {"lookupswitch pairs cut", cut(lookupswitchAt(0, 2, 2), 1), 0, 0},
      {"lookupswitch huge count", lookupswitchAt(0, INT32_MAX, 1), 0, 0},
  };
  for (const Case &c : cases) {
    ExactCode code(c.code);
    EXPECT_EQ(length(code, c.offset), c.length) << c.what;
  }
}

// --- Kinds and operands ---------------------------------------------------

// The kind and whole length of every instruction, typed from the instruction
// set by mnemonic; every byte not named here has no operand and one byte.
struct KindRow {
  OperandKind kind;
  uint32_t length;
  std::vector<const char *> mnemonics;
};
const std::vector<KindRow> kKinds = {
    {KIND_S1, 2, {"bipush"}},
    {KIND_S2, 3, {"sipush"}},
    {KIND_CP1, 2, {"ldc"}},
    {KIND_CP2, 3, {"ldc_w", "ldc2_w"}},
    {KIND_CLASS, 3, {"new", "anewarray", "checkcast", "instanceof"}},
    {KIND_FIELD, 3, {"getstatic", "putstatic", "getfield", "putfield"}},
    {KIND_METHOD, 3, {"invokevirtual", "invokespecial", "invokestatic"}},
    {KIND_INVOKEINTERFACE, 5, {"invokeinterface"}},
    {KIND_MULTIANEWARRAY, 4, {"multianewarray"}},
    {KIND_NEWARRAY, 2, {"newarray"}},
    {KIND_LOCAL,
     2,
     {"iload", "lload", "fload", "dload", "aload", "istore", "lstore", "fstore",
      "dstore", "astore"}},
    {KIND_IINC, 3, {"iinc"}},
    {KIND_RET, 2, {"ret"}},
    {KIND_BRANCH2,
     3,
     {"ifeq", "ifne", "iflt", "ifge", "ifgt", "ifle", "if_icmpeq", "if_icmpne",
      "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple", "if_acmpeq",
      "if_acmpne", "goto", "jsr", "ifnull", "ifnonnull"}},
    {KIND_BRANCH4, 5, {"goto_w", "jsr_w"}},
};

TEST(Decode, EveryOpcodeHasItsKindAndLength) {
  std::map<std::string, const KindRow *> byName;
  for (const KindRow &row : kKinds)
    for (const char *m : row.mnemonics)
      byName[m] = &row;
  int named = 0;
  for (int b = 0; b < 256; b++) {
    SCOPED_TRACE(std::string("opcode ") + opcode_name[b]);
    std::string name = opcode_name[b];
    if (name == "tableswitch") {
      EXPECT_EQ(operand_kind[b], KIND_TABLESWITCH);
      continue;
    }
    if (name == "lookupswitch") {
      EXPECT_EQ(operand_kind[b], KIND_LOOKUPSWITCH);
      continue;
    }
    if (name == "wide") {
      EXPECT_EQ(operand_kind[b], KIND_WIDE);
      continue;
    }
    auto it = byName.find(name);
    OperandKind kind = it != byName.end() ? it->second->kind : KIND_NONE;
    uint32_t size = it != byName.end() ? it->second->length : 1;
    named += it != byName.end();
    // The table gives 0xBA its later meaning; a classic file decodes it
    // as an unused byte.
    EXPECT_EQ(operand_kind[b], b == 0xBA ? KIND_INVOKEDYNAMIC : kind);
    // Whole, with zero operands, then one byte short.
    std::vector<uint8_t> bytes(size, 0x00);
    bytes[0] = static_cast<uint8_t>(b);
    Decoded whole(bytes);
    EXPECT_EQ(whole.length, size);
    EXPECT_EQ(whole.in.kind, kind);
    EXPECT_EQ(whole.in.opcode, b);
    EXPECT_FALSE(whole.in.wide);
    EXPECT_STREQ(whole.in.name, opcode_name[b]);
    bytes.pop_back();
    if (!bytes.empty()) {
      EXPECT_EQ(Decoded(bytes).length, 0u);
    }
  }
  size_t typed = 0;
  for (const KindRow &row : kKinds)
    typed += row.mnemonics.size();
  EXPECT_EQ(static_cast<size_t>(named), typed); // no mnemonic mistyped
}

TEST(Decode, ReadsTheOperandsOfEachKind) {
  Decoded bipush({0x10, 0xFF});
  EXPECT_EQ(bipush.in.value, -1);
  Decoded sipush({0x11, 0x80, 0x00});
  EXPECT_EQ(sipush.in.value, -32768);
  Decoded ldc({0x12, 0xFE});
  EXPECT_EQ(ldc.in.index, 0xFE);
  Decoded ldc_w({0x13, 0xFF, 0xFF});
  EXPECT_EQ(ldc_w.in.index, 0xFFFF);
  Decoded aload({0x19, 0xFF});
  EXPECT_EQ(aload.in.local, 255);
  Decoded iinc({0x84, 0xFF, 0x80});
  EXPECT_EQ(iinc.in.local, 255);
  EXPECT_EQ(iinc.in.value, -128);
  Decoded ret({0xA9, 0x07});
  EXPECT_EQ(ret.in.local, 7);
  Decoded newarray({0xBC, 0x0A});
  EXPECT_EQ(newarray.in.atype, 10);
  Decoded interface({0xB9, 0x01, 0x02, 0x03, 0x04});
  EXPECT_EQ(interface.in.index, 0x0102);
  EXPECT_EQ(interface.in.count, 3);
  EXPECT_EQ(interface.in.filler, 4);
  Decoded multi({0xC5, 0x00, 0x09, 0x02});
  EXPECT_EQ(multi.in.index, 9);
  EXPECT_EQ(multi.in.count, 2);
  // Branch targets are absolute, formed in 32 bits from the instruction.
  std::vector<uint8_t> loop(11, 0x00);
  loop.insert(loop.end(), {0xA7, 0xFF, 0xF7});
  EXPECT_EQ(Decoded(loop, 11).in.target, 2u);
  EXPECT_EQ(Decoded({0xA7, 0xFF, 0xFF}).in.target, 4294967295u);
  EXPECT_EQ(Decoded({0xC8, 0x7F, 0xFF, 0xFF, 0xFF}).in.target, 0x7FFFFFFFu);
  EXPECT_EQ(Decoded({0xC9, 0x80, 0x00, 0x00, 0x00}).in.target, 0x80000000u);
}

TEST(Decode, WideFormsTakeTheKindTheyModify) {
  struct Case {
    std::vector<uint8_t> code;
    uint32_t length;
    OperandKind kind;
    const char *name;
    uint16_t local;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {{0xC4, 0x84, 0x01, 0x2C, 0xFF, 0xFF}, 6, KIND_IINC, "iinc", 300, -1},
      {{0xC4, 0x84, 0xFF, 0xFF, 0x80, 0x00},
       6,
       KIND_IINC,
       "iinc",
       65535,
       -32768},
      {{0xC4, 0x15, 0x01, 0x2C}, 4, KIND_LOCAL, "iload", 300, 0},
      {{0xC4, 0x3A, 0xFF, 0xFF}, 4, KIND_LOCAL, "astore", 65535, 0},
      {{0xC4, 0xA9, 0x00, 0x05}, 4, KIND_RET, "ret", 5, 0},
      // Any other opcode stands alone after the prefix.
      {{0xC4, 0x10, 0x05}, 2, KIND_NONE, "bipush", 0, 0},
      {{0xC4, 0x2A}, 2, KIND_NONE, "aload_0", 0, 0},
      {{0xC4, 0xC4}, 2, KIND_NONE, "wide", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d(c.code);
    EXPECT_EQ(d.length, c.length);
    EXPECT_TRUE(d.in.wide);
    EXPECT_EQ(d.in.kind, c.kind);
    EXPECT_STREQ(d.in.name, c.name);
    EXPECT_EQ(d.in.offset, 0u);
    if (c.kind != KIND_NONE) {
      EXPECT_EQ(d.in.local, c.local);
      EXPECT_EQ(d.in.value, c.value);
    }
  }
}

// Both switches at every offset mod 4: the padding, the head, and every row
// with its key and absolute target.
TEST(Decode, SwitchesAtEveryAlignment) {
  for (uint32_t at = 0; at < 8; at++) {
    SCOPED_TRACE("switch at " + std::to_string(at));
    uint32_t pad = 3 - at % 4;
    std::vector<uint8_t> table(at, 0x00);
    table.push_back(0xAA);
    table.insert(table.end(), pad, 0x00);
    auto put = [](std::vector<uint8_t> &code, int32_t v) {
      for (int shift = 24; shift >= 0; shift -= 8)
        code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    };
    put(table, 100); // default
    put(table, -1);  // low
    put(table, 1);   // high
    put(table, 7);
    put(table, -9);
    put(table, 0);
    Decoded t(table, at);
    EXPECT_EQ(t.length, 1 + pad + 12 + 12);
    EXPECT_EQ(t.in.kind, KIND_TABLESWITCH);
    EXPECT_EQ(t.in.target, at + 100);
    EXPECT_EQ(t.in.low, -1);
    EXPECT_EQ(t.in.high, 1);
    ASSERT_EQ(t.in.rows, 3u);
    EXPECT_EQ(switchKey(&t.in, 0), -1);
    EXPECT_EQ(switchKey(&t.in, 2), 1);
    EXPECT_EQ(switchTarget(&t.in, 0), at + 7);
    EXPECT_EQ(switchTarget(&t.in, 1), at - 9);
    EXPECT_EQ(switchTarget(&t.in, 2), at);

    std::vector<uint8_t> lookup(at, 0x00);
    lookup.push_back(0xAB);
    lookup.insert(lookup.end(), pad, 0x00);
    put(lookup, -3); // default
    put(lookup, 2);  // npairs
    put(lookup, INT32_MIN);
    put(lookup, 20);
    put(lookup, INT32_MAX);
    put(lookup, 30);
    Decoded l(lookup, at);
    EXPECT_EQ(l.length, 1 + pad + 8 + 16);
    EXPECT_EQ(l.in.kind, KIND_LOOKUPSWITCH);
    EXPECT_EQ(l.in.target, at - 3);
    ASSERT_EQ(l.in.rows, 2u);
    EXPECT_EQ(switchKey(&l.in, 0), INT32_MIN);
    EXPECT_EQ(switchKey(&l.in, 1), INT32_MAX);
    EXPECT_EQ(switchTarget(&l.in, 0), at + 20);
    EXPECT_EQ(switchTarget(&l.in, 1), at + 30);
  }
}

// In a classic file 0xBA is one unused byte; in a later file it is
// invokedynamic with a pool index and two filler bytes.
TEST(Decode, ByteBAInClassicAndLaterFiles) {
  const std::vector<uint8_t> bytes = {0xBA, 0x01, 0x02, 0x00, 0x07};
  Decoded classic(bytes);
  EXPECT_EQ(classic.length, 1u);
  EXPECT_EQ(classic.in.kind, KIND_NONE);
  EXPECT_STREQ(classic.in.name, "xxxunusedxxx");
  Decoded later(bytes, 0, true);
  EXPECT_EQ(later.length, 5u);
  EXPECT_EQ(later.in.kind, KIND_INVOKEDYNAMIC);
  EXPECT_STREQ(later.in.name, "invokedynamic");
  EXPECT_EQ(later.in.index, 0x0102);
  EXPECT_EQ(later.in.filler, 7);
  EXPECT_EQ(Decoded({0xBA, 0x01, 0x02, 0x00}, 0, true).length, 0u);
  EXPECT_EQ(Decoded({0xBA}).length, 1u);
  EXPECT_STREQ(opcodeName(0xBA, false), "xxxunusedxxx");
  EXPECT_STREQ(opcodeName(0xBA, true), "invokedynamic");
  EXPECT_STREQ(opcodeName(0xB1, true), "return");
}

// The two listings write invokedynamic of a later file (here the flag is set
// on a parsed model). The default listing shows its pool operand like any
// other and the filler bytes only when they are not zero; the Jasmin listing
// writes a comment and a line the assembler refuses.
TEST(Decode, ListingsOfInvokedynamic) {
  cfw::ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  uint16_t site = w.integer(5);
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  uint8_t hi = static_cast<uint8_t>(site >> 8), lo = static_cast<uint8_t>(site);
  w.methods.push_back(
      {0x0008,
       name,
       descriptor,
       {w.code(1, 1,
               {0xBA, hi, lo, 0x00, 0x00, 0xBA, hi, lo, 0x01, 0xFE, 0xB1})}});
  vt::Parsed p(w);
  ASSERT_NE(p.cf, nullptr);
  p.cf->later_kinds = true;
  std::string constant =
      vt::captureStdout([&] { showOpConstant(vt::lc(), p.cf, site); });
  std::string index = std::to_string(site);
  EXPECT_EQ(vt::captureStdout([&] { showCode(vt::lc(), p.cf, p.code()); }),
            "    0 invokedynamic #" + index + " " + constant +
                "\n    5 invokedynamic #" + index + " " + constant +
                " reserved val: \\x01\\xFE"
                "\n   10 return");
  {
    vt::OptionsGuard guard(FORMAT_JASMIN);
    EXPECT_EQ(
        vt::captureStdout([&] { showCode_jasmin(vt::lc(), p.cf, p.code()); }),
        "    ; invokedynamic #" + index + " " + constant +
            "\n    ; cannot be assembled: the bare mnemonic below is "
            "rejected\n    invokedynamic\n"
            "    ; invokedynamic #" +
            index + " " + constant +
            "\n    ; cannot be assembled: the bare mnemonic below is "
            "rejected\n    invokedynamic\n"
            "    return");
  }
  // The same bytes in a classic file: an unused byte, then what follows it.
  p.cf->later_kinds = false;
  std::string classic =
      vt::captureStdout([&] { showCode(vt::lc(), p.cf, p.code()); });
  EXPECT_EQ(classic.substr(0, 28), "    0 xxxunusedxxx\n    1 nop");
}

} // namespace

namespace {

// The label walker steps over an instruction by step_length alone: for
// every opcode with a length there, the decoder must give that length and
// no offset, in either kind of file, and cut off by the code's end, none.
TEST(Decode, StepLengthsAreTheDecodersLengthsOfInstructionsWithoutOffsets) {
  int stepped = 0;
  for (int op = 0; op < 256; op++) {
    uint32_t step = step_length[op];
    if (step == 0)
      continue;
    stepped++;
    for (bool later : {false, true}) {
      std::vector<uint8_t> bytes(8, 0);
      bytes[0] = static_cast<uint8_t>(op);
      Decoded d(bytes, 0, later);
      EXPECT_EQ(d.length, step) << "opcode " << op << " later " << later;
      EXPECT_TRUE(d.in.kind != KIND_BRANCH2 && d.in.kind != KIND_BRANCH4 &&
                  d.in.kind != KIND_TABLESWITCH &&
                  d.in.kind != KIND_LOOKUPSWITCH && !d.in.wide)
          << "opcode " << op;
      Decoded cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + step - 1),
                  0, later);
      EXPECT_EQ(cut.length, 0u) << "opcode " << op << " cut off";
    }
  }
  EXPECT_GT(stepped, 150); // every classic opcode but the few that branch
}

} // namespace
