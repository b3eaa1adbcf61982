// Constant rendering: every per-tag renderer, the dispatch of showConstant,
// references that name the wrong kind of entry, and lltoa.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classfile_writer.h"
#include "listing.h"
#include "test_support.h"
#include "vorpex.h"

namespace {

// Lets a unique_ptr release the model through freeClassFile, which also needs the listing from
// vt::lc(). A unique_ptr skips its deleter when it holds null, so a Model without a class file can
// still go out of scope.
struct ClassFileDeleter {
  void operator()(ClassFile *cf) const { freeClassFile(vt::lc(), cf); }
};
using Model = std::unique_ptr<ClassFile, ClassFileDeleter>;

// The pool of w as the reader builds it.
Model parse(const cfw::ClassWriter &w) {
  // The bytes are taken from the writer at this moment. An entry added to w afterwards gets an
  // index that this model does not hold, so a test must finish adding entries before it calls
  // parse.
  cfw::FilePtr f = cfw::openBytes(w.bytes());
  ClassFile *cf = nullptr;
  int rc = readClassFile(vt::lc(), f.get(), &cf);
  // A fatal ASSERT would return without a value and cannot be used in a function that returns a
  // Model. After a failed parse the test therefore goes on with whatever cf holds, and the message
  // tells that failure apart from the rendering failures that follow.
  EXPECT_EQ(rc, 0) << "the test's class file does not parse";
  return Model(cf);
}

using Renderer = void (*)(Listing *, ClassFile *, uint16_t);

// Takes the renderers that share the Renderer signature. showConstantUtf8 has a fourth parameter,
// the display form switch, so the tests call it through captureStdout directly.
std::string render(Renderer fn, const Model &cf, uint16_t index) {
  return vt::captureStdout([&] { fn(vt::lc(), cf.get(), index); });
}

// Goes through the dispatch on the entry's tag, whereas render with a per-tag function bypasses
// it. Tests that check both prove that the dispatch picks the renderer that was tested alone.
std::string show(const Model &cf, uint16_t index) {
  return render(showConstant, cf, index);
}

// One pool entry and the exact text it must give. The index comes from the writer call inside the
// initializer, so building the case list is also what fills the pool.
struct Case {
  const char *what;
  uint16_t index;
  std::string expected;
};

TEST(Shconst, ExamplesRenderExactly) {
  cfw::ClassWriter w;
  // Braced initializers run from left to right, so the entries enter the pool in the order of the
  // rows. The Methodref row shows the pieces joined: class name in display form, a dot, the member
  // name, the parameters in parentheses, then a colon and the return type, giving
  // PrintStream.println(String):void.
  std::vector<Case> cases = {
      {"Methodref",
       w.methodref("java/io/PrintStream", "println", "(Ljava/lang/String;)V"),
       "PrintStream.println(String):void"},
      {"Fieldref",
       w.fieldref("java/lang/System", "out", "Ljava/io/PrintStream;"),
       "System.out:PrintStream"},
      {"constructor", w.methodref("my/pkg/Thing", "<init>", "()V"),
       "my.pkg.Thing.<init>():void"},
      {"InterfaceMethodref",
       w.interfaceMethodref("java/util/Enumeration", "hasMoreElements", "()Z"),
       "Enumeration.hasMoreElements():boolean"},
      {"Class [String", w.cls("[Ljava/lang/String;"), "String[]"},
      {"Class [[I", w.cls("[[I"), "int[][]"},
      {"String", w.string("a\"b\n"), "\"a\\\"b\\n\""},
      {"Integer", w.integer(-5), "-5"},
      {"Float", w.floatBits(0x3FC00000), "1.500000"},
      {"Double NaN", w.doubleBits(0x7FF8000000000000), "NaN"},
      {"Long", w.longValue(INT64_MIN), "-9223372036854775808"},
      {"NameAndType", w.nameAndType("count", "I"), "count:int"},
  };
  // Has to come after the case list, whose writer calls add the entries being parsed.
  Model cf = parse(w);
  for (const Case &c : cases)
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
}

TEST(Shconst, ClassNamesInDisplayForm) {
  cfw::ClassWriter w;
  // A name starting with a bracket is read as a descriptor, so [J gives long[], while other names
  // only get the display form. The two-byte form C3 A9 holds 3 * 64 + 41 = 233, which is 351 in
  // octal and so appears as a backslash and 351.
  std::vector<Case> cases = {
      {"plain", w.cls("java/lang/Object"), "Object"},
      {"sub-package", w.cls("java/lang/reflect/Method"), "reflect.Method"},
      {"outside the table", w.cls("my/pkg/Thing"), "my.pkg.Thing"},
      {"no package", w.cls("Hello$Counter"), "Hello$Counter"},
      {"array of a sub-package class", w.cls("[Ljava/awt/event/ActionEvent;"),
       "event.ActionEvent[]"},
      {"array outside the table", w.cls("[[Lmy/pkg/Thing;"),
       "my.pkg.Thing[][]"},
      {"array of long", w.cls("[J"), "long[]"},
      {"escaped name", w.cls("p/It's\"q\""), "p.It\\'s\\\"q\\\""},
      {"name with a 2-byte form", w.cls("p/Caf\xC3\xA9"), "p.Caf\\351"},
      // an array name that is not a type falls back to the stored text
      {"bad array", w.cls("[Q"), "[Q"},
      {"bare bracket", w.cls("["), "["},
      {"empty name", w.cls(""), ""},
  };
  Model cf = parse(w);
  for (const Case &c : cases) {
    // The direct call and the dispatch must agree, also for the empty name, where both write
    // nothing.
    EXPECT_EQ(render(showConstantClass, cf, c.index), c.expected) << c.what;
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
  }
}

TEST(Shconst, ReferencesAndNameAndType) {
  cfw::ClassWriter w;
  std::vector<Case> cases = {
      {"static method with arrays",
       w.methodref("java/util/Arrays", "sort", "([II)V"),
       "Arrays.sort(int[],int):void"},
      {"constructor with arguments",
       w.methodref("java/lang/StringBuilder", "<init>",
                   "(Ljava/lang/String;)V"),
       "StringBuilder.<init>(String):void"},
      {"method on an array class",
       w.methodref("[I", "clone", "()Ljava/lang/Object;"),
       "int[].clone():Object"},
      {"array-valued field", w.fieldref("a/B", "grid", "[[J"),
       "a.B.grid:long[][]"},
      {"interface method, sub-package",
       w.interfaceMethodref("java/security/acl/Acl", "getName",
                            "()Ljava/lang/String;"),
       "acl.Acl.getName():String"},
      // member names are written as stored: no display form
      {"slash in a name", w.fieldref("A", "x/y", "I"), "A.x/y:int"},
      {"quote in a name", w.methodref("A", "it's", "()V"), "A.it\\'s():void"},
      {"method NameAndType", w.nameAndType("<init>", "(I[Ljava/lang/String;)V"),
       "<init>(int,String[]):void"},
      {"array return", w.nameAndType("m", "()[Ljava/util/Vector;"),
       "m():Vector[]"},
      {"field NameAndType", w.nameAndType("f", "Ljava/awt/image/ColorModel;"),
       "f:image.ColorModel"},
      {"unknown type letter", w.nameAndType("q", "Q"), "q:Q"},
  };
  Model cf = parse(w);
  for (const Case &c : cases)
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
}

TEST(Shconst, StringsAreQuotedAndEscaped) {
  cfw::ClassWriter w;
  // The outer quotes belong to the renderer, so an empty string still gives two quote characters.
  // Slashes stay because a string is data and not a class name. For the euro sign, E2 82 AC holds
  // 2 * 4096 + 2 * 64 + 44 = 8364, which is 20AC in hex.
  std::vector<Case> cases = {
      {"empty", w.string(""), "\"\""},
      {"plain", w.string("Hello, world"), "\"Hello, world\""},
      {"controls", w.string("\t\r\f\b\\'"), "\"\\t\\r\\f\\b\\\\\\'\""},
      {"other control bytes", w.string("\x01\x1B\x7F"), "\"\\001\\033\\177\""},
      {"slashes stay", w.string("java/lang/String"), "\"java/lang/String\""},
      {"U+0000", w.string(std::string("a\xC0\x80z")), "\"a\\000z\""},
      {"euro", w.string("\xE2\x82\xAC 5"), "\"\\u20AC 5\""},
      {"stray bytes", w.string("a\x80\xF0z"), "\"a\\x80\\xF0z\""},
  };
  Model cf = parse(w);
  for (const Case &c : cases) {
    EXPECT_EQ(render(showConstantString, cf, c.index), c.expected) << c.what;
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
  }
}

TEST(Shconst, Utf8EntriesAreWrittenAsStored) {
  cfw::ClassWriter w;
  uint16_t name = w.utf8("java/lang/It's");
  Model cf = parse(w);
  // Through showConstant: no quotes, no display form.
  EXPECT_EQ(show(cf, name), "java/lang/It\\'s");
  // With the last argument 0 the slashes and the package prefix stay, which is also what
  // showConstant gives above.
  EXPECT_EQ(
      vt::captureStdout([&] { showConstantUtf8(vt::lc(), cf.get(), name, 0); }),
      "java/lang/It\\'s");
  // With 1 the same entry loses java/lang/. The quote is escaped in both forms, since escaping
  // does not depend on the switch.
  EXPECT_EQ(
      vt::captureStdout([&] { showConstantUtf8(vt::lc(), cf.get(), name, 1); }),
      "It\\'s");
}

TEST(Shconst, IntegerAndLongValues) {
  cfw::ClassWriter w;
  // A long is stored as two 32-bit halves, and the last rows catch mistakes in joining them. A
  // high half of 1 with a low half of 0 must give 4294967296. A low half of 0x80000000 must be
  // joined unsigned, because sign extension would turn 2147483648 into -2147483648.
  std::vector<Case> cases = {
      {"int 0", w.integer(0), "0"},
      {"int -1", w.integer(-1), "-1"},
      {"int max", w.integer(INT32_MAX), "2147483647"},
      {"int min", w.integer(INT32_MIN), "-2147483648"},
      {"long 0", w.longValue(0), "0"},
      {"long -1", w.longValue(-1), "-1"},
      {"long 1", w.longValue(1), "1"},
      {"long max", w.longValue(INT64_MAX), "9223372036854775807"},
      {"long min", w.longValue(INT64_MIN), "-9223372036854775808"},
      {"long above 32 bits", w.longValue(9876543210LL), "9876543210"},
      {"long high word only", w.longValue(INT64_C(0x100000000)), "4294967296"},
      {"long low word sign bit", w.longValue(INT64_C(0x80000000)),
       "2147483648"},
  };
  Model cf = parse(w);
  for (const Case &c : cases)
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
}

TEST(Shconst, FloatAndDoubleValues) {
  cfw::ClassWriter w;
  // An exponent of all ones means infinity when the fraction is zero and NaN otherwise, so
  // 0x7F800000 and 0x7F800001 differ by one bit but give inf and NaN. The sign shows on infinity
  // and on zero but not on NaN. Six decimals are not enough for each value: the smallest float
  // would become 0.000000 and pi would be cut to 3.141593, so these rows expect a longer or an
  // exponent form. 0x4B800001 is 2^24 + 2, the float right after 2^24.
  std::vector<Case> cases = {
      {"float 1.5", w.floatBits(0x3FC00000), "1.500000"},
      {"float 0.1", w.floatBits(0x3DCCCCCD), "0.100000"},
      {"float -2.25", w.floatBits(0xC0100000), "-2.250000"},
      {"float 0", w.floatBits(0x00000000), "0.000000"},
      {"float -0", w.floatBits(0x80000000), "-0.000000"},
      {"float smallest", w.floatBits(0x00000001), "1.0E-45"},
      {"float max", w.floatBits(0x7F7FFFFF),
       "340282346638528859811704183484516925440.000000"},
      {"float after 2^24", w.floatBits(0x4B800001), "16777218.000000"},
      {"float +inf", w.floatBits(0x7F800000), "inf"},
      {"float -inf", w.floatBits(0xFF800000), "-inf"},
      {"float quiet NaN", w.floatBits(0x7FC00000), "NaN"},
      {"float negative NaN", w.floatBits(0xFFC00000), "NaN"},
      {"float signalling NaN", w.floatBits(0x7F800001), "NaN"},
      {"float NaN all ones", w.floatBits(0xFFFFFFFF), "NaN"},
      {"double 1.5", w.doubleBits(0x3FF8000000000000), "1.500000"},
      {"double 0.1", w.doubleBits(0x3FB999999999999A), "0.100000"},
      {"double pi", w.doubleBits(0x400921FB54442D18), "3.141592653589793"},
      {"double -0", w.doubleBits(0x8000000000000000), "-0.000000"},
      {"double 1e20", w.doubleBits(0x4415AF1D78B58C40),
       "100000000000000000000.000000"},
      {"double +inf", w.doubleBits(0x7FF0000000000000), "inf"},
      {"double -inf", w.doubleBits(0xFFF0000000000000), "-inf"},
      {"double quiet NaN", w.doubleBits(0x7FF8000000000000), "NaN"},
      {"double negative NaN", w.doubleBits(0xFFF8000000000000), "NaN"},
      {"double signalling NaN", w.doubleBits(0x7FF0000000000001), "NaN"},
      {"double NaN all ones", w.doubleBits(0xFFFFFFFFFFFFFFFF), "NaN"},
  };
  Model cf = parse(w);
  for (const Case &c : cases)
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
}

// Empty slots and indexes outside the pool write nothing.
TEST(Shconst, EmptySlotsAndIndexesOutsideThePoolWriteNothing) {
  cfw::ClassWriter w;
  // A long or double takes two pool indexes, and the second holds no entry. That is why the index
  // plus one is used below as an empty slot.
  uint16_t longIndex = w.longValue(42);
  uint16_t doubleIndex = w.doubleBits(0x3FF8000000000000);
  uint16_t last = w.longValue(7); // its empty slot is past the end
  Model cf = parse(w);
  // These two checks show that the pool parsed and renders. Without them a broken model that
  // writes nothing at all would pass the rest of the test.
  ASSERT_EQ(show(cf, longIndex), "42");
  ASSERT_EQ(show(cf, last), "7");
  // Covers the unused index 0, the slot after each two-slot entry, the count itself, which is one
  // past the last valid index, and the largest value the index type can hold.
  const std::vector<uint16_t> nothing = {0,
                                         static_cast<uint16_t>(longIndex + 1),
                                         static_cast<uint16_t>(doubleIndex + 1),
                                         static_cast<uint16_t>(last + 1),
                                         cf->constant_pool_count,
                                         0xFFFF};
  const std::vector<Renderer> renderers = {showConstant,
                                           showConstantClass,
                                           showConstantFieldref,
                                           showConstantMethodref,
                                           showConstantInterfaceMethodref,
                                           showConstantString,
                                           showConstantInteger,
                                           showConstantFloat,
                                           showConstantDouble,
                                           showConstantLong,
                                           showConstantNameAndType};
  for (uint16_t index : nothing) {
    for (size_t r = 0; r < renderers.size(); r++)
      EXPECT_EQ(render(renderers[r], cf, index), "")
          << "index " << index << " renderer " << r;
    // Called apart from the list above because of its extra parameter.
    EXPECT_EQ(vt::captureStdout(
                  [&] { showConstantUtf8(vt::lc(), cf.get(), index, 1); }),
              "")
        << "index " << index;
  }
  // Uses showConstant directly because a null class file has to reach the renderer itself.
  EXPECT_EQ(vt::captureStdout([] { showConstant(vt::lc(), nullptr, 1); }), "");
}

// A renderer given an entry of another kind writes nothing.
TEST(Shconst, RendererOfTheWrongKindWritesNothing) {
  cfw::ClassWriter w;
  uint16_t text = w.utf8("I");
  uint16_t integer = w.integer(3);
  uint16_t floating = w.floatBits(0x3FC00000);
  uint16_t longValue = w.longValue(5);
  uint16_t doubleValue = w.doubleBits(0x3FF8000000000000);
  uint16_t cls = w.cls("A");
  uint16_t str = w.string("s");
  uint16_t field = w.fieldref("A", "f", "I");
  uint16_t method = w.methodref("A", "m", "()V");
  uint16_t imethod = w.interfaceMethodref("A", "i", "()V");
  uint16_t nat = w.nameAndType("n", "I");
  Model cf = parse(w);
  // Pairs a renderer with the one entry in this pool list that it may accept.
  struct Row {
    Renderer fn;
    uint16_t right;
  };
  const std::vector<Row> rows = {
      {showConstantInteger, integer},
      {showConstantFloat, floating},
      {showConstantLong, longValue},
      {showConstantDouble, doubleValue},
      {showConstantClass, cls},
      {showConstantString, str},
      {showConstantFieldref, field},
      {showConstantMethodref, method},
      {showConstantInterfaceMethodref, imethod},
      {showConstantNameAndType, nat},
  };
  // Holds the Utf8 entry too, although no row has it as its right entry. Ten renderers against
  // eleven entries leave ten wrong entries for each, so a hundred refusals are checked.
  const std::vector<uint16_t> all = {text,        integer, floating, longValue,
                                     doubleValue, cls,     str,      field,
                                     method,      imethod, nat};
  for (const Row &row : rows) {
    // Proves that the renderer writes something for its own kind. Without this, a renderer that
    // never writes would pass the inner loop.
    EXPECT_NE(render(row.fn, cf, row.right), "") << "index " << row.right;
    for (uint16_t index : all)
      if (index != row.right) {
        EXPECT_EQ(render(row.fn, cf, index), "")
            << "entry " << index << " given to the renderer of entry "
            << row.right;
      }
  }
  // Field and method references look alike; the kinds are not mixed up.
  EXPECT_EQ(show(cf, field), "A.f:int");
  EXPECT_EQ(show(cf, method), "A.m():void");
  EXPECT_EQ(show(cf, imethod), "A.i():void");
  // The reverse of the table: the Utf8 renderer, which has no row, is given an Integer entry.
  EXPECT_EQ(vt::captureStdout(
                [&] { showConstantUtf8(vt::lc(), cf.get(), integer, 0); }),
            "");
}

// Entries whose indexes name the wrong kind: each bad piece writes nothing,
// the text around it is still written.
TEST(Shconst, BrokenInnerReferencesWriteNothingForThatPiece) {
  cfw::ClassWriter w;
  uint16_t name = w.utf8("f");
  uint16_t type = w.utf8("I");
  uint16_t method = w.utf8("(J)V");
  uint16_t integer = w.integer(9);
  uint16_t longValue = w.longValue(1); // its second slot is empty
  uint16_t cls = w.cls("java/lang/System");
  // Written by hand with zero high bytes, which works only while name and type are below 256. The
  // helpers below split an index properly and have no such limit.
  uint16_t nat =
      w.rawEntry({cfw::TAG_NAME_AND_TYPE, 0, uint8_t(name), 0, uint8_t(type)});
  // Builds an entry with a single index, as Class and String have. Indexes are stored high byte
  // first, so 0x0102 becomes the bytes 01 02. Writing raw bytes makes it possible to name an entry
  // of the wrong kind.
  auto entry2 = [&](uint8_t tag, uint16_t a) {
    return w.rawEntry({tag, uint8_t(a >> 8), uint8_t(a)});
  };
  // The same for entries with two indexes: the three reference kinds and NameAndType.
  auto entry4 = [&](uint8_t tag, uint16_t a, uint16_t b) {
    return w.rawEntry(
        {tag, uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)});
  };
  // The expected texts show which punctuation belongs to which renderer. The dot comes from the
  // reference and survives a bad class, as in .f:int. The colon comes from the NameAndType, so it
  // is gone when that entry is the wrong kind, as in System. with nothing after the dot, but stays
  // in f: when only the descriptor is bad.
  std::vector<Case> cases = {
      {"Class naming an Integer", entry2(cfw::TAG_CLASS, integer), ""},
      {"Class naming a Class", entry2(cfw::TAG_CLASS, cls), ""},
      {"String naming an Integer", entry2(cfw::TAG_STRING, integer), "\"\""},
      {"String naming the empty slot",
       entry2(cfw::TAG_STRING, uint16_t(longValue + 1)), "\"\""},
      {"Fieldref whose class is a Utf8", entry4(cfw::TAG_FIELDREF, name, nat),
       ".f:int"},
      {"Fieldref whose class is the empty slot",
       entry4(cfw::TAG_FIELDREF, uint16_t(longValue + 1), nat), ".f:int"},
      {"Methodref whose NameAndType is a Class",
       entry4(cfw::TAG_METHODREF, cls, cls), "System."},
      {"InterfaceMethodref naming Integers",
       entry4(cfw::TAG_INTERFACE_METHODREF, integer, integer), "."},
      {"NameAndType whose descriptor is an Integer",
       entry4(cfw::TAG_NAME_AND_TYPE, name, integer), "f:"},
      {"NameAndType whose name is a Class",
       entry4(cfw::TAG_NAME_AND_TYPE, cls, method), "(long):void"},
  };
  // A reference naming itself as its class and its NameAndType.
  uint16_t self = w.nextIndex();
  cases.push_back(
      {"Methodref naming itself", entry4(cfw::TAG_METHODREF, self, self), "."});
  Model cf = parse(w);
  for (const Case &c : cases)
    EXPECT_EQ(show(cf, c.index), c.expected) << c.what;
}

// The reader refuses index 0 and indexes outside the pool, so these are set
// in the model.
TEST(Shconst, InnerIndexesOfZeroOrOutsideThePoolWriteNothing) {
  // Each round builds a fresh model, because the checks below overwrite its indexes.
  for (bool outside : {false, true}) {
    cfw::ClassWriter w;
    uint16_t cls = w.cls("A");
    uint16_t str = w.string("s");
    uint16_t field = w.fieldref("B", "f", "I");
    uint16_t nat = w.nameAndType("g", "J");
    Model cf = parse(w);
    // Points into the array owned by cf, so writes through it change what the renderers read.
    ConstantPoolEntry *pool = cf->constant_pool;
    // 0, or the first index past the pool
    const uint16_t bad = outside ? cf->constant_pool_count : 0;
    SCOPED_TRACE("index " + std::to_string(bad));
    // The four entries are damaged only after a successful parse. The field keeps its own
    // NameAndType, f and I, apart from the separate g and J entry, so the next checks can show one
    // broken piece at a time.
    pool[cls].name_index = bad;
    pool[str].string_index = bad;
    pool[field].class_index = bad;
    pool[nat].descriptor_index = bad;
    EXPECT_EQ(show(cf, cls), "");
    EXPECT_EQ(show(cf, str), "\"\"");
    EXPECT_EQ(show(cf, field), ".f:int");
    EXPECT_EQ(show(cf, nat), "g:");
    // Done only after the check above, which needed the NameAndType intact to show that a bad
    // class drops nothing but the class name. With both indexes bad only the dot is left.
    pool[field].name_and_type_index = bad;
    EXPECT_EQ(show(cf, field), ".");
    // The descriptor index is already bad, so the colon alone remains.
    pool[nat].name_index = bad;
    EXPECT_EQ(show(cf, nat), ":");
    pool[str].string_index = 0xFFFF;
    EXPECT_EQ(show(cf, str), "\"\"");
  }
}

// --- lltoa ------------------------------------------------------------------

TEST(Shconst, LltoaEveryRadixLimit) {
  struct Row {
    int64_t value;
    int radix;
    std::string expected;
  };
  // Only radix 10 treats the value as signed. INT64_MIN has no positive counterpart in 64 bits, so
  // negating it as a signed value would overflow, and its row together with the one above it pins
  // that limit. In other radixes -8 stands for 2^64 - 8, which in octal is a 1, twenty sevens and
  // a 0. The longest text is radix 2 with the top bit set: 64 digits and the NUL.
  const std::vector<Row> rows = {
      {0, 10, "0"},
      {-1, 10, "-1"},
      {7, 10, "7"},
      {10, 10, "10"},
      {-255, 10, "-255"},
      {INT64_MAX, 10, "9223372036854775807"},
      {INT64_MIN, 10, "-9223372036854775808"},
      {INT64_MIN + 1, 10, "-9223372036854775807"},
      // other radixes take the unsigned pattern: no sign
      {0, 2, "0"},
      {5, 2, "101"},
      {INT64_MIN, 2, "1" + std::string(63, '0')},
      {-1, 2, std::string(64, '1')},
      {INT64_MAX, 2, std::string(63, '1')},
      {-1, 16, "ffffffffffffffff"},
      {-10, 16, "fffffffffffffff6"},
      {255, 16, "ff"},
      {INT64_C(0x123456789ABCDEF0), 16, "123456789abcdef0"},
      {-8, 8, "1777777777777777777770"},
      {8, 8, "10"},
      {-1, 3, "11112220022122120101211020120210210211220"},
      {INT64_MAX, 7, "22341010611245052052300"},
      {35, 36, "z"},
      {36, 36, "10"},
      {0, 36, "0"},
      {-1, 36, "3w5e11264sgsf"},
      {INT64_MAX, 36, "1y2p0ij32e8e7"},
      {INT64_MIN, 36, "1y2p0ij32e8e8"},
      {10, 11, "a"},
  };
  for (const Row &r : rows) {
    // A buffer of exactly the expected size: a byte written past the NUL
    // shows up in the sanitizer build.
    std::unique_ptr<char[]> buffer(new char[r.expected.size() + 1]);
    char *result = lltoa(r.value, buffer.get(), r.radix);
    // Fatal, because the next check builds a std::string from result, which must not be null.
    ASSERT_EQ(result, buffer.get()) << r.value << " radix " << r.radix;
    EXPECT_EQ(std::string(result), r.expected)
        << r.value << " radix " << r.radix;
  }
}

TEST(Shconst, LltoaBadRadixSetsEdomAndLeavesTheBuffer) {
  // Valid radixes run from 2 to 36, so 1 and 37 lie just outside. The others cover zero, negative
  // values and the limits of int.
  for (int radix : {1, 37, 0, -1, -10, 64, INT_MIN, INT_MAX}) {
    // Large enough for the 64 digits and NUL of the longest conversion, so even a radix accepted
    // by mistake has room for a decimal or binary text.
    char buffer[68];
    std::memset(buffer, 'X', sizeof buffer);
    // Cleared in each round, since the EDOM left by the previous radix would otherwise satisfy the
    // check.
    errno = 0;
    EXPECT_EQ(lltoa(12345, buffer, radix), nullptr) << "radix " << radix;
    EXPECT_EQ(errno, EDOM) << "radix " << radix;
    // Looks at the whole buffer, so even a lone NUL written at the front before the radix is
    // refused would be noticed.
    for (char c : buffer)
      ASSERT_EQ(c, 'X') << "radix " << radix << " wrote into the buffer";
  }
}

} // namespace
