// The assembly listing and the assembler as a pair: classes the corpus
// does not hold (unused and duplicate pool entries, non-canonical
// encodings, attributes in any order or malformed) come back byte for
// byte; hostile text gives an error at its place, never a crash; the
// program's exit status, messages and output files.
#include "asmparse.h"
#include "classwriter.h"
#include "shasm.h"
#include "test_support.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using cfw::Bytes;
using cfw::ClassWriter;

std::string listOf(const Bytes &bytes) {
  Listing lc;
  EXPECT_TRUE(listingOpen(&lc, OPT_EXTENDED | OPT_LVT | OPT_LNT | FORMAT_ASM,
                          -1, stderr));
  ClassFile *cf = nullptr;
  std::string text;
  if (readClassData(&lc, bytes.data(), bytes.size(), &cf) == ERR_NONE) {
    renderClassAsm(cf, &text);
    freeClassFile(&lc, cf);
  }
  listingClose(&lc);
  return text;
}

// The bytes of the one class text assembles into; a failure names the
// error.
std::string assembleOne(const std::string &text) {
  std::vector<ClassImage> classes;
  AsmError error;
  if (!assembleText(text, &classes, &error)) {
    ADD_FAILURE() << error.line << ":" << error.column << ": " << error.message
                  << "\n"
                  << text;
    return {};
  }
  EXPECT_EQ(classes.size(), 1u);
  std::string bytes;
  if (!classes.empty())
    writeClass(classes[0], &bytes);
  return bytes;
}

void expectRoundTrip(const Bytes &bytes) {
  std::string text = listOf(bytes);
  ASSERT_FALSE(text.empty()) << "the fixture does not read";
  std::string again = assembleOne(text);
  EXPECT_EQ(again, std::string(bytes.begin(), bytes.end())) << text;
  EXPECT_EQ(listOf(Bytes(again.begin(), again.end())), text);
}

// A class A with one static method f()V of the given code and code
// attributes, in a writer whose pool may be filled further first.
Bytes withMethod(ClassWriter &w, const Bytes &code,
                 const std::vector<cfw::ExceptionRow> &table = {},
                 const std::vector<Bytes> &nested = {},
                 std::vector<Bytes> method_attributes = {}) {
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  method_attributes.insert(method_attributes.begin(),
                           w.code(4, 4, code, table, nested));
  w.methods.push_back(
      {0x0009, w.utf8("f"), w.utf8("()V"), std::move(method_attributes)});
  return w.bytes();
}

Bytes named(ClassWriter &w, const char *name, const Bytes &body,
            std::optional<uint32_t> length = {}) {
  return ClassWriter::attribute(w.name(name), body, length);
}

TEST(AsmRoundTrip, PoolOrderUnusedAndDuplicateEntries) {
  ClassWriter w;
  w.utf8("unused");
  uint16_t first = w.utf8("X");
  uint16_t dup = w.utf8("X"); // the same text twice
  w.integer(7);               // used by nothing
  uint16_t dup_class = w.rawEntry({cfw::TAG_CLASS, 0, uint8_t(dup)});
  uint16_t cls = w.rawEntry({cfw::TAG_CLASS, 0, uint8_t(first)});
  uint16_t s1 = w.string("s");
  uint16_t s2 = w.string("s");
  uint16_t bad = w.rawEntry({cfw::TAG_CLASS, 0, 4}); // names the Integer
  w.longValue(-1);
  w.doubleBits(0x8000000000000000ull); // -0.0
  uint16_t nan = w.floatBits(0x7FC00001);
  Bytes code = {0xBB,        0,           uint8_t(dup_class),
                0xBB,        0,           uint8_t(cls),
                0x12,        uint8_t(s1), 0x12,
                uint8_t(s2), 0x12,        uint8_t(nan),
                0xC0,        0,           uint8_t(bad),
                0xB1};
  expectRoundTrip(withMethod(w, code));
}

TEST(AsmRoundTrip, NonCanonicalEncodings) {
  ClassWriter w;
  uint16_t small = w.integer(1);
  Bytes code = {0x13, 0,    uint8_t(small), // ldc_w of index 2
                0x57,                       // pop
                0xC4, 0x15, 0,
                3,    // wide iload 3
                0x57, //
                0xC4, 0x84, 0,
                1,    0,    1, // wide iinc 1 1
                0xC8, 0,    0,
                0,    5,       // goto_w +5
                0x00,          // nop (never run)
                0x04,          // iconst_1
                0xAA, 0,    0, // tableswitch at 21, padded to 24
                0,    0,    0,
                20,   0,    0,
                0,    1,    0,
                0,    0,    2,
                0,    0,    0,
                20,   0,    0,
                0,    21,
                0x04,          // iconst_1 at 44
                0xAB, 0,    0, // lookupswitch at 45, padded to 48
                0,    0,    0,
                17,   0,    0,
                0,    1,    0,
                0,    0,    9,
                0,    0,    0,
                17,   0xB1, 0xB1, // 62, 63
                0xCB,             // an undefined opcode at 64
                0x10};            // bipush cut off at the end
  expectRoundTrip(withMethod(w, code));
}

TEST(AsmRoundTrip, AttributesInAnyOrderUnknownAndMalformed) {
  ClassWriter w;
  w.major = 69;
  w.minor = 65535;
  Bytes code = {0x00, 0x00, 0xB1};
  uint16_t ex = w.cls("java/lang/Exception");
  std::vector<Bytes> nested = {
      w.lineNumberTable({{2, 9}, {0, 8}}), // rows out of order
      named(w, "Vendor", {1, 2, 3}),
      w.lineNumberTable({{1, 7}}), // a second table
      // A variable from an offset no instruction starts at to past the code.
      w.localVariableTable({{1, 5, w.utf8("v"), w.utf8("I"), 0}}),
  };
  std::vector<Bytes> method = {
      named(w, "Signature", {0, 1, 2}), // malformed: three bytes
      w.exceptions({ex}),
      w.exceptions({}), // a second, empty list right after the first
      named(w, "Deprecated", {}),
  };
  Bytes bytes =
      withMethod(w, code, {{0, 2, 2, 0}, {1, 3, 2, ex}}, nested, method);
  expectRoundTrip(bytes);
}

TEST(AsmRoundTrip, DeclaredLengthsThatTheFieldsDoNotFill) {
  ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  // The reader takes a SourceFile by its two bytes, whatever the length
  // says; the listing states the length it read.
  w.attributes.push_back(
      ClassWriter::attribute(w.name("SourceFile"), {0, 1}, 9));
  expectRoundTrip(w.bytes());
}

TEST(AsmRoundTrip, NamesAndStringsTheSyntaxMustQuote) {
  ClassWriter w;
  w.thisClass = w.cls("public");
  w.superClass = w.cls("java/lang/Object");
  w.fields.push_back({0x0008, w.utf8("from"), w.utf8("I"), {}});
  w.fields.push_back({0x0008, w.utf8("a b\"c\\d"), w.utf8("J"), {}});
  w.fields.push_back({0x0008,
                      w.utf8(std::string("nul\0x\xC0\x80\xED\xA0\xBD\xFF", 12)),
                      w.utf8("I"),
                      {}});
  w.fields.push_back({0x0008, w.utf8(""), w.utf8("1"), {}});
  w.methods.push_back({0x0401, w.utf8("L0:"), w.utf8("()V"), {}});
  w.methods.push_back({0x0401, w.utf8("#1"), w.utf8("not(a descriptor"), {}});
  w.methods.push_back({0xF401, w.utf8("m"), w.utf8("()V"), {}}); // odd bits
  expectRoundTrip(w.bytes());
}

TEST(AsmRoundTrip, StackMapFramesAndBootstrapMethods) {
  ClassWriter w;
  w.major = 52;
  uint16_t object = w.cls("java/lang/Object");
  uint16_t mh = w.methodHandle(
      6, w.methodref("B", "bsm",
                     "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/"
                     "String;Ljava/lang/invoke/MethodType;)Ljava/lang/invoke/"
                     "CallSite;"));
  uint16_t indy = w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0,
                            w.nameAndType("run", "()Ljava/lang/Runnable;"));
  Bytes code = {0xBA, 0, uint8_t(indy), 0,   0, 0x57, 0x03, 0x99,
                0,    4, 0x00,          0xB1};
  Bytes frames = {0, 3,
                  // same_frame_extended for offset 10 (delta stored wide)
                  251, 0, 10,
                  // full frame at 11: locals Object, stack empty
                  255, 0, 0, 0, 1, 7, 0, uint8_t(object), 0, 0,
                  // append is at least one past, here a chop at 11+1
                  250, 0, 0};
  std::vector<Bytes> nested = {named(w, "StackMapTable", frames)};
  Bytes bytes = withMethod(w, code, {}, nested);
  // BootstrapMethods stays a class attribute after the method's Code.
  Bytes body = {0, 1, 0, uint8_t(mh), 0, 1, 0, uint8_t(object)};
  ClassWriter copy = w;
  copy.attributes.push_back(named(copy, "BootstrapMethods", body));
  expectRoundTrip(copy.bytes());
}

TEST(AsmRoundTrip, TheJdksModuleAttributes) {
  ClassWriter w;
  w.major = 53;
  w.access = 0x8000;
  w.thisClass = w.cls("module-info");
  uint16_t m = w.modulePackage(cfw::TAG_MODULE, "m");
  uint16_t sha = w.utf8("SHA-256");
  w.attributes.push_back(named(w, "ModuleTarget", {0, uint8_t(w.utf8("x"))}));
  w.attributes.push_back(named(w, "ModuleResolution", {0, 8}));
  w.attributes.push_back(named(
      w, "ModuleHashes",
      {0, uint8_t(sha), 0, 2, 0, uint8_t(m), 2, 0xAB, 0xCD, 0, uint8_t(m), 0}));
  // A table cut short stays bytes.
  w.attributes.push_back(named(w, "ModuleHashes", {0, uint8_t(sha), 0, 1}));
  std::string text = listOf(w.bytes());
  EXPECT_NE(text.find(".moduleresolution 0x0008"), std::string::npos) << text;
  EXPECT_NE(text.find(".hash m ABCD"), std::string::npos) << text;
  expectRoundTrip(w.bytes());
}

// Text that cannot assemble: the error names the line and what is at
// fault, and nothing is left half made.
struct BadText {
  const char *name;
  std::string text;
  unsigned line;
  const char *message;
};

std::string method(const std::string &body) {
  return ".class public A\n.super java/lang/Object\n"
         ".method public static f()V\n.limit stack 1\n" +
         body + ".end method\n";
}

std::string repeat(const std::string &s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++)
    r += s;
  return r;
}

std::string manyFields(size_t n) {
  std::string t = ".class public A\n.super java/lang/Object\n";
  for (size_t i = 0; i < n; i++)
    t += ".field static f" + std::to_string(i) + " LT" + std::to_string(i) +
         ";\n";
  return t;
}

TEST(AsmHostileText, ErrorsNameTheirPlace) {
  const BadText cases[] = {
      {"unterminated string", ".class public \"A\n", 1, "unterminated string"},
      {"unterminated method", ".class public A\n.method f()V\nreturn\n", 2,
       "method not ended"},
      {"unterminated table", method(".linenumbertable\n.line 1 L0\nreturn\n"),
       7, "instruction inside a table"},
      {"number out of range", method("bipush 300\n"), 5,
       "number out of range: \"300\""},
      {"undefined label", method("goto Nowhere\n"), 5,
       "undefined label: \"Nowhere\""},
      {"duplicate label", method("L1:\nL1:\nreturn\n"), 6,
       "duplicate label: \"L1:\""},
      {"unknown instruction", method("frobnicate\n"), 5,
       "unknown instruction: \"frobnicate\""},
      {"switch without default", method("tableswitch 0 0\nL1\n"), 5,
       "switch without its default row"},
      {"jump too far", method("goto L1\n" + repeat("nop\n", 40000) + "L1:\n"),
       5, "jump does not fit its instruction: \"L1\""},
      {"code over 65535 bytes", method(repeat("nop\n", 70000)), 65556,
       "code over 65535 bytes"},
      {"more than 65535 pool entries", manyFields(33000), 32768,
       "more than 65535 constant pool entries"},
      {"name over 65535 bytes",
       ".class public " + std::string(70000, 'A') + "\n", 1,
       "over 65535 bytes"},
      {"a 100 MB string",
       method("ldc \"" + std::string(100u << 20, 'x') + "\"\n"), 5,
       "over 65535 bytes"},
      {"bad escape", ".class public \"A\\q\"\n", 1, "unknown escape"},
      {"pool index past the pool",
       ".bytecode 52.0\n.const #65534 Utf8 \"a\"\n.const #65535 Long 1\n", 3,
       "pool index out of range"},
      {"a constant the pool has no room for",
       ".bytecode 52.0\n.const #65534 Long 1\n.class public A\n", 3,
       "more than 65535 constant pool entries"},
      {"garbage", "\x01\x02\x03", 1, "expected a directive"},
      {"no class", "; nothing but a comment\n", 1, "no class"},
  };
  for (const BadText &c : cases) {
    std::vector<ClassImage> classes;
    AsmError error;
    EXPECT_FALSE(assembleText(c.text, &classes, &error)) << c.name;
    EXPECT_TRUE(classes.empty()) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name << ": " << error.message;
    EXPECT_GE(error.column, 1u) << c.name;
    EXPECT_NE(error.message.find(c.message), std::string::npos)
        << c.name << ": " << error.message;
  }
}

// Every prefix of a real listing either assembles or says why; none
// crashes or runs away.
TEST(AsmHostileText, EveryCutOfAListingFailsCleanly) {
  std::string text = vt::readFile(vt::sourcePath("fuzz/asm_corpus/record.asm"));
  ASSERT_FALSE(text.empty());
  for (size_t cut = 0; cut < text.size(); cut += 7) {
    std::vector<ClassImage> classes;
    AsmError error;
    if (!assembleText(text.substr(0, cut), &classes, &error)) {
      EXPECT_GE(error.line, 1u);
      EXPECT_FALSE(error.message.empty());
    }
  }
}

TEST(AsmText, ClassicDefaultsAndSeveralClasses) {
  // Without a pool the entries are made in the order of first use; .class
  // adds ACC_SUPER, the version is 49.0, ldc past 255 becomes ldc_w.
  std::string text = ".class public A\n.super java/lang/Object\n"
                     ".method public static f()I\n"
                     ".limit stack 1\n.limit locals 0\n"
                     "    ldc 5\n    ireturn\n.end method\n"
                     ".class B\n.super A\n";
  std::vector<ClassImage> classes;
  AsmError error;
  ASSERT_TRUE(assembleText(text, &classes, &error)) << error.message;
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(imageClassName(classes[0]), "A");
  EXPECT_EQ(imageClassName(classes[1]), "B");
  EXPECT_EQ(classes[0].flags, 0x0021);
  EXPECT_EQ(classes[0].major, 49);
  ASSERT_EQ(classes[0].methods.size(), 1u);
  const std::string &code = classes[0].methods[0].attrs[0].body;
  // max_stack, max_locals, code_length 3, ldc #n, ireturn.
  ASSERT_GE(code.size(), 11u);
  EXPECT_EQ(static_cast<uint8_t>(code[8]), 0x12);
  EXPECT_EQ(static_cast<uint8_t>(code[10]), 0xAC);

  std::string many = ".class public A\n.super java/lang/Object\n"
                     ".method public static f()V\n.limit stack 1\n";
  for (int i = 0; i < 300; i++)
    many += "ldc \"s" + std::to_string(i) + "\"\npop\n";
  many += "return\n.end method\n";
  ASSERT_TRUE(assembleText(many, &classes, &error)) << error.message;
  const std::string &body = classes[0].methods[0].attrs[0].body;
  EXPECT_NE(body.find('\x13'), std::string::npos); // an ldc_w was needed
}

// Element values nested 100,000 deep assemble, list and assemble again
// without recursion anywhere on the way.
TEST(AsmText, DeepNestingNeedsNoRecursion) {
  const size_t depth = 100000;
  std::string text = ".bytecode 52.0\n.interface public abstract A\n"
                     ".super java/lang/Object\n"
                     ".method public abstract m()[I\n.annotationdefault ";
  text += repeat("[ ", depth) + "I 1" + repeat(" ]", depth);
  text += "\n.end method\n.end class\n";
  std::string bytes = assembleOne(text);
  ASSERT_FALSE(bytes.empty());
  std::string listing = listOf(Bytes(bytes.begin(), bytes.end()));
  EXPECT_NE(listing.find(".annotationdefault [ [ [ "), std::string::npos);
  EXPECT_EQ(assembleOne(listing), bytes);
  // Cut short, it says what is missing.
  std::vector<ClassImage> classes;
  AsmError error;
  text = ".class A\n.method m()V\n.annotationdefault " + repeat("[ ", depth) +
         "\n.end method\n";
  EXPECT_FALSE(assembleText(text, &classes, &error));
  EXPECT_EQ(error.line, 3u);
  EXPECT_NE(error.message.find("missing ]"), std::string::npos)
      << error.message;
}

// An inserted instruction moves every label: branches, handlers, tables
// and frames follow it.
TEST(AsmText, AnInsertedInstructionMovesTheLabels) {
  ClassWriter w;
  w.major = 50;
  Bytes code = {0x03, 0x99, 0, 4, 0x00, 0xB1};
  Bytes frames = {0, 1, 4}; // same frame at offset 4
  std::vector<Bytes> nested = {w.lineNumberTable({{4, 3}}),
                               named(w, "StackMapTable", frames)};
  Bytes bytes = withMethod(w, code, {{0, 4, 4, 0}}, nested);
  std::string text = listOf(bytes);
  size_t at = text.find("    iconst_0\n");
  ASSERT_NE(at, std::string::npos) << text;
  text.insert(at, "    nop\n");
  std::string again = assembleOne(text);
  std::string listing = listOf(Bytes(again.begin(), again.end()));
  EXPECT_NE(listing.find("ifeq L6"), std::string::npos) << listing;
  EXPECT_NE(listing.find(".catch all from L0 to L5 using L5"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find(".line 3 L5"), std::string::npos) << listing;
  EXPECT_NE(listing.find(".frame same L5"), std::string::npos) << listing;
}

// ---------------------------------------------------------------------------
// The program.

vt::Run runAs(const std::vector<std::string> &args, const std::string &in,
              const std::string &cwd) {
  return vt::runProgram(VORPEX_AS_BINARY, args, in, cwd);
}

TEST(AsmProgram, StatusMessagesAndFiles) {
  vt::Dir dir;
  dir.put("good.j", ".class public p/Good\n.super java/lang/Object\n");
  dir.put("bad.j", ".class public p/Kept\n.super java/lang/Object\n"
                   ".class public p/Bad\n.super \"unterminated\n");
  vt::Run r = runAs({"-d", "out", "bad.j", "good.j"}, "", dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "bad.j:4:8: unterminated string\n");
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::exists(dir.path + "/out/p/Good.class"));
  EXPECT_FALSE(fs::exists(dir.path + "/out/p/Kept.class"));

  r = runAs({"-d", "out"}, ".class A\n.method\n", dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("<stdin>:2:", 0), 0u) << r.err;

  // A second class of one name in a run is refused.
  r = runAs({"-d", "out", "good.j", "good.j"}, "", dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("already written"), std::string::npos) << r.err;

  r = runAs({"-q"}, "", dir.path);
  EXPECT_EQ(r.status, 1);
  r = runAs({"--help"}, "", dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: vorpex-as"), std::string::npos);
}

} // namespace
