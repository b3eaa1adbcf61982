// Checks the test class-file writer itself: byte for byte on a tiny class,
// and against the JDK (javap and the JVM) on a class with code, constants and
// the debugging tables.
#include "classfile_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cfw::Bytes;
using cfw::ClassWriter;

// Runs a shell command and returns what it wrote on stdout and stderr.
std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0)
    out.append(chunk, n);
  pclose(p);
  return out;
}

bool haveTool(const char *tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1")
                         .c_str()) == 0;
}

// Every run of blanks becomes one space and indentation goes, so javap's
// column layout does not matter to the expectations.
std::string squeeze(const std::string &text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ' || out.back() == '\n'))
      continue;
    if (c == '\n' && !out.empty() && out.back() == ' ')
      out.pop_back();
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

TEST(ClassWriter, LaysOutEveryPartInFileOrder) {
  ClassWriter w;
  w.minor = 3;
  w.major = 45;
  uint16_t a = w.utf8("A\xC3\xA9");        // #1, bytes kept as given
  uint16_t b = w.cls("B");                 // #2 Utf8, #3 Class
  uint16_t big = w.longValue(-2);          // #4 and #5
  uint16_t bad = w.rawEntry({0x02, 0x7F}); // #6
  w.access = 0x0001;
  w.thisClass = b;
  w.interfaces = {b, 0xBEEF};
  w.fields.push_back({0x0008, a, 2, {w.constantValue(big)}}); // #7 named
  w.attributes.push_back(ClassWriter::attribute(a, {0xAA}, 0x01020304));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(big, 4);
  EXPECT_EQ(bad, 6);
  EXPECT_EQ(w.nextIndex(), 8);
  EXPECT_EQ(w.name("ConstantValue"), 7) << "attribute names are reused";

  // clang-format off
  const Bytes expected = {
      0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x03, 0x00, 0x2D, // magic, minor, major
      0x00, 0x08,                                     // constant_pool_count
      0x01, 0x00, 0x03, 'A', 0xC3, 0xA9,              // #1 Utf8
      0x01, 0x00, 0x01, 'B',                          // #2 Utf8
      0x07, 0x00, 0x02,                               // #3 Class #2
      0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, // #4 Long -2
      0x02, 0x7F,                                     // #6 as given
      0x01, 0x00, 0x0D, 'C', 'o', 'n', 's', 't', 'a', 'n', 't', 'V', 'a', 'l',
      'u', 'e',                                       // #7 Utf8
      0x00, 0x01, 0x00, 0x03, 0x00, 0x00,             // access, this, super
      0x00, 0x02, 0x00, 0x03, 0xBE, 0xEF,             // interfaces
      0x00, 0x01,                                     // fields_count
      0x00, 0x08, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, // field, 1 attribute
      0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, // ConstantValue #4
      0x00, 0x00,                                     // methods_count
      0x00, 0x01,                                     // attributes_count
      0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0xAA,       // stored length, not 1
  };
  // clang-format on
  EXPECT_EQ(w.bytes(), expected);

  w.constantPoolCount = 0;
  Bytes broken = expected;
  broken[8] = broken[9] = 0;
  EXPECT_EQ(w.bytes(), broken);
}

TEST(ClassWriter, StreamsHoldTheBytesAndOnlyTheFileSeeks) {
  const Bytes data = {0xCA, 0xFE, 0x00, 0x01, 0x02};
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    cfw::FilePtr f = pipe ? cfw::openPipe(data) : cfw::openBytes(data);
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fgetc(f.get()), 0xCA);
    EXPECT_EQ(std::fseek(f.get(), 3, SEEK_CUR) == 0, !pipe);
    if (!pipe) {
      EXPECT_EQ(std::fgetc(f.get()), 0x02);
    }
  }
  cfw::TempFile file(data, "Named.class");
  EXPECT_EQ(file.path(), file.dir() + "/Named.class");
  cfw::FilePtr back(std::fopen(file.path().c_str(), "rb"));
  ASSERT_TRUE(back);
  Bytes read(16);
  read.resize(std::fread(read.data(), 1, read.size(), back.get()));
  EXPECT_EQ(read, data);
}

// A class the JVM loads and runs: main prints a string and a static long
// whose value comes from its ConstantValue attribute, inside a try range.
// javap then confirms the pool numbering (Long takes two slots), the
// members, and every attribute the writer builds.
TEST(ClassWriter, JdkReadsWhatItWrites) {
  if (!haveTool("javap") || !haveTool("java"))
    GTEST_SKIP() << "javap or java not installed";

  ClassWriter w;
  w.major = 49; // old enough to need no StackMapTable
  w.thisClass = w.cls("Probe");
  w.superClass = w.cls("java/lang/Object");
  uint16_t out = w.fieldref("java/lang/System", "out", "Ljava/io/PrintStream;");
  uint16_t printS =
      w.methodref("java/io/PrintStream", "println", "(Ljava/lang/String;)V");
  uint16_t printJ = w.methodref("java/io/PrintStream", "println", "(J)V");
  uint16_t bigRef = w.fieldref("Probe", "BIG", "J");
  uint16_t greeting = w.string("probe ok");
  uint16_t minusTwo = w.longValue(-2);
  uint16_t pi = w.floatBits(0x40490FDB);
  uint16_t half = w.doubleBits(0x3FE0000000000000);
  uint16_t minusSeven = w.integer(-7);
  uint16_t runtimeError = w.cls("java/lang/RuntimeException");
  uint16_t ioError = w.cls("java/io/IOException");
  ASSERT_LT(greeting, 256) << "ldc needs a one-byte index";

  w.fields.push_back(
      {0x0019, w.utf8("BIG"), w.utf8("J"), {w.constantValue(minusTwo)}});
  w.fields.push_back(
      {0x0018, w.utf8("PI"), w.utf8("F"), {w.constantValue(pi)}});
  w.fields.push_back(
      {0x0018, w.utf8("HALF"), w.utf8("D"), {w.constantValue(half)}});
  w.fields.push_back(
      {0x0008, w.utf8("MINUS"), w.utf8("I"), {w.constantValue(minusSeven)}});

  Bytes code;
  auto op = [&code](uint8_t opcode) { cfw::u1(code, opcode); };
  auto op1 = [&code](uint8_t opcode, uint8_t operand) {
    cfw::u1(code, opcode);
    cfw::u1(code, operand);
  };
  auto op2 = [&code](uint8_t opcode, uint16_t operand) {
    cfw::u1(code, opcode);
    cfw::u2(code, operand);
  };
  op2(0xB2, out);               // 0: getstatic System.out
  op1(0x12, uint8_t(greeting)); // 3: ldc greeting
  op2(0xB6, printS);            // 5: invokevirtual println(String)
  op2(0xB2, out);               // 8: getstatic System.out
  op2(0xB2, bigRef);            // 11: getstatic BIG
  op2(0xB6, printJ);            // 14: invokevirtual println(long)
  op(0xB1);                     // 17: return
  op(0x57);                     // 18: pop, the handler
  op(0xB1);                     // 19: return
  Bytes lines = w.lineNumberTable({{0, 10}, {8, 11}});
  uint16_t argsName = w.utf8("args");
  uint16_t argsType = w.utf8("[Ljava/lang/String;");
  Bytes locals = w.localVariableTable({{0, 18, argsName, argsType, 0}});
  w.methods.push_back(
      {0x0009,
       w.utf8("main"),
       w.utf8("([Ljava/lang/String;)V"),
       {w.code(3, 1, code, {{0, 17, 18, runtimeError}}, {lines, locals}),
        w.exceptions({ioError})}});
  w.attributes.push_back(w.sourceFile(w.utf8("Probe.java")));

  cfw::TempFile file(w.bytes(), "Probe.class");
  // Searched rather than compared: the JVM may add notes of its own (for
  // JAVA_TOOL_OPTIONS, say), and a rejection shows in the message.
  std::string ran = run("java -cp '" + file.dir() + "' Probe");
  EXPECT_NE(ran.find("probe ok\n-2\n"), std::string::npos) << ran;

  std::string listing = squeeze(run("javap -v -p '" + file.path() + "'"));
  auto slot = [](uint16_t index) {
    return "#" + std::to_string(index) + " = ";
  };
  for (const std::string &want : {
           slot(greeting) + "String #" + std::to_string(greeting - 1) +
               " // probe ok",
           slot(minusTwo) + "Long -2l",
           slot(uint16_t(minusTwo + 2)) + "Float 3.1415927f",
           slot(half) + "Double 0.5d",
           slot(uint16_t(half + 2)) + "Integer -7",
           std::string("public static final long BIG;\ndescriptor: J\n"
                       "flags: (0x0019) ACC_PUBLIC, ACC_STATIC, ACC_FINAL\n"
                       "ConstantValue: long -2l"),
           std::string("ConstantValue: float 3.1415927f"),
           std::string("ConstantValue: double 0.5d"),
           std::string("ConstantValue: int -7"),
           std::string("stack=3, locals=1, args_size=1"),
           std::string("3: ldc #") + std::to_string(greeting) +
               " // String probe ok",
           std::string("11: getstatic #") + std::to_string(bigRef) +
               " // Field Probe.BIG:J",
           std::string("Exception table:\nfrom to target type\n0 17 18 "
                       "Class java/lang/RuntimeException"),
           std::string("LineNumberTable:\nline 10: 0\nline 11: 8"),
           std::string("LocalVariableTable:\nStart Length Slot Name "
                       "Signature\n0 18 0 args [Ljava/lang/String;"),
           std::string("Exceptions:\nthrows java.io.IOException"),
           std::string("SourceFile: \"Probe.java\""),
       })
    EXPECT_NE(listing.find(want), std::string::npos)
        << "missing: " << want << "\nin:\n"
        << listing;
}

} // namespace
