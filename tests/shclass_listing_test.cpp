// The default listing: the bytecode walk (showCode, showOpConstant), the
// class listing (showClassFile_default, showInterfaces, showFields,
// showMethods) and the attribute renderers of shattrib. Inputs are built as
// class-file bytes and read with readClassFile, so the code arrays are
// exactly code_length bytes long and the sanitizer build sees any read past
// them.
#include "classfile_writer.h"
#include "listing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cfw::be4;
using cfw::Bytes;
using cfw::ClassWriter;
using cfw::concat;

// A model read from the writer's bytes, released at the end of the scope.
struct Model {
  // Null when the class could not be read, so a test has to look at it before passing it on. The
  // struct owns the model, and pointers found inside it, such as the result of codeOf, are good
  // only while the Model lives.
  ClassFile *cf = nullptr;
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed read
  // is recorded with ADD_FAILURE and cf is set back to null. The test then carries on until its
  // own check of cf.
  explicit Model(const ClassWriter &w) {
    cfw::FilePtr f = cfw::openBytes(w.bytes());
    int rc = readClassFile(vt::lc(), f.get(), &cf);
    if (rc != ERR_NONE) {
      ADD_FAILURE() << "readClassFile: " << err_string[rc];
      cf = nullptr;
    }
  }
  ~Model() { freeClassFile(vt::lc(), cf); }
  // Two copies would hold the same cf, and both destructors would release it.
  Model(const Model &) = delete;
  Model &operator=(const Model &) = delete;
};

// The index is not checked against methods_count, so the caller must name a method that exists.
// The result points into the model. The lookup goes by attribute name within this one method, so a
// method without a body has nothing to find here.
AttributeInfo *codeOf(ClassFile *cf, uint16_t method) {
  const MethodInfo &m = cf->methods[method];
  return findAttribute(cf, m.attributes, m.attributes_count, "Code");
}

// Lists code as the body of a method added to w (whose pool entries the
// code may name), with showCode alone.
std::string listCode(ClassWriter w, const Bytes &code) {
  // w arrives by value, so the class entry and the method added here stay out of the caller's
  // writer. The same pool can therefore serve a whole row of cases, and the indices already placed
  // in the code must keep their meaning while further entries are added.
  if (w.thisClass == 0)
    w.thisClass = w.cls("T");
  // Flag 0x0008 makes the method static. The 1, 1 are max_stack and max_locals, and they do not
  // limit what the code may name: cases list local65535 under them.
  w.methods.push_back(
      {0x0008, w.utf8("m"), w.utf8("()V"), {w.code(1, 1, code)}});
  Model model(w);
  if (model.cf == nullptr)
    return "<unreadable>";
  // The method was appended last, so this index finds it even if the writer came with methods of
  // its own.
  AttributeInfo *c = codeOf(model.cf, uint16_t(model.cf->methods_count - 1));
  // The text comes from showCode without the heading, the max_stack line or the tables. Its last
  // line has no newline, so the expected strings end right after the last instruction, and a body
  // with nothing to list gives an empty string.
  return vt::captureStdout([&] { showCode(vt::lc(), model.cf, c); });
}
std::string listCode(const Bytes &code) {
  return listCode(ClassWriter{}, code);
}

// The whole default listing of the class, under the given option word.
std::string listClass(const ClassWriter &w, int opts = OPT_LVT | OPT_LNT) {
  Model model(w);
  if (model.cf == nullptr)
    return "<unreadable>";
  // The guard has to stay alive through the capture, since the listing reads the options while it
  // runs. The return value is built before the guard is destroyed.
  vt::OptionsGuard guard(opts);
  return vt::captureStdout([&] { showClassFile_default(vt::lc(), model.cf); });
}

// The expected texts take the banner from print_info itself, so a change to its wording does not
// disturb the layout tests.
std::string banner() {
  return vt::captureStdout([] { print_info(vt::lc(), stdout); });
}

// High byte first, the order of class files: 0x012C gives 01 2C.
Bytes be2(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
struct CodeCase {
  const char *what;
  Bytes code;
  std::string expected;
};

void expectListings(const std::vector<CodeCase> &cases,
                    const ClassWriter &pool = ClassWriter{}) {
  // A mismatch does not end the loop, so one run reports the failing cases together, each labelled
  // by its what text. Each case gets a fresh copy of the pool through listCode.
  for (const CodeCase &c : cases)
    EXPECT_EQ(listCode(pool, c.code), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// The bytecode listing.

TEST(ShowCode, ListsTheSeventyFiveByteExampleByteForByte) {
  // Targets are the instruction's own offset plus the signed operand: the goto at 11 holds 0xFFF7,
  // which is -9, giving 2. The tableswitch at 19 needs no padding because its operands start at
  // 20; default 0x37 is 55, giving 74. The lookupswitch at 44 needs three padding bytes to reach
  // 48, and its 24 bytes of operands end at 72, where the first of the three returns stands.
  const Bytes code = concat({
      {0x03, 0x3C, 0x1B, 0x10, 0x0A},
      {0xA2, 0x00, 0x09},
      {0x84, 0x01, 0xFF},
      {0xA7, 0xFF, 0xF7},
      {0xB1},
      {0xC4, 0x15, 0x01, 0x2C},
      {0xAA},
      be4(0x37),
      be4(1),
      be4(3),
      be4(0x19),
      be4(0x35),
      be4(0x36),
      {0xAB, 0x00, 0x00, 0x00},
      be4(0x1E),
      be4(2),
      be4(0xFFFFFFFF),
      be4(0x1C),
      be4(0x64),
      be4(0x1D),
      {0xB1, 0xB1, 0xB1},
  });
  // The expected offsets hang on this length. If a byte were added or lost above, stopping here is
  // clearer than a listing that differs from some line onwards.
  ASSERT_EQ(code.size(), 75u);
  EXPECT_EQ(listCode(code), "    0 iconst_0\n"
                            "    1 istore_1\n"
                            "    2 iload_1\n"
                            "    3 bipush 10\n"
                            "    5 if_icmpge 14\n"
                            "    8 iinc local1 by -1\n"
                            "   11 goto 2\n"
                            "   14 return\n"
                            "   15 wide\n"
                            "   16 iload local300\n"
                            "   19 tableswitch 1 to 3: default=74\n"
                            "              1: 44\n"
                            "              2: 72\n"
                            "              3: 73\n"
                            "   44 lookupswitch 2 items: default=74\n"
                            "             -1: 72\n"
                            "            100: 73\n"
                            "   72 return\n"
                            "   73 return\n"
                            "   74 return");
}

TEST(ShowCode, DecodesEveryOperandForm) {
  // Wide is listed on a line of its own and the instruction it modifies follows at the next
  // offset, with its operands doubled: C4 84 01 2C FF FF is wide at 0, then iinc at 1 with index
  // 300 and constant -1. Before an opcode it cannot modify, that opcode is listed by name alone
  // and takes one byte, so in C4 10 05 B1 the 05 becomes iconst_2 at offset 2.
  expectListings({
      {"one instruction", {0xB1}, "    0 return"},
      {"bipush is signed", {0x10, 0xFF}, "    0 bipush -1"},
      {"bipush max", {0x10, 0x7F}, "    0 bipush 127"},
      {"sipush min", {0x11, 0x80, 0x00}, "    0 sipush -32768"},
      {"sipush max", {0x11, 0x7F, 0xFF}, "    0 sipush 32767"},
      {"loads and stores take an unsigned byte",
       {0x15, 0xFF, 0x16, 0x00, 0x17, 0x80, 0x18, 0x01, 0x19, 0x02,
        0x36, 0x03, 0x37, 0x04, 0x38, 0x05, 0x39, 0x06, 0x3A, 0xFE},
       "    0 iload local255\n    2 lload local0\n    4 fload local128\n"
       "    6 dload local1\n    8 aload local2\n   10 istore local3\n"
       "   12 lstore local4\n   14 fstore local5\n   16 dstore local6\n"
       "   18 astore local254"},
      {"iinc: unsigned index, signed constant",
       {0x84, 0xFF, 0x80},
       "    0 iinc local255 by -128"},
      {"ret", {0xA9, 0xC8}, "    0 ret with local200"},
      {"newarray types",
       {0xBC, 4,    0xBC, 5,    0xBC, 6,    0xBC, 7,    0xBC, 8,    0xBC,
        9,    0xBC, 10,   0xBC, 11,   0xBC, 3,    0xBC, 12,   0xBC, 0xFF},
       "    0 newarray boolean\n    2 newarray char\n    4 newarray float\n"
       "    6 newarray double\n    8 newarray byte\n   10 newarray short\n"
       "   12 newarray int\n   14 newarray long\n"
       "   16 newarray *unknown type*\n   18 newarray *unknown type*\n"
       "   20 newarray *unknown type*"},
      {"wide loads, stores and ret take 16-bit indices",
       {0xC4, 0x15, 0xFF, 0xFF, 0xC4, 0x3A, 0x01, 0x00, 0xC4, 0xA9, 0x01, 0x2C},
       "    0 wide\n    1 iload local65535\n    4 wide\n    5 astore local256\n"
       "    8 wide\n    9 ret with local300"},
      {"wide iinc",
       {0xC4, 0x84, 0x01, 0x2C, 0xFF, 0xFF, 0xC4, 0x84, 0x00, 0x00, 0x80, 0x00},
       "    0 wide\n    1 iinc local300 by -1\n"
       "    6 wide\n    7 iinc local0 by -32768"},
      {"wide before an opcode it cannot modify: the operand bytes are code",
       {0xC4, 0x10, 0x05, 0xB1},
       "    0 wide\n    1 bipush\n    2 iconst_2\n    3 return"},
      {"undefined and reserved opcodes are one byte each",
       {0xBA, 0xCA, 0xCB, 0xFD, 0xFE, 0xFF, 0xB1},
       "    0 xxxunusedxxx\n    1 breakpoint\n    2 NO_OPCODE\n"
       "    3 NO_OPCODE\n    4 impdep1\n    5 impdep2\n    6 return"},
  });
}

TEST(ShowCode, PrintsBranchTargetsAsUnsignedAbsoluteOffsets) {
  // The sum of offset and displacement is shown as a 32-bit unsigned number and is not checked
  // against the code length. A goto at 0 with displacement -1 gives 4294967295, and 0x8000, which
  // is -32768, gives 4294934528. The jsr_w at 1 adds 0x7FFFFFFF and gives 2147483648, one more
  // than a signed int can hold.
  expectListings({
      {"before offset 0 wraps", {0xA7, 0xFF, 0xFF}, "    0 goto 4294967295"},
      {"most negative 16-bit", {0xA8, 0x80, 0x00}, "    0 jsr 4294934528"},
      {"forward from a later offset",
       {0x00, 0xC6, 0x7F, 0xFF},
       "    0 nop\n    1 ifnull 32768"},
      {"backward",
       {0x00, 0x00, 0xC7, 0xFF, 0xFE},
       "    0 nop\n    1 nop\n    2 ifnonnull 0"},
      {"every 16-bit branch",
       {0x99, 0, 0, 0x9A, 0, 0, 0x9B, 0, 0, 0x9C, 0, 0, 0x9D, 0, 0,
        0x9E, 0, 0, 0x9F, 0, 0, 0xA0, 0, 0, 0xA1, 0, 0, 0xA2, 0, 0,
        0xA3, 0, 0, 0xA4, 0, 0, 0xA5, 0, 0, 0xA6, 0, 0},
       "    0 ifeq 0\n    3 ifne 3\n    6 iflt 6\n    9 ifge 9\n"
       "   12 ifgt 12\n   15 ifle 15\n   18 if_icmpeq 18\n   21 if_icmpne 21\n"
       "   24 if_icmplt 24\n   27 if_icmpge 27\n   30 if_icmpgt 30\n"
       "   33 if_icmple 33\n   36 if_acmpeq 36\n   39 if_acmpne 39"},
      {"goto_w before 0",
       {0xC8, 0xFF, 0xFF, 0xFF, 0xFF},
       "    0 goto_w 4294967295"},
      {"jsr_w far",
       {0x00, 0xC9, 0x7F, 0xFF, 0xFF, 0xFF},
       "    0 nop\n    1 jsr_w 2147483648"},
  });
}

TEST(ShowCode, WidensTheOffsetColumnPastFiveDigits) {
  // The body is longer than the 65535 bytes a JVM accepts, which is what makes six-digit offsets
  // possible. Offsets are right-aligned in five columns, so 10000 still fits and 100000 is the
  // first to push the mnemonic one column to the right.
  Bytes code(123457, 0x00); // nop everywhere, return at 123456
  code.back() = 0xB1;
  std::string out = listCode(code);
  EXPECT_EQ(out.compare(0, 10, "    0 nop\n"), 0);
  // The searches look at the places where the number of digits changes, from 9999 to 10000 and
  // from 99999 to 100000, and at a run in the middle.
  EXPECT_NE(out.find("\n 9999 nop\n10000 nop\n"), std::string::npos);
  EXPECT_NE(out.find("\n12344 nop\n12345 nop\n12346 nop\n"), std::string::npos);
  EXPECT_NE(out.find("\n99999 nop\n100000 nop\n"), std::string::npos);
  const std::string tail = "\n123455 nop\n123456 return";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Padding is counted from the start of the code, and its bytes (whatever
// they hold) are skipped: the instruction after the switch is at the same
// offset for every switch position 0 to 3.
TEST(ShowCode, SkipsSwitchPaddingAtEveryAlignment) {
  for (uint8_t at = 0; at < 4; at++) {
    SCOPED_TRACE(int(at));
    Bytes nops(at, 0x00);
    // The opcode stands at offset at, so 3 - at padding bytes bring the operands to offset 4 for
    // each position. The bytes are 0xEE rather than zero, so a reader that took them for operands
    // would show wrong numbers.
    Bytes pad(size_t(3 - at), 0xEE);
    std::string head;
    for (int i = 0; i < at; i++)
      head += "    " + std::to_string(i) + " nop\n";
    std::string pos = "    " + std::to_string(at);

    // Displacements count from the opcode, so at is subtracted to keep the targets fixed. Four
    // words from offset 4 end at 20, where the return is. Target 19 lies inside the table itself
    // and is listed all the same, since targets are not matched against instruction starts.
    Bytes table = concat({nops,
                          {0xAA},
                          pad,
                          be4(uint32_t(20 - at)),
                          be4(0),
                          be4(0),
                          be4(uint32_t(19 - at)),
                          {0xB1}});
    EXPECT_EQ(listCode(table), head + pos +
                                   " tableswitch 0 to 0: default=20\n"
                                   "              0: 19\n"
                                   "   20 return");

    // With no pairs the operands are just the default and the count, eight bytes from offset 4, so
    // the return is at 12.
    Bytes lookup =
        concat({nops, {0xAB}, pad, be4(uint32_t(12 - at)), be4(0), {0xB1}});
    EXPECT_EQ(listCode(lookup), head + pos +
                                    " lookupswitch 0 items: default=12\n"
                                    "   12 return");
  }
}

TEST(ShowCode, ListsSwitchRowsKeysAndTargets) {
  // A table has high - low + 1 rows, so low 5 with high 4 gives zero rows and is still a complete
  // instruction: its three words end at 16. Keys are signed and targets unsigned, which is why
  // displacement -1 from offset 0 shows as 4294967295 beside the key -7. Keys are right-aligned in
  // five columns after a fixed indent, and longer ones such as -100000 run on to the right.
  expectListings({
      {"one row, negative key, default before 0",
       concat({{0xAA, 0, 0, 0},
               be4(0xFFFFFFFF),
               be4(uint32_t(-7)),
               be4(uint32_t(-7)),
               be4(20),
               {0xB1}}),
       "    0 tableswitch -7 to -7: default=4294967295\n"
       "             -7: 20\n"
       "   20 return"},
      {"high one below low: no rows",
       concat({{0x00, 0xAA, 0, 0}, be4(15), be4(5), be4(4), {0xB1}}),
       "    0 nop\n"
       "    1 tableswitch 5 to 4: default=16\n"
       "   16 return"},
      {"keys wider than five columns",
       concat({{0xAB, 0, 0, 0},
               be4(28),
               be4(2),
               be4(uint32_t(-100000)),
               be4(28),
               be4(0x7FFFFFFF),
               be4(0xFFFFFFFF),
               {0xB1}}),
       "    0 lookupswitch 2 items: default=28\n"
       "          -100000: 28\n"
       "          2147483647: 4294967295\n"
       "   28 return"},
  });
}

// An instruction cut off by the end of the code, or a switch whose counts
// give no length, ends the body: what comes before it is listed, it and
// anything after it are not.
TEST(ShowCode, StopsTheBodyAtAnIncompleteOrMalformedInstruction) {
  // Most cases begin with a nop, to show that the earlier line survives; with nothing before the
  // broken instruction the listing is empty. A wide whose instruction is cut off is dropped along
  // with it. The big counts need arithmetic wider than 32 bits: low 0x80000000 to high 0x7FFFFFFF
  // is 2^32 rows, which would wrap to 0 and pass for an empty table, and 0x7FFFFFFF pairs of eight
  // bytes would wrap to -8.
  expectListings({
      {"wide as the last byte", {0x00, 0xC4}, "    0 nop"},
      {"wide alone", {0xC4}, ""},
      {"wide iload short of its index", {0x00, 0xC4, 0x15, 0x01}, "    0 nop"},
      {"wide iinc short of its constant",
       {0x00, 0xC4, 0x84, 0x00, 0x01, 0x00},
       "    0 nop"},
      {"bipush without operand", {0x00, 0x10}, "    0 nop"},
      {"sipush short", {0x00, 0x11, 0x01}, "    0 nop"},
      {"ldc without index", {0x00, 0x12}, "    0 nop"},
      {"getfield short", {0x00, 0xB4, 0x00}, "    0 nop"},
      {"goto short", {0xA7, 0x00}, ""},
      {"goto_w short", {0x00, 0xC8, 0x00, 0x00, 0x00}, "    0 nop"},
      {"invokeinterface without reserved byte",
       {0x00, 0xB9, 0x00, 0x01, 0x01},
       "    0 nop"},
      {"multianewarray without dimensions",
       {0x00, 0xC5, 0x00, 0x01},
       "    0 nop"},
      {"newarray without type", {0x00, 0xBC}, "    0 nop"},
      {"tableswitch head cut", concat({{0x00, 0xAA, 0, 0}, be4(0), be4(0)}),
       "    0 nop"},
      {"tableswitch table past the end",
       concat({{0x00, 0xAA, 0, 0}, be4(0), be4(0), be4(1), be4(0)}),
       "    0 nop"},
      {"tableswitch high below low - 1",
       concat({{0x00, 0xAA, 0, 0}, be4(0), be4(5), be4(3), {0xB1, 0xB1}}),
       "    0 nop"},
      {"tableswitch over the whole int range",
       concat({{0x00, 0xAA, 0, 0},
               be4(0),
               be4(0x80000000),
               be4(0x7FFFFFFF),
               {0xB1}}),
       "    0 nop"},
      {"lookupswitch head cut", concat({{0x00, 0xAB, 0, 0}, be4(0), {0, 0}}),
       "    0 nop"},
      {"lookupswitch negative count",
       concat({{0x00, 0xAB, 0, 0}, be4(0), be4(0xFFFFFFFF), {0xB1, 0xB1}}),
       "    0 nop"},
      {"lookupswitch pairs past the end",
       concat({{0x00, 0xAB, 0, 0}, be4(0), be4(2), be4(1), be4(1)}),
       "    0 nop"},
      {"lookupswitch huge count",
       concat({{0x00, 0xAB, 0, 0}, be4(0), be4(0x7FFFFFFF), {0xB1}}),
       "    0 nop"},
  });
}

// ---------------------------------------------------------------------------
// Constant-pool operands.

TEST(ShowOpConstant, NamesTheKindOfEveryConstant) {
  // Class names lose the packages java.lang, java.util and java.io in the text, while my.pkg.Thing
  // stays whole. Method descriptors become a parameter list with the return type after a colon.
  ClassWriter w;
  uint16_t text = w.utf8("raw \"q\"");
  uint16_t integer = w.integer(-5);
  // 0x3FC00000 is the IEEE single 1.5: exponent field 127, which means 2^0, and the top fraction
  // bit set.
  uint16_t single = w.floatBits(0x3FC00000);
  // A Long takes two pool slots. The index after it lies inside the pool but holds no constant,
  // and it is shown as tag 0, just like index 0 and indices past the end.
  uint16_t wide = w.longValue(-2);
  uint16_t nan = w.doubleBits(0x7FF8000000000001);
  uint16_t klass = w.cls("java/lang/String");
  uint16_t array = w.cls("[[I");
  uint16_t string = w.string("hi\n");
  uint16_t field =
      w.fieldref("java/lang/System", "out", "Ljava/io/PrintStream;");
  uint16_t method = w.methodref("my/pkg/Thing", "<init>", "()V");
  uint16_t iface =
      w.interfaceMethodref("java/util/Enumeration", "hasMoreElements", "()Z");
  uint16_t nat = w.nameAndType("count", "I");
  // nat is the last entry made here, so with indices handed out in rising order this bound also
  // covers integer, which the ldc case narrows to a single byte.
  ASSERT_LT(nat, 256);
  // The listing does not ask whether the constant suits the instruction, so ldc_w can point at any
  // kind of entry, even a bare Utf8 or a NameAndType. The Long and Double cases use 0x14, ldc2_w.
  auto ldcw = [](uint16_t index) { return concat({{0x13}, be2(index)}); };
  auto n = [](uint16_t index) { return std::to_string(index); };

  expectListings(
      {
          {"Utf8", ldcw(text),
           "    0 ldc_w #" + n(text) + " <\"raw \\\"q\\\"\">"},
          {"Integer", ldcw(integer),
           "    0 ldc_w #" + n(integer) + " <Int -5>"},
          {"Float", ldcw(single),
           "    0 ldc_w #" + n(single) + " <Float 1.500000>"},
          {"Long", concat({{0x14}, be2(wide)}),
           "    0 ldc2_w #" + n(wide) + " <Long -2>"},
          {"slot after a Long", ldcw(uint16_t(wide + 1)),
           "    0 ldc_w #" + n(uint16_t(wide + 1)) + " <Unknown tag: 0>"},
          {"Double", concat({{0x14}, be2(nan)}),
           "    0 ldc2_w #" + n(nan) + " <Double NaN>"},
          {"Class", ldcw(klass),
           "    0 ldc_w #" + n(klass) + " <Class String>"},
          {"String", ldcw(string),
           "    0 ldc_w #" + n(string) + " <String \"hi\\n\">"},
          {"Fieldref", ldcw(field),
           "    0 ldc_w #" + n(field) + " <Field System.out:PrintStream>"},
          {"Methodref", ldcw(method),
           "    0 ldc_w #" + n(method) +
               " <Method my.pkg.Thing.<init>():void>"},
          {"InterfaceMethodref", ldcw(iface),
           "    0 ldc_w #" + n(iface) +
               " <InterfaceMethod Enumeration.hasMoreElements():boolean>"},
          {"NameAndType", ldcw(nat),
           "    0 ldc_w #" + n(nat) + " <NameAndType count:int>"},
          {"ldc takes a one-byte index",
           {0x12, uint8_t(integer)},
           "    0 ldc #" + n(integer) + " <Int -5>"},
          {"ldc of index 0", {0x12, 0x00}, "    0 ldc #0 <Unknown tag: 0>"},
          {"ldc past the pool",
           {0x12, 0xFF},
           "    0 ldc #255 <Unknown tag: 0>"},
          {"two-byte index past the pool", ldcw(0xFFFF),
           "    0 ldc_w #65535 <Unknown tag: 0>"},
          {"multianewarray", concat({{0xC5}, be2(array), {0x02}}),
           "    0 multianewarray #" + n(array) + " dim 2 <Class int[][]>"},
      },
      w);

  // Every opcode with a two-byte pool index shows the operand the same way.
  const std::vector<std::pair<uint8_t, const char *>> opcodes = {
      {0x13, "ldc_w"},         {0x14, "ldc2_w"},        {0xB2, "getstatic"},
      {0xB3, "putstatic"},     {0xB4, "getfield"},      {0xB5, "putfield"},
      {0xB6, "invokevirtual"}, {0xB7, "invokespecial"}, {0xB8, "invokestatic"},
      {0xBB, "new"},           {0xBD, "anewarray"},     {0xC0, "checkcast"},
      {0xC1, "instanceof"}};
  // The same field reference is used throughout, even for new and the invokes, because the text
  // depends on the constant's tag and not on the opcode that names it.
  for (const auto &[op, name] : opcodes)
    EXPECT_EQ(listCode(w, concat({{op}, be2(field)})),
              std::string("    0 ") + name + " #" + n(field) +
                  " <Field System.out:PrintStream>")
        << name;
}

TEST(ShowOpConstant, WritesInvokeinterfaceCountAndReservedByte) {
  ClassWriter w;
  uint16_t iface = w.interfaceMethodref("java/lang/Runnable", "run", "()V");
  std::string ref =
      " #" + std::to_string(iface) + " <InterfaceMethod Runnable.run():void>";
  // The count byte is listed as stored and is not worked out from the descriptor: run() takes no
  // arguments, yet 0, 2 and 255 are shown as given. The word is singular for 1 alone. The reserved
  // byte is written as two upper-case hex digits, whatever its value.
  auto call = [&](uint8_t count, uint8_t reserved) {
    return concat({{0xB9}, be2(iface), {count, reserved}});
  };
  expectListings(
      {
          {"one", call(1, 0),
           "    0 invokeinterface (1 arg)" + ref + " reserved val: \\x00"},
          {"none", call(0, 0),
           "    0 invokeinterface (0 args)" + ref + " reserved val: \\x00"},
          {"two", call(2, 0),
           "    0 invokeinterface (2 args)" + ref + " reserved val: \\x00"},
          {"255, odd reserved byte", call(255, 0xAB),
           "    0 invokeinterface (255 args)" + ref + " reserved val: \\xAB"},
      },
      w);
}

// The reader accepts only the classic tags; a model whose entry carries
// another one still gets its kind text.
TEST(ShowOpConstant, ShowsAnUnknownTagByNumber) {
  ClassWriter w;
  uint16_t a = w.integer(1);
  uint16_t b = w.integer(2);
  // Model is used directly here, without listCode to supply a class entry, so the test sets its
  // own.
  w.thisClass = w.cls("T");
  Model model(w);
  ASSERT_NE(model.cf, nullptr);
  // The tags are overwritten in memory after the read has succeeded, because a class file written
  // with them would be refused. showOpConstant adds no space or newline of its own, so the two
  // texts below meet without a gap.
  model.cf->constant_pool[a].tag = 2;
  model.cf->constant_pool[b].tag = 13;
  EXPECT_EQ(vt::captureStdout([&] {
              showOpConstant(vt::lc(), model.cf, a);
              showOpConstant(vt::lc(), model.cf, b);
            }),
            "<Unknown tag: 2><Unknown tag: 13>");
}

// ---------------------------------------------------------------------------
// The class listing.

// The layout of a whole listing: source file, version, ACC_SUPER, two
// interfaces, two fields, two methods, a throws clause of two classes, an
// exception table with a catch-all and a class row, line and local tables.
ClassWriter layoutClass(uint16_t *helperRef) {
  ClassWriter w;
  w.minor = 3;
  w.major = 45;
  // 0x0021 is public (0x0001) with ACC_SUPER (0x0020). ACC_SUPER is not a modifier in the heading
  // and gets a line of its own below it.
  w.access = 0x0021;
  w.thisClass = w.cls("demo/Hello");
  w.superClass = w.cls("java/lang/Object");
  w.interfaces = {w.cls("java/lang/Runnable"), w.cls("java/io/Serializable")};
  uint16_t ten = w.integer(10);
  // 0x001A is private, static and final: 0x0002 + 0x0008 + 0x0010. The ConstantValue attribute
  // supplies the "= 10" in the listing; the second field has none and ends after its name.
  w.fields.push_back(
      {0x001A, w.utf8("MAX"), w.utf8("I"), {w.constantValue(ten)}});
  w.fields.push_back(
      {0x0000, w.utf8("name"), w.utf8("Ljava/lang/String;"), {}});

  // The listing prints the pool index of the reference, so the index is handed back for the
  // expected text instead of being written there as a fixed number.
  uint16_t helper = w.methodref("demo/Hello", "helper", "()V");
  *helperRef = helper;
  uint16_t exception = w.cls("java/lang/Exception");
  Bytes throws = w.exceptions(
      {w.cls("java/io/IOException"), w.cls("java/lang/InterruptedException")});
  Bytes lines = w.lineNumberTable({{0, 3}});
  uint16_t thisName = w.utf8("this");
  uint16_t thisType = w.utf8("Ldemo/Hello;");
  Bytes locals = w.localVariableTable({{0, 8, thisName, thisType, 0}});
  // The handler offsets 7 and 9 below rely on these bytes: aload_0 at 0, invokevirtual at 1 to 3,
  // return at 4, nops at 5 and 6, then two handlers of astore_0 and return. A byte added before
  // them moves both handlers.
  Bytes runCode = concat(
      {{0x2A, 0xB6}, be2(helper), {0xB1, 0x00, 0x00, 0x4B, 0xB1, 0x4B, 0xB1}});
  Bytes run = w.code(2, 1, runCode, {{0, 4, 7, 0}, {0, 4, 9, exception}},
                     {lines, locals});
  w.methods.push_back({0x0001, w.utf8("run"), w.utf8("()V"), {throws, run}});
  Bytes count = w.code(1, 3, {0x03, 0xAC});
  w.methods.push_back(
      {0x0008, w.utf8("count"), w.utf8("([Ljava/lang/String;J)I"), {count}});
  w.attributes.push_back(w.sourceFile(w.utf8("Hello.java")));
  return w;
}

TEST(DefaultListing, LaysOutAWholeClassByteForByte) {
  uint16_t helper = 0;
  ClassWriter w = layoutClass(&helper);
  // This part runs from the banner through the summary of fields and method signatures. It is kept
  // apart from the method bodies because both listings below begin with it.
  const std::string head = banner() + "\n"
                                      "Compiled from Hello.java\n"
                                      "\n"
                                      "Major version: 45\n"
                                      "Minor version: 3\n"
                                      "\n"
                                      "public class demo.Hello extends Object\n"
                                      "    implements Runnable,\n"
                                      "               Serializable\n"
                                      ">> ACC_SUPER bit set <<\n"
                                      "{\n"
                                      "    private static final int MAX = 10;\n"
                                      "    String name;\n"
                                      "\n"
                                      "    public void run();\n"
                                      "    static int count(String[],long);\n";
  // The throws clause comes between the heading and the max_stack line, with further classes lined
  // up under the first. Each method starts with an empty line.
  const std::string methods = "\n"
                              "Method public void run()\n"
                              "    throws IOException,\n"
                              "           InterruptedException\n"
                              ">> max_stack=2, max_locals=1 <<\n"
                              "    0 aload_0\n"
                              "    1 invokevirtual #" +
                              std::to_string(helper) +
                              " <Method demo.Hello.helper():void>\n"
                              "    4 return\n"
                              "    5 nop\n"
                              "    6 nop\n"
                              "    7 astore_0\n"
                              "    8 return\n"
                              "    9 astore_0\n"
                              "   10 return\n"
                              "Exception table:\n"
                              "   from   to  target type\n"
                              "     0     4     7   any\n"
                              "     0     4     9   <Class Exception>\n"
                              "Line number table:\n"
                              "    pc   line\n"
                              "     0      3\n"
                              "Local variable table:\n"
                              "  start length   slot\n"
                              "     0      8      0  this:demo.Hello\n"
                              "\n"
                              "Method static int count(String[],long)\n"
                              ">> max_stack=1, max_locals=3 <<\n"
                              "    0 iconst_0\n"
                              "    1 ireturn\n";
  EXPECT_EQ(listClass(w), head + methods + "}\n");
  // With OPT_FIELDS_ONLY the method signatures are still in the summary; what goes is the section
  // with a heading and body for each method.
  EXPECT_EQ(listClass(w, OPT_LVT | OPT_LNT | OPT_FIELDS_ONLY), head + "}\n");
}

// A class A extending Object, with ACC_SUPER, and nothing else.
ClassWriter plainClass() {
  // Access flags and version are left at the writer's defaults, which the expected texts take to
  // be public with ACC_SUPER and version 52.0. Changing those defaults breaks the tests built on
  // this class.
  ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  return w;
}

TEST(DefaultListing, WritesTheClassHeaderForEveryKindOfClass) {
  // The second of the three empty lines is where "Compiled from" would stand. Without a SourceFile
  // attribute the line stays, but empty.
  const std::string versions = "\n\n\nMajor version: 52\nMinor version: 0\n\n";
  struct Case {
    const char *what;
    ClassWriter w;
    std::string expected; // after the banner
  };
  std::vector<Case> cases;
  cases.push_back({"no source file: three empty lines", plainClass(),
                   versions + "public class A extends Object\n"
                              ">> ACC_SUPER bit set <<\n{}\n"});
  {
    ClassWriter w = plainClass();
    // With no superclass index the heading falls back on the full name java.lang.Object, whereas a
    // pool entry for the same class is shortened to Object.
    w.superClass = 0;
    w.access = 0x0000;
    cases.push_back({"super_class 0, no ACC_SUPER", w,
                     versions + "class A extends java.lang.Object\n{}\n"});
  }
  {
    ClassWriter w = plainClass();
    // 0x0601 is public, interface and abstract (0x0001 + 0x0200 + 0x0400). ACC_SUPER is not among
    // them, so its line is absent, and the superclass is listed for an interface too.
    w.access = 0x0601;
    w.interfaces = {w.cls("java/lang/Runnable")};
    cases.push_back({"interface with one super-interface", w,
                     versions + "public abstract interface A extends Object\n"
                                "    implements Runnable\n{}\n"});
  }
  {
    ClassWriter w = plainClass();
    // With all sixteen bits set, 0x0200 turns the word class into interface and 0x0020 adds the
    // ACC_SUPER line. The remaining bits leave no trace in the heading.
    w.access = 0xFFFF;
    cases.push_back({"only public, final, abstract are modifiers", w,
                     versions + "public final abstract interface A extends "
                                "Object\n>> ACC_SUPER bit set <<\n{}\n"});
  }
  {
    ClassWriter w = plainClass();
    uint16_t first = w.utf8("dir/Odd\"Name.java");
    uint16_t second = w.utf8("Second.java");
    // This name begins with SourceFile and its data points at Second.java, so a match on the
    // prefix alone would show up as the wrong file name.
    w.attributes.push_back(
        ClassWriter::attribute(w.utf8("SourceFileX"), be2(second)));
    w.attributes.push_back(ClassWriter::attribute(w.utf8("Synthetic"), {}));
    // The slash in the stored name stays a slash, unlike in class names, and the quote is written
    // with a backslash before it.
    w.attributes.push_back(w.sourceFile(first));
    w.attributes.push_back(w.sourceFile(second));
    cases.push_back(
        {"the first SourceFile, wherever it stands, as stored", w,
         "\nCompiled from dir/Odd\\\"Name.java\n\nMajor version: 52\n"
         "Minor version: 0\n\npublic class A extends Object\n"
         ">> ACC_SUPER bit set <<\n{}\n"});
  }
  for (const Case &c : cases)
    EXPECT_EQ(listClass(c.w), banner() + c.expected) << c.what;
}

TEST(DefaultListing, WritesSummaryAndMethodsOnlyWhenThereAreAny) {
  const std::string header = "public class A extends Object\n"
                             ">> ACC_SUPER bit set <<\n";
  // Returns what follows the class heading, so the cases can concentrate on the part in braces. If
  // the heading is missing, the whole listing comes back and appears in the failure message.
  auto body = [&](const ClassWriter &w, int opts) {
    std::string out = listClass(w, opts);
    size_t at = out.find(header);
    return at == std::string::npos ? out : out.substr(at + header.size());
  };
  const int all = OPT_LVT | OPT_LNT;

  ClassWriter methodsOnly = plainClass();
  methodsOnly.methods.push_back({0x0001,
                                 methodsOnly.utf8("m"),
                                 methodsOnly.utf8("()V"),
                                 {methodsOnly.code(0, 1, {0xB1})}});
  // Without fields the summary holds the signatures alone, laid out as
  // they follow the fields of a class that has some.
  EXPECT_EQ(body(methodsOnly, all),
            "{\n\n    public void m();\n"
            "\nMethod public void m()\n>> max_stack=0, max_locals=1 <<\n"
            "    0 return\n}\n");
  EXPECT_EQ(body(methodsOnly, all | OPT_FIELDS_ONLY),
            "{\n\n    public void m();\n}\n");
  // Without members the braces close at once on the same line, and OPT_FIELDS_ONLY makes no
  // difference.
  EXPECT_EQ(body(plainClass(), all), "{}\n");
  EXPECT_EQ(body(plainClass(), all | OPT_FIELDS_ONLY), "{}\n");

  ClassWriter fieldsOnly = plainClass();
  uint16_t big = fieldsOnly.longValue(-9);
  uint16_t text = fieldsOnly.string("s");
  // 0x0019 is public, static and final. The value comes from the first ConstantValue, found past
  // the Synthetic attribute; the second one, which names a string, has no effect on the listing.
  fieldsOnly.fields.push_back(
      {0x0019,
       fieldsOnly.utf8("L"),
       fieldsOnly.utf8("J"),
       {ClassWriter::attribute(fieldsOnly.utf8("Synthetic"), {}),
        fieldsOnly.constantValue(big), fieldsOnly.constantValue(text)}});
  fieldsOnly.fields.push_back({0x0080,
                               fieldsOnly.utf8("grid"),
                               fieldsOnly.utf8("[[Ljava/util/Vector;"),
                               {}});
  // The empty line after the fields is written even though no signatures follow it.
  const std::string fields = "{\n"
                             "    public static final long L = -9;\n"
                             "    transient Vector[][] grid;\n"
                             "\n";
  EXPECT_EQ(body(fieldsOnly, all), fields + "}\n");
  EXPECT_EQ(body(fieldsOnly, all | OPT_FIELDS_ONLY), fields + "}\n");
}

TEST(DefaultListing, WritesMethodHeadersThrowsAndBodies) {
  ClassWriter w = plainClass();
  uint16_t error = w.cls("java/lang/Error");
  // An Exceptions attribute that names no classes gives no throws line, so method a is listed as
  // if it had none.
  Bytes noThrows = w.exceptions({});
  Bytes ret = w.code(0, 0, {0xB1});
  w.methods.push_back({0x0401, w.utf8("a"), w.utf8("(I)V"), {noThrows}});
  w.methods.push_back({0x0100, w.utf8("b"), w.utf8("()[J"), {}});
  Bytes oneThrow = w.exceptions({error});
  Bytes second = w.exceptions({error, error});
  // The code stands before the Exceptions attributes here, yet the throws clause is still listed
  // ahead of the body. The first Exceptions attribute decides: the second would have given Error
  // twice.
  w.methods.push_back(
      {0x0002, w.utf8("c"), w.utf8("()Z"), {ret, oneThrow, second}});
  // A method without code leaves an extra empty line after its heading, so two empty lines
  // separate a from b and b from c.
  EXPECT_EQ(listClass(w).substr(banner().size()),
            "\n\n\nMajor version: 52\nMinor version: 0\n\n"
            "public class A extends Object\n>> ACC_SUPER bit set <<\n{\n"
            "\n    public abstract void a(int);\n    native long[] b();\n"
            "    private boolean c();\n\n"
            "Method public abstract void a(int)\n"
            "\n\n"
            "Method native long[] b()\n"
            "\n\n"
            "Method private boolean c()\n"
            "    throws Error\n"
            ">> max_stack=0, max_locals=0 <<\n"
            "    0 return\n"
            "}\n");
}

// The tables of a Code attribute: every line-number and local-variable
// table in file order, other attributes skipped, each kind switched off on
// its own.
TEST(Shattrib, ListsEveryDebugTableThatIsSwitchedOn) {
  ClassWriter w = plainClass();
  uint16_t x = w.utf8("x");
  // Just the java.awt. part of this name is dropped, leaving image.ColorModel.
  uint16_t type = w.utf8("Ljava/awt/image/ColorModel;");
  // The rows use 65535 although the body is two bytes long. Table values are listed as stored,
  // without being checked against the code, and 65535 is the widest number the columns have to
  // hold.
  Bytes lnt1 = w.lineNumberTable({{0, 7}, {65535, 65535}});
  Bytes lvt1 = w.localVariableTable({{0, 1, x, type, 3}});
  Bytes other = ClassWriter::attribute(w.utf8("StackMapTable"), {0, 0});
  // A table with no rows still gets its title and column heading.
  Bytes lnt2 = w.lineNumberTable({});
  Bytes lvt2 = w.localVariableTable({{1, 2, x, w.utf8("[I"), 65535}});
  // The exception row runs from 65535 to 0, a reversed range, and is listed unchanged.
  Bytes code = w.code(1, 1, {0x00, 0xB1}, {{65535, 0, 1, 0}},
                      {lnt1, lvt1, other, lnt2, lvt2});
  w.methods.push_back({0x0008, w.utf8("m"), w.utf8("()V"), {code}});
  Model model(w);
  ASSERT_NE(model.cf, nullptr);
  AttributeInfo *c = codeOf(model.cf, 0);

  // This much is the same under each option word below: the exception table is not among the
  // tables that can be switched off.
  const std::string head = ">> max_stack=1, max_locals=1 <<\n"
                           "    0 nop\n"
                           "    1 return\n"
                           "Exception table:\n"
                           "   from   to  target type\n"
                           " 65535     0     1   any";
  // Table texts begin with a newline and do not end with one, which lets the expected listing be
  // joined from whichever tables are switched on.
  const std::string lines1 = "\nLine number table:\n    pc   line\n"
                             "     0      7\n 65535  65535";
  const std::string locals1 = "\nLocal variable table:\n  start length   slot\n"
                              "     0      1      3  x:image.ColorModel";
  const std::string lines2 = "\nLine number table:\n    pc   line";
  const std::string locals2 = "\nLocal variable table:\n  start length   slot\n"
                              "     1      2  65535  x:int[]";
  struct Case {
    int opts;
    std::string expected;
  };
  for (const Case &k : std::vector<Case>{
           {OPT_LVT | OPT_LNT, head + lines1 + locals1 + lines2 + locals2},
           {OPT_LNT, head + lines1 + lines2},
           {OPT_LVT, head + locals1 + locals2},
           {0, head},
       }) {
    vt::OptionsGuard guard(k.opts);
    EXPECT_EQ(
        vt::captureStdout([&] { showAttributeCode(vt::lc(), model.cf, c); }),
        k.expected)
        << "options " << k.opts;
  }
}

// A body cut short by a malformed instruction ends there, and the rest of
// the listing (its tables, the next method) follows as usual.
TEST(DefaultListing, GoesOnAfterAStoppedBody) {
  ClassWriter w = plainClass();
  Bytes lines = w.lineNumberTable({{0, 1}});
  // The wide at offset 1 has nothing after it, so the body stops after the nop. The exception row
  // and the line table are read from their own places in the attribute and do not depend on how
  // far the body got.
  Bytes broken = w.code(0, 0, {0x00, 0xC4}, {{0, 1, 1, 0}}, {lines});
  w.methods.push_back({0x0008, w.utf8("a"), w.utf8("()V"), {broken}});
  w.methods.push_back(
      {0x0008, w.utf8("b"), w.utf8("()V"), {w.code(0, 0, {0xB1})}});
  // The search starts at the opening brace, leaving the banner and class heading to other tests,
  // and runs to the end so that method b is seen after a.
  std::string out = listClass(w);
  EXPECT_NE(
      out.find("{\n\n    static void a();\n    static void b();\n\n"
               "Method static void a()\n>> max_stack=0, max_locals=0 <<\n"
               "    0 nop\nException table:\n   from   to  target type\n"
               "     0     1     1   any\nLine number table:\n    pc   line\n"
               "     0      1\n\nMethod static void b()\n"
               ">> max_stack=0, max_locals=0 <<\n    0 return\n}\n"),
      std::string::npos)
      << out;
}

TEST(DefaultListing, WritesOneProgressDotPerMethodUnderVerbose) {
  ClassWriter w = plainClass();
  w.fields.push_back({0x0000, w.utf8("f"), w.utf8("I"), {}});
  for (const char *name : {"a", "b", "c"})
    w.methods.push_back({0x0401, w.utf8(name), w.utf8("()V"), {}});
  // Taken first, without OPT_VERBOSE and with diag_file untouched, as the text the verbose run
  // must repeat.
  std::string quiet = listClass(w);

  Model model(w);
  ASSERT_NE(model.cf, nullptr);
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT | OPT_VERBOSE);
  // The progress dots go to diag_file, so a temporary file stands in for stderr. The check for
  // null comes before the redirect, so leaving the test there keeps diag_file as it was. The file
  // disappears when it is closed.
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  vt::lc()->out.diag_file = log;
  std::string loud =
      vt::captureStdout([&] { showClassFile_default(vt::lc(), model.cf); });
  // The stream was written and is about to be read, and C requires a flush or a repositioning
  // between the two.
  fflush(log);
  rewind(log);
  // Room for fifteen characters, well over the three expected, so surplus dots would be read and
  // reported rather than cut off.
  char text[16] = {};
  size_t n = fread(text, 1, sizeof text - 1, log);
  fclose(log);
  // The context is shared with the other tests and would otherwise keep a pointer to the closed
  // stream.
  vt::lc()->out.diag_file = stderr;
  // Three methods give three dots although none has a body, and the field gives none. The
  // comparison after it shows that the dots stay out of the listing itself.
  EXPECT_EQ(std::string(text, n), "...");
  EXPECT_EQ(loud, quiet);
}

TEST(DefaultListing, OutputFormatsDefaultAndJavaaListTheSame) {
  const std::string dir = vt::sourcePath("tests/fixtures/classes");
  // The program runs in the fixture directory so that the name it prints in its first line is the
  // bare Hello.class. This run is the reference for the two formats, so a bad exit status ends the
  // test here.
  vt::Run plain = vt::runVorpex({"Hello.class"}, "", dir);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out.compare(0, 18, ">> Hello.class <<\n"), 0);
  for (const char *format : {"default", "javaa"}) {
    vt::Run run = vt::runVorpex({"-o", format, "Hello.class"}, "", dir);
    EXPECT_EQ(run.status, 0) << format;
    EXPECT_EQ(run.out, plain.out) << format;
  }
}

// The listings' fast paths (instruction heads from a piece per opcode,
// operand-free instructions without the decoder, fixed-width table rows,
// signatures kept for the method headings) write what the plain ways
// write: every opcode, table rows of every width, in the default, the
// extended and the Jasmin listing, and with the buffer's end falling at
// places all through the text (a filler leaves `left` bytes of room).
TEST(Listing, FastPathsWriteWhatThePlainWaysWrite) {
  ClassWriter w;
  w.thisClass = w.cls("p/T");
  w.superClass = w.cls("java/lang/Object");
  uint16_t ref = w.methodref("p/T", "m", "(I[Ljava/lang/String;)J");
  uint16_t name = w.utf8("local");
  uint16_t type = w.utf8("[Ljava/util/List;");
  Bytes code;
  for (int op = 0; op < 256; op++) {
    if (op == 0xAA || op == 0xAB || op == 0xC4)
      continue; // the switches and wide below, whole
    code.push_back(uint8_t(op));
    // Operand bytes that name the method reference; past an instruction's
    // own operands they are instructions of their own.
    cfw::append(code, be2(ref));
    // With the two index bytes, these make four operand bytes, enough for the five-byte
    // instructions. For invokeinterface they are the argument count 1 and the reserved byte 0.
    code.push_back(1);
    code.push_back(0);
  }
  cfw::append(code, {0xC4, 0x84, 0x01, 0x02, 0xFF, 0xFE}); // wide iinc
  code.push_back(0xAB);                                    // lookupswitch
  // The opcode is already in the array, so its size is the offset where operands would begin, and
  // zeros are added until that is a multiple of 4. One byte too many or too few would shift the
  // words, and the count would be read from the wrong place.
  while (code.size() % 4 != 0)
    code.push_back(0);
  cfw::append(code, concat({be4(0), be4(1), be4(7), be4(0)}));
  code.push_back(0xB1);
  std::vector<cfw::LineRow> lines;
  std::vector<cfw::LocalRow> locals;
  // The values cover numbers of one to five digits, with pairs such as 99 and 100 on either side
  // of a change in width. The other column gets 65535 - v, which puts wide numbers beside narrow
  // ones in the same row.
  for (uint16_t v : {0, 7, 42, 99, 100, 999, 1000, 9999, 10000, 65535}) {
    lines.push_back({v, uint16_t(65535 - v)});
    locals.push_back({v, uint16_t(v / 3), name, type, uint16_t(65535 - v)});
  }
  Bytes body = w.code(2, 3, code, {{0, 5, 9, 0}},
                      {w.lineNumberTable(lines), w.localVariableTable(locals)});
  w.methods.push_back(
      {0x0009, w.utf8("main"), w.utf8("([Ljava/lang/String;)V"), {body}});
  w.methods.push_back(
      {0x0002, w.utf8("m"), w.utf8("(I[Ljava/lang/String;)J"), {body}});
  // 0x0400 is abstract: a method with no attributes, so the path without a body is listed after
  // two methods that have one.
  w.methods.push_back({0x0400, w.utf8("n"), w.utf8("()[[I"), {}});
  Model model(w);
  ASSERT_NE(model.cf, nullptr);
  const std::string filler(OUT_SIZE, '.');
  // Lists the class with the output buffer filled up to its last left bytes, then cuts the filler
  // off again. left must not exceed OUT_SIZE, since the subtraction is unsigned and would wrap. A
  // left of OUT_SIZE writes no filler.
  auto list = [&](int opts, bool plain, size_t left) {
    vt::OptionsGuard guard(opts);
    vt::lc()->plain_text = plain;
    std::string text = vt::captureStdout([&] {
      out_bytes(&vt::lc()->out, filler.data(), OUT_SIZE - left);
      (void)showClassFile(vt::lc(), model.cf);
    });
    // plain_text sits in the shared context and would carry over into later listings if it stayed
    // set.
    vt::lc()->plain_text = false;
    return text.substr(OUT_SIZE - left);
  };
  const int options[] = {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | OPT_EXTENDED,
                         FORMAT_JASMIN | OPT_LVT | OPT_LNT};
  for (int opts : options) {
    // One reference text per option word, written the plain way with the whole buffer free. The
    // loop below runs 64 bytes beyond its length, so it also covers listings that fit into the
    // room left without meeting the end.
    std::string plain = list(opts, true, OUT_SIZE);
    // Two listings that stopped early at the same place would compare equal. Finding this mnemonic
    // shows that the body was listed at least as far as opcode 0xB9.
    EXPECT_NE(plain.find("invokeinterface"), std::string::npos);
    // (Every seventh place: the lines are longer than seven bytes and their
    // lengths vary, so the end meets every part of a line somewhere.)
    for (size_t left = 1; left < plain.size() + 64; left += 7)
      ASSERT_EQ(list(opts, false, left), plain)
          << "options " << opts << ", room " << left;
  }
}

} // namespace
