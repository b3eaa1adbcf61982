// Hostile input: whatever the bytes, the reader ends with one of its error
// codes or a model that every listing can write, memory stays in proportion
// to the input, nesting cannot exhaust the stack, and no listing grows
// quadratically with the size of a method's tables.
//
// This file is built twice. In the unit-test binary it holds the sweeps over
// the fixtures, the memory and nesting bounds and the malformed-input cases.
// With VORPEX_LINEAR_TESTS (release builds only, see hardening.cmake) it
// holds only the instruction-count tests, which run the tool under valgrind.
#include "classfile_writer.h"
#include "decode.h"
#include "listing.h"
#include "output.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HARDENING_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARDENING_ASAN 1
#endif
#endif
#ifndef HARDENING_ASAN
#define HARDENING_ASAN 0
#endif

namespace {

using cfw::Bytes;
using cfw::ClassWriter;

// Completes w as a class H (unless w names its own classes) with one static
// method m()V whose Code attribute holds bytecode, the exception table and
// the nested attributes (which may name entries already in w's pool).
ClassWriter &oneMethod(ClassWriter &w, const Bytes &bytecode,
                       const std::vector<cfw::ExceptionRow> &table = {},
                       const std::vector<Bytes> &nested = {}) {
  if (w.thisClass == 0)
    w.thisClass = w.cls("H");
  if (w.superClass == 0)
    w.superClass = w.cls("java/lang/Object");
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  Bytes code = w.code(2, 2, bytecode, table, nested);
  w.methods.push_back({0x0009, name, descriptor, {code}});
  return w;
}

#ifndef VORPEX_LINEAR_TESTS

// The codes readClassFile can return for a file it refuses.
const std::set<int> kReaderCodes = {ERR_EOF,           ERR_NOT_CLASS,
                                    ERR_CP_COUNT_ZERO, ERR_UNDEFINED_CONSTANT,
                                    ERR_BAD_CP_INDEX,  ERR_CODE_LENGTH_ZERO,
                                    ERR_READ,          ERR_NO_MEMORY};

// Every listing the driver can select, as the option words its command
// lines give: default, -f, -n lvt, -n lnt, -o jasmin, -a. Some carry -v so
// that the progress dots and notes on errfile are exercised too.
const int kListings[] = {
    OPT_LVT | OPT_LNT,
    OPT_LVT | OPT_LNT | OPT_FIELDS_ONLY | OPT_VERBOSE,
    OPT_LNT,
    OPT_LVT,
    OPT_LVT | OPT_LNT | FORMAT_JASMIN | OPT_VERBOSE,
    OPT_LVT | OPT_LNT | OPT_ATTRIBUTES,
};
// The same under -x: the extended listing, with -f, and -x -o jasmin.
const int kExtendedListings[] = {
    OPT_EXTENDED | OPT_LVT | OPT_LNT,
    OPT_EXTENDED | OPT_LVT | OPT_LNT | OPT_FIELDS_ONLY,
    OPT_EXTENDED | OPT_LVT | OPT_LNT | FORMAT_JASMIN,
};

// The listing text goes to memory and errfile to /dev/null while it lives;
// the option word and errfile are restored after.
class Quiet {
public:
  Quiet() {
    out_to_memory(&vt::lc()->out, &listing_);
    null_ = fopen("/dev/null", "w");
    vt::lc()->out.diag_file = null_;
  }
  ~Quiet() {
    out_to_memory(&vt::lc()->out, nullptr);
    fclose(null_);
  }
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

private:
  vt::OptionsGuard guard_{0};
  std::string listing_;
  FILE *null_ = nullptr;
};

// Reads the first size bytes of data as a class file, from memory.
int readPrefix(const uint8_t *data, size_t size, ClassFile **cf) {
  FILE *f =
      size == 0 ? tmpfile() : fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f == nullptr)
    throw std::runtime_error("cannot open the bytes as a stream");
  int rc = readClassFile(vt::lc(), f, cf);
  fclose(f);
  return rc;
}

// Reads data with -v (the note on skipped attributes goes to errfile) and,
// when it reads, writes it in every listing. Returns the reader's code, puts
// the first listing failure (if any) in *listed, and adds a test failure for
// a listing code outside the error table.
int readAndList(const uint8_t *data, size_t size, int *listed = nullptr) {
  vt::lc()->options = OPT_LVT | OPT_LNT | OPT_VERBOSE;
  ClassFile *cf = nullptr;
  int rc = readPrefix(data, size, &cf);
  if (rc != ERR_NONE) {
    EXPECT_EQ(cf, nullptr) << "a refused file left a model behind";
    return rc;
  }
  for (int word : kListings) {
    vt::lc()->options = word;
    int code = showClassFile(vt::lc(), cf);
    EXPECT_TRUE(code >= ERR_NONE && code < ERR_COUNT) << code;
    if (listed != nullptr && *listed == ERR_NONE)
      *listed = code;
  }
  freeClassFile(vt::lc(), cf);
  // Read again with every attribute decoded (-x): it reads exactly when the
  // plain reader does, and lists in the extended listings.
  vt::lc()->options = OPT_EXTENDED | OPT_LVT | OPT_LNT | OPT_VERBOSE;
  cf = nullptr;
  EXPECT_EQ(readPrefix(data, size, &cf), ERR_NONE)
      << "an attribute decoded under -x made the class fail";
  if (cf == nullptr)
    return rc;
  for (int word : kExtendedListings) {
    vt::lc()->options = word;
    int code = showClassFile(vt::lc(), cf);
    EXPECT_TRUE(code >= ERR_NONE && code < ERR_COUNT) << code;
    if (listed != nullptr && *listed == ERR_NONE)
      *listed = code;
  }
  freeClassFile(vt::lc(), cf);
  return rc;
}

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  std::error_code error; // no directory: no cases, and gtest says so
  for (const auto &entry :
       std::filesystem::directory_iterator(vt::fixture(""), error))
    if (entry.path().extension() == ".class")
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes fixtureBytes(const std::string &name) {
  std::string text = vt::readFile(vt::fixture(name));
  return Bytes(text.begin(), text.end());
}

// ---------------------------------------------------------------------------
// Where the reader's counts and lengths sit in a well-formed class file, and
// which bytes it takes in blocks (Utf8 text, code, skipped attribute bodies)
// rather than as numbers. Walked by the file's own structure, as the reader
// reads it: the six recognised attributes by their layout, every other one
// skipped by its length.

struct Field {
  size_t offset;
  int width;
  bool recognisedLength; // the length of an attribute parsed by its layout
  std::string what;
};

struct Layout {
  std::vector<Field> fields;
  std::vector<bool> block; // per byte: read by get_bytes
  size_t end = 0;          // where the reader stops
  int tableswitches = 0;
  int lookupswitches = 0;
};

class Walker {
public:
  explicit Walker(const Bytes &b) : b_(b) {
    layout_.block.assign(b.size(), false);
  }

  Layout run() {
    take(4); // magic
    take(2);
    take(2);
    uint32_t count = field(2, "constant_pool_count");
    texts_.assign(count, "");
    for (uint32_t i = 1; i < count; i++) {
      uint32_t tag = take(1);
      switch (tag) {
      case cfw::TAG_UTF8: {
        uint32_t n = field(2, "Utf8 length");
        need(n);
        texts_[i].assign(b_.begin() + static_cast<long>(pos_),
                         b_.begin() + static_cast<long>(pos_ + n));
        block(n);
        break;
      }
      case cfw::TAG_INTEGER:
      case cfw::TAG_FLOAT:
      case cfw::TAG_CLASS:
      case cfw::TAG_STRING:
        take(tag == cfw::TAG_CLASS || tag == cfw::TAG_STRING ? 2 : 4);
        break;
      case cfw::TAG_LONG:
      case cfw::TAG_DOUBLE:
        take(4);
        take(4);
        i++;
        break;
      case cfw::TAG_FIELDREF:
      case cfw::TAG_METHODREF:
      case cfw::TAG_INTERFACE_METHODREF:
      case cfw::TAG_NAME_AND_TYPE:
        take(2);
        take(2);
        break;
      default: throw std::runtime_error("tag " + std::to_string(tag));
      }
    }
    take(2);
    take(2);
    take(2);
    for (uint32_t n = field(2, "interfaces_count"); n > 0; n--)
      take(2);
    members("fields_count");
    members("methods_count");
    attributes("class attributes_count");
    layout_.end = pos_;
    return layout_;
  }

private:
  const Bytes &b_;
  size_t pos_ = 0;
  Layout layout_;
  std::vector<std::string> texts_;

  void need(size_t n) const {
    if (pos_ + n > b_.size())
      throw std::runtime_error("ends early at " + std::to_string(pos_));
  }
  uint32_t take(int width) {
    need(static_cast<size_t>(width));
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
      v = (v << 8) | b_[pos_++];
    return v;
  }
  uint32_t field(int width, const std::string &what, bool recognised = false) {
    layout_.fields.push_back({pos_, width, recognised, what});
    return take(width);
  }
  void block(size_t n) {
    need(n);
    std::fill(layout_.block.begin() + static_cast<long>(pos_),
              layout_.block.begin() + static_cast<long>(pos_ + n), true);
    pos_ += n;
  }
  void members(const std::string &what) {
    for (uint32_t n = field(2, what); n > 0; n--) {
      take(2);
      take(2);
      take(2);
      attributes("member attributes_count");
    }
  }
  void attributes(const std::string &what) {
    for (uint32_t n = field(2, what); n > 0; n--)
      attribute();
  }
  void attribute() {
    uint32_t name = take(2);
    const std::string kind = name < texts_.size() ? texts_[name] : "";
    static const std::set<std::string> recognised = {
        "SourceFile", "ConstantValue",   "Code",
        "Exceptions", "LineNumberTable", "LocalVariableTable"};
    uint32_t length =
        field(4, kind + " attribute_length", recognised.count(kind) != 0);
    if (kind == "SourceFile" || kind == "ConstantValue") {
      take(2);
    } else if (kind == "Code") {
      take(2);
      take(2);
      uint32_t n = field(4, "code_length");
      size_t start = pos_;
      block(n);
      switches(start, n);
      for (uint32_t rows = field(2, "exception_table_length"); rows > 0; rows--)
        for (int k = 0; k < 4; k++)
          take(2);
      attributes("Code attributes_count");
    } else if (kind == "Exceptions") {
      for (uint32_t rows = field(2, "number_of_exceptions"); rows > 0; rows--)
        take(2);
    } else if (kind == "LineNumberTable") {
      for (uint32_t rows = field(2, "line_number_table_length"); rows > 0;
           rows--)
        for (int k = 0; k < 2; k++)
          take(2);
    } else if (kind == "LocalVariableTable") {
      for (uint32_t rows = field(2, "local_variable_table_length"); rows > 0;
           rows--)
        for (int k = 0; k < 5; k++)
          take(2);
    } else {
      block(length);
    }
  }
  // The default, low and high of each tableswitch, the default and npairs
  // of each lookupswitch.
  void switches(size_t start, uint32_t length) {
    const uint8_t *code = b_.data() + start;
    for (uint32_t x = 0; x < length;) {
      ClassFile classic{};
      Instruction in;
      uint32_t n = decodeInstruction(&classic, code, length, x, &in);
      if (n == 0)
        throw std::runtime_error("code cut off at " + std::to_string(x));
      uint8_t op = code[x];
      if (op == 0xAA || op == 0xAB) {
        size_t at = start + x + 1 +
                    static_cast<size_t>(getPadding(static_cast<int>(x & 3)));
        const char *names[] = {"switch default",
                               op == 0xAA ? "tableswitch low"
                                          : "lookupswitch npairs",
                               "tableswitch high"};
        for (int k = 0; k < (op == 0xAA ? 3 : 2); k++)
          layout_.fields.push_back(
              {at + 4u * static_cast<unsigned>(k), 4, false, names[k]});
        (op == 0xAA ? layout_.tableswitches : layout_.lookupswitches)++;
      }
      x += n;
    }
  }
};

class HardeningSweep : public testing::TestWithParam<std::string> {};

std::string paramName(const testing::TestParamInfo<std::string> &info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HardeningSweep,
                         testing::ValuesIn(fixtureNames()), paramName);

// Cut off at byte k, a file fails with the code of what it was reading
// there: "Cannot read file" inside a block of bytes, "Unexpected EOF" inside
// a number. Never a listing, never a model left behind.
TEST_P(HardeningSweep, EveryTruncationFailsWithTheCodeOfTheCutField) {
  const Bytes bytes = fixtureBytes(GetParam());
  Layout layout = Walker(bytes).run();
  ASSERT_EQ(layout.end, bytes.size())
      << "the fixture has bytes after its attributes";
  Quiet quiet;
  int wrong = 0;
  for (size_t k = 0; k < bytes.size(); k++) {
    int expected = layout.block[k] ? ERR_READ : ERR_EOF;
    int rc = readAndList(bytes.data(), k);
    if (rc != expected && ++wrong <= 10)
      ADD_FAILURE() << GetParam() << " cut to " << k << " bytes: code " << rc
                    << ", expected " << expected;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(readAndList(bytes.data(), bytes.size()), ERR_NONE);
}

// One byte of a count, a length or a switch operand changed (each bit
// flipped, and set to 0x00, 0xFF, 0x7F and 0x80): the file is refused with a
// reader code or read and written in every listing. The sanitizer build
// turns any read outside the model, leak or overflow into a failure.
TEST_P(HardeningSweep, MutatedCountsLengthsAndSwitchOperandsReadOrFailCleanly) {
  Bytes bytes = fixtureBytes(GetParam());
  Layout layout = Walker(bytes).run();
  if (GetParam() == "Switches.class") {
    EXPECT_GT(layout.tableswitches, 0);
    EXPECT_GT(layout.lookupswitches, 0);
  }
  static const int kValues[] = {0x00, 0xFF, 0x7F, 0x80};
  Quiet quiet;
  int runs = 0, read = 0, wrong = 0;
  for (const Field &f : layout.fields)
    for (int i = 0; i < f.width; i++) {
      uint8_t &at = bytes[f.offset + static_cast<size_t>(i)];
      const uint8_t original = at;
      std::vector<uint8_t> values;
      for (int bit = 0; bit < 8; bit++)
        values.push_back(static_cast<uint8_t>(original ^ (1u << bit)));
      for (int v : kValues)
        if (v != original)
          values.push_back(static_cast<uint8_t>(v));
      for (uint8_t v : values) {
        at = v;
        int rc = readAndList(bytes.data(), bytes.size());
        runs++;
        read += rc == ERR_NONE;
        bool ok = rc == ERR_NONE || kReaderCodes.count(rc) != 0;
        // The six recognised kinds are parsed by their layout: their
        // stored length cannot throw the reader off.
        if (f.recognisedLength && rc != ERR_NONE)
          ok = false;
        if (!ok && ++wrong <= 10)
          ADD_FAILURE() << GetParam() << ": " << f.what << " byte at "
                        << f.offset + static_cast<size_t>(i) << " set to "
                        << int(v) << " gives code " << rc;
      }
      at = original;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(runs, 0);
  RecordProperty("mutations", runs);
  RecordProperty("read", read);
  EXPECT_EQ(readAndList(bytes.data(), bytes.size()), ERR_NONE);
}

// ---------------------------------------------------------------------------
// Memory in proportion to the input.

struct Measured {
  std::string err;
  int status = -1;     // exit status, or -1 when ended by a signal
  long maxrssKiB = -1; // the child's peak resident set, from wait4
};

// Address space the tool may map in a release build: enough for any class
// file a few hundred bytes long, far below what a claimed size would reserve.
constexpr rlim_t kAddressSpace = rlim_t{512} << 20;

// Runs the built tool on path in a child and takes its peak resident set
// from the kernel's accounting of the child. Outside the sanitizer build the
// child's address space is also capped: an allocation sized by a claimed
// count fails there even when its pages are never touched, which the
// resident set alone would not show.
Measured runMeasured(const std::string &path) {
  FILE *err = tmpfile();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(fileno(err), 2);
    if (!HARDENING_ASAN) {
      rlimit limit{kAddressSpace, kAddressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    char *argv[] = {const_cast<char *>(VORPEX_BINARY),
                    const_cast<char *>(path.c_str()), nullptr};
    execv(VORPEX_BINARY, argv);
    _exit(127);
  }
  Measured m;
  int wstatus = 0;
  rusage usage{};
  if (wait4(pid, &wstatus, 0, &usage) != pid)
    return m;
  m.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  m.maxrssKiB = usage.ru_maxrss;
  rewind(err);
  m.err = vt::drainFd(dup(fileno(err)));
  fclose(err);
  return m;
}

// A class whose one method's Code attribute starts with body (max_stack,
// max_locals, code_length, ...) and whose file then ends.
Bytes cutCodeBody(const Bytes &body) {
  ClassWriter w;
  w.thisClass = w.cls("H");
  w.superClass = w.cls("java/lang/Object");
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  Bytes code = ClassWriter::attribute(w.name("Code"), body, 0xFFFFFFFFu);
  w.methods.push_back({0x0009, name, descriptor, {code}});
  Bytes file = w.bytes();
  file.resize(file.size() - 2); // the class's attributes_count
  return file;
}

Bytes be(std::initializer_list<std::pair<uint32_t, int>> numbers) {
  Bytes b;
  for (auto [v, width] : numbers)
    width == 1 ? cfw::u1(b, v) : width == 2 ? cfw::u2(b, v) : cfw::u4(b, v);
  return b;
}

struct Claim {
  const char *what;
  Bytes file;
  const char *message;
};

std::vector<Claim> claims() {
  std::vector<Claim> list;
  list.push_back(
      {"a code array of 4 GiB",
       cutCodeBody(be({{1, 2}, {1, 2}, {0xFFFFFFFFu, 4}, {0xB1, 1}})),
       "Cannot read file"});
  {
    // 40 Integer constants are there, and the file ends at the 41st tag.
    ClassWriter w;
    for (int i = 0; i < 40; i++)
      w.integer(i);
    w.constantPoolCount = 0xFFFF;
    Bytes file = w.bytes();
    file.resize(file.size() - 14); // everything after the pool
    list.push_back({"65535 constants", file, "Unexpected EOF"});
  }
  {
    // 65535 method attributes, the first a LineNumberTable of 65535 rows;
    // neither the rows nor the other attributes are there.
    ClassWriter w;
    w.thisClass = w.cls("H");
    uint16_t lnt = w.name("LineNumberTable");
    Bytes file = w.bytes();
    file.resize(file.size() - 4); // methods_count, attributes_count
    // One method (any Utf8 serves as its name and descriptor) with 65535
    // attributes, the first of 0x3FFFC bytes holding 65535 rows.
    Bytes tail = be({{1, 2},
                     {0x0009, 2},
                     {lnt, 2},
                     {lnt, 2},
                     {0xFFFF, 2},
                     {lnt, 2},
                     {0x3FFFC, 4},
                     {0xFFFF, 2}});
    cfw::append(file, tail);
    list.push_back(
        {"65535 attributes of 65535 entries", file, "Unexpected EOF"});
  }
  list.push_back(
      {"an exception table of 65535 rows",
       cutCodeBody(be({{1, 2}, {1, 2}, {1, 4}, {0xB1, 1}, {0xFFFF, 2}})),
       "Unexpected EOF"});
  // Index 1 is the Utf8 "H", not an attribute name the reader knows: the
  // first nested attribute is skipped by its claimed 4 GiB.
  list.push_back({"65535 nested attributes of 4 GiB each",
                  cutCodeBody(be({{1, 2},
                                  {1, 2},
                                  {1, 4},
                                  {0xB1, 1},
                                  {0, 2},
                                  {0xFFFF, 2},
                                  {1, 2},
                                  {0xFFFFFFFFu, 4}})),
                  "Cannot read file"});
  {
    ClassWriter w;
    w.rawEntry({cfw::TAG_UTF8, 0xFF, 0xFF, 'a'});
    Bytes file = w.bytes();
    file.resize(10 + 4);
    list.push_back(
        {"a Utf8 constant of 65535 bytes", file, "Cannot read file"});
  }
  return list;
}

// A file of a few hundred bytes that claims gigabytes, or tens of thousands
// of entries, ends with the message of the read that ran out, and the tool
// stays within a few megabytes.
TEST(HardeningMemory, ClaimedSizesCostNoMoreThanTheBytesThatArrive) {
  constexpr long kBoundKiB = 64 * 1024;
  for (const Claim &c : claims()) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.file.size(), 1024u);
    cfw::TempFile file(c.file);
    Measured m = runMeasured(file.path());
    EXPECT_EQ(m.status, 2);
    EXPECT_EQ(m.err, std::string("Vorpex: Error: ") + c.message + " \"" +
                         file.path() + "\"\n");
    std::printf("%-40s peak resident set %ld KiB\n", c.what, m.maxrssKiB);
    if (HARDENING_ASAN)
      continue; // the sanitizer's shadow memory says nothing about the tool's
    EXPECT_GT(m.maxrssKiB, 0);
    EXPECT_LT(m.maxrssKiB, kBoundKiB) << "peak resident set in KiB";
  }
}

// ---------------------------------------------------------------------------
// Nesting.

// A class whose method m()V has a Code attribute with depth Code attributes
// nested one inside the other below it, each body a single return.
Bytes nestedCode(int depth) {
  ClassWriter w;
  w.thisClass = w.cls("H");
  w.superClass = w.cls("java/lang/Object");
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  uint16_t code = w.name("Code");
  // Each level is a 6-byte header, a 13-byte body and the level below it;
  // the lengths are found from the inside out, the bytes written outside in.
  size_t levels = static_cast<size_t>(depth) + 1;
  std::vector<uint32_t> length(levels);
  uint32_t below = 0;
  for (size_t k = levels; k-- > 0;) {
    length[k] = 13 + below;
    below = 6 + length[k];
  }
  Bytes chain;
  chain.reserve(below);
  for (size_t k = 0; k < levels; k++) {
    cfw::u2(chain, code);
    cfw::u4(chain, length[k]);
    cfw::append(chain, be({{1, 2},
                           {1, 2},
                           {1, 4},
                           {0xB1, 1},
                           {0, 2},
                           {k + 1 < levels ? 1u : 0u, 2}}));
  }
  w.methods.push_back({0x0009, name, descriptor, {chain}});
  return w.bytes();
}

int readBytes(const Bytes &b, ClassFile **cf) {
  return readPrefix(b.data(), b.size(), cf);
}

// The levels of Code below the method's own Code attribute.
int codeDepth(const ClassFile *cf) {
  const MethodInfo &m = cf->methods[0];
  const AttributeInfo *a =
      findAttribute(cf, m.attributes, m.attributes_count, "Code");
  int depth = 0;
  while (a != nullptr && a->attributes_count != 0) {
    a = findAttribute(cf, a->attributes, a->attributes_count, "Code");
    depth += a != nullptr;
  }
  return depth;
}

// Code attributes nest to any depth: every level is in the model and the
// file lists in every listing (which look one level down only).
TEST(HardeningNesting, CodeInsideCodeIsReadAtAnyDepth) {
  for (int levels : {24, 1000}) {
    SCOPED_TRACE(levels);
    Bytes file = nestedCode(levels);
    ClassFile *cf = nullptr;
    ASSERT_EQ(readBytes(file, &cf), ERR_NONE);
    EXPECT_EQ(codeDepth(cf), levels) << "every level is in the model";
    freeClassFile(vt::lc(), cf);
    Quiet quiet;
    int listed = ERR_NONE;
    EXPECT_EQ(readAndList(file.data(), file.size(), &listed), ERR_NONE);
    EXPECT_EQ(listed, ERR_NONE);
  }
}

// Two hundred thousand levels (a file of about 5 MB) are read with a work
// list on the heap instead of the call stack, and listed by the tool within
// the memory bound of the other hostile inputs.
TEST(HardeningNesting, TwoHundredThousandLevelsAreReadWithinBoundedMemory) {
  constexpr int kLevels = 200000;
  Bytes file = nestedCode(kLevels);
  EXPECT_LT(file.size(), 8u << 20);
  ClassFile *cf = nullptr;
  ASSERT_EQ(readBytes(file, &cf), ERR_NONE);
  EXPECT_EQ(codeDepth(cf), kLevels);
  freeClassFile(vt::lc(), cf);

  cfw::TempFile temp(file);
  Measured m = runMeasured(temp.path());
  EXPECT_EQ(m.status, 0) << "-1: ended by a signal";
  EXPECT_EQ(m.err, "");
  std::printf("%d levels: peak resident set %ld KiB\n", kLevels, m.maxrssKiB);
  if (!HARDENING_ASAN) {
    EXPECT_GT(m.maxrssKiB, 0);
    EXPECT_LT(m.maxrssKiB, 64 * 1024) << "peak resident set in KiB";
  }
}

// ---------------------------------------------------------------------------
// Models the reader accepts but whose indexes, offsets, texts and code the
// listings must not trust. Each is read and written in every listing; the
// sanitizer build fails on any read outside the pool, a text or the code,
// and a walk that does not move forward never ends.

Bytes raw2(uint8_t tag, uint16_t a) {
  return {tag, uint8_t(a >> 8), uint8_t(a)};
}
Bytes raw4(uint8_t tag, uint16_t a, uint16_t b) {
  return {tag, uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)};
}
Bytes op2(uint8_t op, uint16_t index) {
  return {op, uint8_t(index >> 8), uint8_t(index)};
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts)
    cfw::append(out, p);
  return out;
}

struct Hazard {
  const char *what;
  std::function<Bytes()> build;
};

std::vector<Hazard> hazards() {
  return {
      {"this_class, super_class and interfaces are not validated: indexes "
       "of 0, past the pool, of an empty slot and of entries of other kinds",
       [] {
         ClassWriter w;
         uint16_t text = w.utf8("p/Q");
         uint16_t number = w.integer(7);
         uint16_t wide = w.longValue(1);
         w.thisClass = 0xFFFF;
         w.superClass = text;
         w.interfaces = {0, uint16_t(wide + 1), number, 0xFFFF, text};
         return oneMethod(w, {0xB1}).bytes();
       }},
      {"code offsets in the exception, line and local variable tables are "
       "not validated: offsets at and past the end of the code",
       [] {
         ClassWriter w;
         uint16_t name = w.utf8("v"), type = w.utf8("I");
         std::vector<cfw::ExceptionRow> rows = {
             {0xFFFF, 0xFFFF, 0xFFFF, 0}, {1, 0, 1, 0}, {0, 0xFFFF, 2, 0}};
         std::vector<Bytes> nested = {
             w.lineNumberTable({{0xFFFF, 1}, {1, 2}}),
             w.localVariableTable({{0xFFFF, 0xFFFF, name, type, 0xFFFF},
                                   {0, 0xFFFF, name, type, 1},
                                   {1, 0, name, type, 2}})};
         return oneMethod(w, {0x00, 0xB1}, rows, nested).bytes();
       }},
      {"indexes checked only for range name entries of other kinds: a "
       "constant value, catch type, thrown class, member and variable name "
       "and descriptor that are not what they should be",
       [] {
         ClassWriter w;
         uint16_t number = w.integer(7);
         uint16_t wide = w.longValue(1);
         uint16_t cls = w.cls("p/Q");
         uint16_t text = w.utf8("t");
         w.fields.push_back({0x0019, number, cls, {w.constantValue(cls)}});
         w.fields.push_back(
             {0x0019, cls, wide, {w.constantValue(uint16_t(wide + 1))}});
         w.fields.push_back({0x0019, text, text, {w.constantValue(text)}});
         Bytes code = w.code(
             1, 1, {0xB1}, {{0, 1, 0, text}, {0, 1, 0, number}},
             {w.localVariableTable({{0, 1, number, cls, 0},
                                    {0, 1, uint16_t(wide + 1), text, 1}})});
         Bytes thrown = w.exceptions({text, number, uint16_t(wide + 1)});
         w.methods.push_back({0x0001, number, cls, {thrown, code}});
         w.methods.push_back({0x0401, uint16_t(wide + 1), number, {}});
         return oneMethod(w, {0xB1}).bytes();
       }},
      {"an attribute name index that names no Utf8 entry has no text to "
       "compare: an Integer, a Class and the empty slot after a Long",
       [] {
         ClassWriter w;
         uint16_t number = w.integer(7);
         uint16_t wide = w.longValue(1);
         uint16_t cls = w.cls("Code");
         w.attributes = {ClassWriter::attribute(number, {1, 2, 3}),
                         ClassWriter::attribute(uint16_t(wide + 1), {})};
         Bytes code =
             w.code(1, 1, {0xB1}, {}, {ClassWriter::attribute(cls, {0, 0})});
         w.methods.push_back({0x0009,
                              cls,
                              number,
                              {ClassWriter::attribute(cls, {0xB1}), code}});
         return oneMethod(w, {0xB1}).bytes();
       }},
      {"descriptor and name scans stop at the end of the text: a missing "
       "')' or ';', a bare '[', and 2- and 3-byte forms cut off by the end",
       [] {
         ClassWriter w;
         const char *descriptors[] = {"L",       "Ljava/lang/String",
                                      "[[[",     "(",
                                      "(II",     "(Ljava/lang/Str",
                                      "(I)[",    "([",
                                      "(I)Lp/Q", ")",
                                      "\xC3",    "(\xE2\x82"};
         uint16_t name = w.utf8("x\xC3");
         for (const char *d : descriptors) {
           uint16_t di = w.utf8(d);
           w.fields.push_back({0x0001, name, di, {}});
           w.methods.push_back({0x0401, w.utf8("m\xE2\x82"), di, {}});
         }
         w.attributes = {w.sourceFile(w.utf8("S\xE2"))};
         uint16_t array = w.cls("[L");
         uint16_t arrayToo = w.cls("[Lp/Q");
         w.interfaces = {array, arrayToo};
         return oneMethod(w,
                          cat({op2(0xBB, array), op2(0xC0, arrayToo), {0xB1}}))
             .bytes();
       }},
      {"constant operands past the pool or of the wrong kind, and entries "
       "whose inner indexes name the wrong kind",
       [] {
         ClassWriter w;
         uint16_t number = w.integer(7);
         uint16_t wide = w.longValue(1);
         uint16_t text = w.utf8("f");
         uint16_t cls = w.rawEntry(raw2(cfw::TAG_CLASS, number));
         uint16_t nat = w.rawEntry(raw4(cfw::TAG_NAME_AND_TYPE, number, wide));
         uint16_t field = w.rawEntry(raw4(cfw::TAG_FIELDREF, text, cls));
         uint16_t method = w.rawEntry(raw4(cfw::TAG_METHODREF, cls, nat));
         uint16_t self = w.nextIndex();
         w.rawEntry(raw4(cfw::TAG_INTERFACE_METHODREF, self, self));
         uint16_t string = w.rawEntry(raw2(cfw::TAG_STRING, cls));
         Bytes code;
         for (uint16_t index :
              {uint16_t(0), number, uint16_t(wide + 1), text, cls, nat, field,
               method, self, string, uint16_t(0x7FFF), uint16_t(0xFFFF)}) {
           cfw::append(code, {0x12, uint8_t(index)}); // ldc
           for (uint8_t op :
                {0x13, 0x14, 0xB2, 0xB5, 0xB6, 0xB8, 0xBB, 0xBD, 0xC0})
             cfw::append(code, op2(op, index));
           cfw::append(code, cat({op2(0xB9, index), {1, 0}}));
           cfw::append(code, cat({op2(0xC5, index), {2}}));
         }
         code.push_back(0xB1);
         return oneMethod(w, code).bytes();
       }},
      // An off-by-one bound on a pool operand reads the slot just past the
      // pool, which the sanitizer sees only because the model's arrays end
      // in bytes it refuses.
      {"constant operands naming constant_pool_count exactly",
       [] {
         ClassWriter w;
         w.thisClass = w.cls("H");
         w.superClass = w.cls("java/lang/Object");
         uint16_t name = w.utf8("m");
         uint16_t descriptor = w.utf8("()V");
         w.name("Code");
         w.longValue(5); // the last slot is the empty half of a Long
         const uint16_t count = w.nextIndex();
         Bytes code;
         for (uint16_t index : {count, uint16_t(count - 1)}) {
           cfw::append(code, {0x12, uint8_t(index)}); // ldc
           for (uint8_t op : {0x13, 0x14, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                              0xB8, 0xBB, 0xBD, 0xC0, 0xC1})
             cfw::append(code, op2(op, index));
           cfw::append(code, cat({op2(0xB9, index), {1, 0}}));
           cfw::append(code, cat({op2(0xC5, index), {2}}));
         }
         code.push_back(0xB1);
         w.methods.push_back({0x0009, name, descriptor, {w.code(2, 2, code)}});
         if (w.nextIndex() != count)
           throw std::runtime_error("the pool grew after the code was made");
         return w.bytes();
       }},
      {"malformed code: operands cut off by the end, wide as the last byte, "
       "tableswitch high below low - 1 and a lookupswitch with a negative "
       "count, whose sizes would not move the walk forward",
       [] {
         ClassWriter w;
         auto be4 = [](int32_t v) {
           Bytes b;
           cfw::u4(b, uint32_t(v));
           return b;
         };
         std::vector<Bytes> bodies = {
             {0x00, 0xC4},                   // wide last
             {0x00, 0xC4, 0x84, 0x00},       // wide iinc cut off
             {0xA7, 0x00},                   // goto cut off
             {0x11},                         // sipush cut off
             {0xC8, 0x80, 0x00, 0x00, 0x00}, // goto_w far before offset 0
             {0xA7, 0x7F, 0xFF, 0xB1},       // goto far past the end
             cat({{0xAA, 0, 0, 0}, be4(8), be4(0), be4(-2), {0xB1}}),
             cat({{0xAA, 0, 0, 0},
                  be4(8),
                  be4(INT32_MIN),
                  be4(INT32_MAX),
                  {0xB1}}),
             cat({{0xAA, 0, 0, 0}, be4(8), be4(0), be4(0)}), // row cut off
             cat({{0x00, 0xAB, 0, 0}, be4(8), be4(-1), {0xB1}}),
             cat({{0xAB, 0, 0, 0}, be4(8), be4(INT32_MIN), {0xB1}}),
             cat({{0xAB, 0, 0, 0}, be4(8), be4(INT32_MAX), {0xB1}}),
             {0xAB, 0, 0}, // switch header cut off
         };
         uint16_t name = w.utf8("m"), type = w.utf8("()V");
         for (const Bytes &body : bodies)
           w.methods.push_back({0x0009, name, type, {w.code(1, 1, body)}});
         return oneMethod(w, {0xB1}).bytes();
       }},
  };
}

TEST(HardeningHazards, EveryListingStaysInsideThePoolTheTextsAndTheCode) {
  for (const Hazard &h : hazards()) {
    SCOPED_TRACE(h.what);
    Bytes file = h.build();
    int listed = ERR_NONE;
    {
      Quiet quiet;
      EXPECT_EQ(readAndList(file.data(), file.size(), &listed), ERR_NONE);
    }
    EXPECT_EQ(listed, ERR_NONE);
  }
}

#endif // !VORPEX_LINEAR_TESTS

#ifdef VORPEX_LINEAR_TESTS
// ---------------------------------------------------------------------------
// Time linear in the input, measured as instructions executed (callgrind),
// which does not vary with the load of the machine.

// valgrind on the PATH, or empty.
std::string findValgrind() {
  const char *path = getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/valgrind";
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// Instructions the built tool executes to write file with the arguments
// args, as callgrind counts them.
uint64_t instructions(const std::string &valgrind, const Bytes &file,
                      const std::vector<std::string> &args) {
  cfw::TempFile input(file);
  const std::string counts = input.dir() + "/callgrind.out";
  std::vector<std::string> argv = {valgrind, "--tool=callgrind",
                                   "--callgrind-out-file=" + counts,
                                   VORPEX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(input.path());
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char *> raw;
    for (std::string &a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(valgrind.c_str(), raw.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  std::istringstream text(vt::readFile(counts));
  std::remove(counts.c_str());
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
    throw std::runtime_error("valgrind failed");
  for (std::string line; std::getline(text, line);)
    if (line.rfind("summary:", 0) == 0)
      return std::stoull(line.substr(8));
  throw std::runtime_error("no summary in " + counts);
}

// Bytecode of n instructions: n - 1 nops and a return.
Bytes nops(int n) {
  Bytes b(static_cast<size_t>(n - 1), 0x00);
  b.push_back(0xB1);
  return b;
}

// A method body whose tables grow with n, in the ways that could make a
// listing do work per instruction per row.
struct Shape {
  const char *what;
  std::function<Bytes(int n)> build;
};

std::vector<Shape> shapes() {
  auto lines = [](bool sameOffset) {
    return [sameOffset](int n) {
      ClassWriter w;
      std::vector<cfw::LineRow> rows;
      for (int i = 0; i < n; i++)
        rows.push_back({uint16_t(sameOffset ? 0 : i), uint16_t(i + 1)});
      Bytes lnt = w.lineNumberTable(rows);
      return oneMethod(w, nops(n), {}, {lnt}).bytes();
    };
  };
  auto locals = [](bool sameOffset) {
    return [sameOffset](int n) {
      ClassWriter w;
      uint16_t name = w.utf8("v"), type = w.utf8("I");
      std::vector<cfw::LocalRow> rows;
      for (int i = 0; i < n; i++)
        rows.push_back({uint16_t(sameOffset ? 0 : i),
                        uint16_t(sameOffset ? n : 1), name, type, uint16_t(i)});
      Bytes lvt = w.localVariableTable(rows);
      return oneMethod(w, nops(n), {}, {lvt}).bytes();
    };
  };
  auto handlers = [](bool sameOffset) {
    return [sameOffset](int n) {
      ClassWriter w;
      std::vector<cfw::ExceptionRow> rows;
      for (int i = 0; i < n; i++)
        rows.push_back(
            sameOffset
                ? cfw::ExceptionRow{0, uint16_t(n - 1), uint16_t(n - 1), 0}
                : cfw::ExceptionRow{uint16_t(i), uint16_t(i + 1), uint16_t(i),
                                    0});
      return oneMethod(w, nops(n), rows).bytes();
    };
  };
  return {
      {"a line table with a row at every instruction", lines(false)},
      {"a line table whose every row names offset 0", lines(true)},
      {"a local variable table with a row at every instruction", locals(false)},
      {"a local variable table whose every row names offset 0", locals(true)},
      {"an exception table with a row at every instruction", handlers(false)},
      {"an exception table whose every row names offset 0", handlers(true)},
      {"a line table behind as many other attributes as instructions",
       [](int n) {
         ClassWriter w;
         std::vector<Bytes> nested(static_cast<size_t>(n),
                                   ClassWriter::attribute(w.utf8("Other"), {}));
         nested.push_back(w.lineNumberTable({{0, 1}}));
         return oneMethod(w, nops(n), {}, nested).bytes();
       }},
  };
}

// Growing the input fourfold may grow the work about fourfold (n log n a
// little more), never sixteenfold as work per instruction per row would.
void expectLinear(const std::vector<std::string> &args) {
  std::string valgrind = findValgrind();
  if (valgrind.empty())
    GTEST_SKIP() << "valgrind is not installed";
  constexpr int kSmall = 1000, kLarge = 4 * kSmall;
  for (const Shape &s : shapes()) {
    SCOPED_TRACE(s.what);
    double base = double(instructions(valgrind, s.build(1), args));
    double small = double(instructions(valgrind, s.build(kSmall), args)) - base;
    double large = double(instructions(valgrind, s.build(kLarge), args)) - base;
    double ratio = large / small;
    std::printf("%-64s %12.0f %12.0f  x%.2f\n", s.what, small, large, ratio);
    EXPECT_LT(ratio, 8.0) << "instructions beyond a one-instruction body: "
                          << small << " for " << kSmall << ", " << large
                          << " for " << kLarge;
  }
}

TEST(HardeningLinear, DefaultListingOfHugeTables) { expectLinear({}); }

// The .line, .var and .catch writers run once per instruction: a scan of
// every row (or of every attribute of the body) there would make the ratio
// 12 to 16.
TEST(HardeningLinear, JasminListingOfHugeTables) {
  expectLinear({"-o", "jasmin"});
}

#endif // VORPEX_LINEAR_TESTS

} // namespace
