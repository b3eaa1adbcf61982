// The extended listing (-x): the kind table, the decoded attributes as
// the listing writes them, and malformed attributes, which are shown as
// such while the class lists as usual in every listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes.h"
#include "classfile_writer.h"
#include "shxattr.h"
#include "test_support.h"

namespace {

using cfw::Bytes;
using cfw::concat;

// The two table options are in the plain listings here as well, so a plain run and an X run of the
// same class differ by OPT_EXTENDED.
constexpr int X = OPT_EXTENDED | OPT_LVT | OPT_LNT;

// Attribute bodies are mostly runs of two-byte fields, so a body reads as its list of values:
// u2s({1, 2}) gives four bytes. One-byte fields have to be put between such runs with u1 or a
// Bytes literal.
Bytes u2s(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values)
    cfw::u2(b, v);
  return b;
}

// The values index Fixture::at, so they must stay 0 to 3 and in step with that array's size.
enum Place { CLASS, FIELD, METHOD, CODE };

// A class with one field and one method whose code is five nops and a
// return, and a pool of one constant of each kind an attribute names.
struct Fixture {
  cfw::ClassWriter w;
  // Pool indices, valid for this fixture's own pool. The case bodies write them into attributes,
  // and the expected texts print them after a '#', so both must use the same fixture.
  uint16_t text, cls, nat, integer, utf8Int, module, package;
  // Attributes by Place, held back until list() builds the members. Those under CODE end up inside
  // the method's Code attribute, not beside it.
  std::vector<Bytes> at[4];

  // The constants go in in a fixed order, so two new fixtures have the same indices. The
  // truncation test relies on this when it sizes a body with one fixture and builds it with
  // another.
  Fixture() {
    w.thisClass = w.cls("A");
    w.superClass = w.cls("java/lang/Object");
    // Serves both as a Signature's text and as the type name of annotations, whose contents the
    // listing prints in quotes.
    text = w.utf8("LA<TT;>;");
    cls = w.cls("java/util/List");
    nat = w.nameAndType("run", "()V");
    integer = w.integer(7);
    // A plain Utf8 constant, used wherever a body needs a name and, in the malformed cases, a
    // constant with valid text.
    utf8Int = w.utf8("n");
    module = w.modulePackage(cfw::TAG_MODULE, "m");
    package = w.modulePackage(cfw::TAG_PACKAGE, "p/q");
  }
  // The attribute's name enters the pool here, so add() has to come before the class is parsed. A
  // body that adds constants of its own does so earlier still, as it is built before it is passed
  // in.
  void add(Place place, const std::string &name, const Bytes &body,
           std::optional<uint32_t> length = {}) {
    at[place].push_back(
        cfw::ClassWriter::attribute(w.utf8(name), body, length));
  }
  // The listing under the option word, read under it too; the status.
  std::pair<std::string, int> list(int opts) {
    // Fields, methods and class attributes are assigned and not appended, so w is left holding the
    // complete class. Some tests call list() for that effect and then parse w themselves.
    w.fields = {{0x0002, w.utf8("f"), w.utf8("I"), at[FIELD]}};
    std::vector<Bytes> method = at[METHOD];
    // The code is 6 bytes long with the return at pc 5. The frame and offset cases depend on that
    // length: pc 5 is the last valid one and 6 is already past the code. Code comes last, after
    // the attributes added under METHOD.
    method.push_back(w.code(1, 1, {0, 0, 0, 0, 0, 0xB1}, {}, at[CODE]));
    w.methods = {{0x0001, w.utf8("m"), w.utf8("()V"), method}};
    w.attributes = at[CLASS];
    // The options have to be set before the parse as well as during the listing: whether
    // attributes are decoded at all is settled while the class is read.
    vt::OptionsGuard guard(opts);
    vt::Parsed p(w);
    // A class that does not parse gives no text and -1. A malformed attribute must not lead here,
    // since its tests expect ERR_NONE.
    if (p.cf == nullptr)
      return {"", -1};
    int rc = ERR_NONE;
    std::string listing =
        vt::captureStdout([&] { rc = showClassFile(vt::lc(), p.cf); });
    return {listing, rc};
  }
};

// Writes a pool index as the listing prints it, for building expected texts.
std::string n(uint16_t v) { return std::to_string(v); }

TEST(Extended, EveryKindIsFoundByItsName) {
  cfw::ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  // Indexed by kind. The loops start at 1, so entry 0 stays 0 and is not looked up.
  std::vector<uint16_t> names(ATTR_KIND_COUNT);
  for (int k = 1; k < ATTR_KIND_COUNT; k++)
    names[k] = w.utf8(attribute_kinds[k].name);
  // The explicit length of 9 keeps the NUL and the four bytes after it. Without it the string
  // would end at "Code" and the case would test nothing new.
  uint16_t embedded = w.utf8(std::string("Code\0tail", 9));
  // One letter more and one letter less than a real name: a lookup that compared just a prefix, in
  // either direction, would take one of them for Code.
  uint16_t longer = w.utf8("Codex");
  uint16_t shorter = w.utf8("Cod");
  // The pool is read here, so the names and the odd spellings all have to be in w by now.
  vt::Parsed p(w);
  ASSERT_NE(p.cf, nullptr);
  for (int k = 1; k < ATTR_KIND_COUNT; k++) {
    // BootstrapMethods is a kind only in a file of the later kinds.
    AttributeKind want = k == ATTR_BOOTSTRAP_METHODS
                             ? ATTR_UNKNOWN
                             : static_cast<AttributeKind>(k);
    EXPECT_EQ(attributeKindOf(p.cf, names[k]), want) << attribute_kinds[k].name;
  }
  // The name is text: it ends at its first NUL.
  EXPECT_EQ(attributeKindOf(p.cf, embedded), ATTR_CODE);
  EXPECT_EQ(attributeKindOf(p.cf, longer), ATTR_UNKNOWN);
  EXPECT_EQ(attributeKindOf(p.cf, shorter), ATTR_UNKNOWN);
  EXPECT_EQ(attributeKindOf(p.cf, w.thisClass), ATTR_UNKNOWN); // no Utf8
  // Index 0 names no constant, as a class file's pool starts at 1, and must be answered without a
  // lookup going wrong.
  EXPECT_EQ(attributeKindOf(p.cf, 0), ATTR_UNKNOWN);
}

// The kinds a model keeps per name index agree with the table on every
// index, in any order of asking (slots taken over by other indices).
TEST(Extended, KeptKindsAgreeWithTheTable) {
  cfw::ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  // Each known name gets a neighbour with an "x" added, so indices of known and unknown kinds
  // alternate and compete for the kept slots.
  for (int k = 1; k < ATTR_KIND_COUNT; k++) {
    w.utf8(attribute_kinds[k].name);
    w.utf8(std::string(attribute_kinds[k].name) + "x");
  }
  vt::Parsed p(w);
  ASSERT_NE(p.cf, nullptr);
  // Held in 32 bits so that k can pass the largest 16-bit count and end the loop, and so that k *
  // 7 cannot wrap. The index asked for stays at or below count, so the cast to 16 bits loses
  // nothing.
  uint32_t count = p.cf->constant_pool_count;
  for (int pass = 0; pass < 3; pass++)
    for (uint32_t k = 0; k <= count; k++) {
      // Pass 0 goes up, pass 1 goes down and pass 2 jumps by seven: with a count of 10 it asks for
      // 0, 7, 3, 10, 6 and so on. Index 0 and index count, one past the last constant, are asked
      // for too, and both lookups must agree on them.
      uint32_t i = pass == 1   ? count - k
                   : pass == 2 ? (k * 7) % (count + 1)
                               : k;
      auto index = static_cast<uint16_t>(i);
      EXPECT_EQ(attributeKindOf(p.cf, index),
                attributeKindOfUncached(p.cf, index))
          << "index " << i << " pass " << pass;
    }
}

TEST(Extended, WithoutTheOptionNothingIsDecoded) {
  Fixture f;
  f.add(CLASS, "Signature", u2s({f.text}));
  // Names a Class constant where a Utf8 is needed. Were it decoded, the listing would mention it
  // as malformed, so its absence shows that decoding is skipped and not just the printing of good
  // attributes.
  f.add(CLASS, "Signature", u2s({f.cls})); // malformed under -x
  auto [plain, rc] = f.list(OPT_LVT | OPT_LNT);
  EXPECT_EQ(rc, ERR_NONE);
  EXPECT_EQ(plain.find("Signature"), std::string::npos);
  EXPECT_EQ(plain.find("Constant pool"), std::string::npos);
  // Parses again to look at the model itself. The list() call above has put the attributes into
  // f.w, so it must come first. The kind is known without -x, but x, the decoded form, stays null.
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT);
  vt::Parsed p(f.w);
  ASSERT_NE(p.cf, nullptr);
  EXPECT_EQ(p.cf->attributes[0]->kind, ATTR_SIGNATURE);
  EXPECT_EQ(p.cf->attributes[0]->x, nullptr);
}

// The kinds javac does not write, and the corners of the layout, as the
// listing shows them (the javac fixtures' golden listings show the rest).
TEST(Extended, DecodedAttributesAsListed) {
  // The body and the expected text are functions of the fixture because both contain pool indices,
  // which exist once a fixture has been built. The expected text is an excerpt that must occur in
  // the listing, not the whole of it.
  struct Case {
    const char *what;
    Place place;
    std::string name;
    std::function<Bytes(Fixture &)> body;
    std::function<std::string(Fixture &)> expected;
  };
  // 300 bytes, more than the 256 a dump shows. The values run from 0 to 255 and start over, so in
  // the shown part a byte equals its own offset and a misplaced row is easy to see.
  Bytes big(300);
  for (size_t i = 0; i < big.size(); i++)
    big[i] = static_cast<uint8_t>(i);
  const std::vector<Case> cases = {
      {"a marker", FIELD, "Synthetic", [](Fixture &) { return Bytes{}; },
       [](Fixture &) {
         return "    private int f;\n        descriptor: I\n"
                "        flags: 0x0002 ACC_PRIVATE\n        Synthetic:\n";
       }},
      {"bytes with their text", CLASS, "SourceDebugExtension",
       [](Fixture &) { return Bytes{'S', 'M', 'A', 'P', '\n', 0x7F}; },
       [](Fixture &) {
         // A row has room for 16 bytes at three columns each. Six are present, so ten are padded:
         // 10 * 3 = 30 columns, and the two before the text make 32. The newline and 0x7F appear
         // as dots.
         return "SourceDebugExtension: 6 bytes\n"
                "  0000: 53 4D 41 50 0A 7F" +
                std::string(32, ' ') + "SMAP..\n";
       }},
      {"an unknown kind: its first 256 bytes", CLASS, "Vendor$1",
       [&big](Fixture &) { return big; },
       [](Fixture &) {
         return "Vendor$1: 300 bytes\n  0000: 00 01 02 03 04 05 06 07 08 "
                "09 0A 0B 0C 0D 0E 0F  ................\n";
       }},
      {"the dump's last line and its end", CLASS, "Vendor",
       [&big](Fixture &) { return big; },
       [](Fixture &) {
         // Row 00F0 holds bytes 240 to 255. The 44 bytes left are replaced by the "..." line, and
         // the "{" of the class body must follow at once.
         return "  00F0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF  "
                "................\n  ...\n{";
       }},
      {"every verification type", CODE, "StackMapTable",
       [](Fixture &f) {
         // One full frame: type 255, offset delta 4 and seven locals. For the first frame the
         // delta is itself the pc, hence 4 in the listing.
         Bytes b = u2s({1});
         cfw::u1(b, 255);
         cfw::append(b, u2s({4, 7}));
         // Seven verification types in nine bytes: six tags of one byte, then tag 8, which carries
         // a two-byte offset, here 1. Tag 1, int, is left to the next case. The one stack entry
         // has tag 7 and a class index.
         cfw::append(b, {0, 2, 3, 4, 5, 6, 8, 0, 1});
         cfw::append(b, u2s({1}));
         cfw::u1(b, 7);
         cfw::append(b, u2s({f.cls}));
         return b;
       },
       [](Fixture &f) {
         return "StackMapTable: 1 frame\n    pc  type\n     4   255 "
                "full_frame locals [top, float, double, long, null, "
                "uninitialized_this, uninitialized 1] stack [#" +
                n(f.cls) + " <Class List>]\n";
       }},
      {"a chop, an append, absolute offsets", CODE, "StackMapTable",
       [](Fixture &) {
         // Frames store deltas and the listing shows pcs. The append has delta 1 and is first, so
         // pc 1. The chop has delta 0: 1 + 0 + 1 = 2. The same frame has delta 1: 2 + 1 + 1 = 4.
         // Types 252 and 250 also carry counts: 252 - 251 is one local added, 251 - 250 one
         // removed.
         Bytes b = u2s({3});
         cfw::u1(b, 252);
         cfw::append(b, u2s({1}));
         cfw::u1(b, 1);
         cfw::u1(b, 250);
         cfw::append(b, u2s({0}));
         cfw::u1(b, 1); // same, delta 1
         return b;
       },
       [](Fixture &) {
         return "     1   252 append locals [int]\n     2   250 chop 1\n"
                "     4     1 same\n";
       }},
      {"a type path of every kind", METHOD, "RuntimeInvisibleTypeAnnotations",
       [](Fixture &f) {
         Bytes b = u2s({1});
         cfw::u1(b, 0x17);
         cfw::append(b, u2s({3}));
         // A path of four steps, two bytes each: a kind from 0 to 3 and an argument. The argument
         // is printed for the last kind, type_argument, and is 2 here.
         cfw::append(b, {4, 0, 0, 1, 0, 2, 0, 3, 2});
         cfw::append(b, u2s({f.text, 0}));
         return b;
       },
       [](Fixture &f) {
         return "RuntimeInvisibleTypeAnnotations: 1 annotation\n  0x17 throws "
                "3 path [array, inner_type, wildcard, type_argument 2] @#" +
                n(f.text) + " <\"LA<TT;>;\">()\n";
       }},
      {"a parameter without a name", METHOD, "MethodParameters",
       [](Fixture &f) {
         // The braces make one byte of value 2, the parameter count, where parentheses would make
         // two zero bytes. The first parameter has name index 0, listed as "-", and 0x9010 is
         // 0x8000 + 0x1000 + 0x0010.
         Bytes b{2};
         cfw::append(b, u2s({0, 0x9010, f.utf8Int, 0}));
         return b;
       },
       [](Fixture &f) {
         return "MethodParameters: 2 parameters\n     name  flags\n        -  "
                "0x9010 ACC_FINAL ACC_SYNTHETIC ACC_MANDATED\n      #" +
                n(f.utf8Int) + "  0x0000 <\"n\">\n";
       }},
      {"module flags and no version", CLASS, "Module",
       [](Fixture &f) {
         // Name, flags, no version, then one requires with no version. The same bit 0x0020 is
         // ACC_OPEN on the module and ACC_TRANSITIVE on the requires, so the names must be chosen
         // by where the flags stand.
         Bytes b = u2s({f.module, 0x0020, 0, 1, f.module, 0x0060, 0});
         // No exports, one opens to one module, no uses and no provides. Empty sections leave no
         // line in the listing.
         cfw::append(b, u2s({0, 1, f.package, 0, 1, f.module, 0, 0}));
         return b;
       },
       [](Fixture &f) {
         std::string m = "#" + n(f.module) + " <Module m>";
         return "Module: " + m + " 0x0020 ACC_OPEN version -\n  requires " + m +
                " 0x0060 ACC_TRANSITIVE ACC_STATIC_PHASE version -\n  opens #" +
                n(f.package) + " <Package p/q> 0x0000 to " + m + "\n";
       }},
      {"the JDK's module hashes: algorithm, then module and hash rows", CLASS,
       "ModuleHashes",
       [](Fixture &f) {
         // Two rows for the same module, with a hash of 3 bytes and one of none. The empty hash
         // still gets its row, which ends in the space before the missing digits.
         Bytes b = u2s({f.utf8Int, 2, f.module, 3});
         cfw::append(b, Bytes{0x0A, 0xBC, 0xFF});
         cfw::append(b, u2s({f.module, 0}));
         return b;
       },
       [](Fixture &f) {
         std::string m = "#" + n(f.module) + " <Module m>";
         return "ModuleHashes: algorithm #" + n(f.utf8Int) +
                " <\"n\">, 2 modules\n  " + m + " 3 bytes 0ABCFF\n  " + m +
                " 0 bytes \n";
       }},
      {"the JDK's module target", CLASS, "ModuleTarget",
       [](Fixture &f) { return u2s({f.utf8Int}); },
       [](Fixture &f) {
         return "ModuleTarget: #" + n(f.utf8Int) + " <\"n\">\n";
       }},
      {"the JDK's module resolution: its words, other bits as bits", CLASS,
       "ModuleResolution", [](Fixture &) { return u2s({0x0109}); },
       [](Fixture &) {
         // 0x0109 is 0x0001 + 0x0008 + 0x0100. The first two have words and the last is left over
         // as a number.
         return "ModuleResolution: 0x0109 DO_NOT_RESOLVE_BY_DEFAULT "
                "WARN_INCUBATING 0x0100\n";
       }},
      {"a record in a component: its bytes, so lists nest one deep", CLASS,
       "Record",
       [](Fixture &f) {
         // The inner attribute's name has to be in the pool before its index can be written. Its
         // two zero bytes would decode as a record without components, yet the listing must show
         // them as bytes.
         uint16_t record = f.w.utf8("Record");
         return concat(
             {u2s({1, f.utf8Int, f.text, 1, record}), cfw::be4(2), u2s({0})});
       },
       [](Fixture &f) {
         // Two bytes of sixteen are present, so the padding is 14 * 3 + 2 = 44 columns.
         return "Record: 1 component\n  #" + n(f.utf8Int) + " <\"n\"> #" +
                n(f.text) +
                " <\"LA<TT;>;\">\n    Record: 2 bytes\n      0000: 00 00" +
                std::string(44, ' ') + "..\n";
       }},
      {"every element value kind", CLASS, "RuntimeVisibleAnnotations",
       [](Fixture &f) {
         Bytes b = u2s({1, f.text, 3, f.utf8Int});
         cfw::u1(b, 'e');
         // The type and constant name of the enum value, then the element name of the second pair,
         // whose value begins with the '['.
         cfw::append(b, u2s({f.text, f.utf8Int, f.utf8Int}));
         cfw::u1(b, '[');
         cfw::append(b, u2s({2}));
         cfw::u1(b, 'Z');
         cfw::append(b, u2s({f.integer}));
         cfw::u1(b, '@');
         // The nested annotation's type and its count of no pairs end the array of two. The last
         // index already names the third pair.
         cfw::append(b, u2s({f.text, 0, f.utf8Int}));
         cfw::u1(b, 'c');
         cfw::append(b, u2s({f.text}));
         return b;
       },
       [](Fixture &f) {
         std::string t = "#" + n(f.text) + " <\"LA<TT;>;\">";
         std::string u = "#" + n(f.utf8Int) + " <\"n\">";
         std::string name = "#" + n(f.utf8Int) + " n=";
         return "RuntimeVisibleAnnotations: 1 annotation\n  @" + t + "(" +
                name + "e" + t + " " + u + ", " + name + "[Z#" + n(f.integer) +
                " <Int 7>, @" + t + "()], " + name + "c" + t + ")\n";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so no attribute is carried over and the indices start from the
    // same pool.
    Fixture f;
    f.add(c.place, c.name, c.body(f));
    // The listing runs before the expected text is built, but after the body has added any
    // constants, so both see the same indices.
    auto [text, rc] = f.list(X);
    EXPECT_EQ(rc, ERR_NONE);
    EXPECT_NE(text.find(c.expected(f)), std::string::npos) << text;
    EXPECT_EQ(text.find("malformed"), std::string::npos) << text;
  }
}

// Nesting as deep as the length allows, written and read without a call
// per level.
TEST(Extended, DeepNestingNeedsNoRecursion) {
  for (uint8_t container : {'[', '@'}) {
    SCOPED_TRACE(static_cast<char>(container));
    Fixture f;
    // Each level takes 3 bytes as an array and 7 as an annotation, so the bodies are about 60000
    // and 140000 bytes long. Code that called itself once per level would need 20000 nested calls
    // here.
    const int depth = 20000;
    Bytes b;
    for (int i = 0; i < depth; i++) {
      if (container == '[') {
        cfw::u1(b, '[');
        cfw::append(b, u2s({1}));
      } else {
        cfw::u1(b, '@');
        // An annotation with one pair whose value is the next level down, so this form of nesting
        // closes with ')' where the array closes with ']'.
        cfw::append(b, u2s({f.text, 1, f.utf8Int}));
      }
    }
    cfw::u1(b, 'I');
    cfw::append(b, u2s({f.integer}));
    f.add(METHOD, "AnnotationDefault", b);
    auto [text, rc] = f.list(X);
    EXPECT_EQ(rc, ERR_NONE);
    size_t at = text.find("AnnotationDefault: ");
    ASSERT_NE(at, std::string::npos);
    // The whole value is written on one line, so cutting at the next newline keeps brackets from
    // elsewhere in the listing out of the count below.
    std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find("I#" + n(f.integer) + " <Int 7>"), std::string::npos);
    char close = container == '[' ? ']' : ')';
    // One closing mark per container shows that the way back out was written in full, not just the
    // way in.
    EXPECT_EQ(std::count(line.begin(), line.end(), close), depth);
    // The innermost value cut off: its container's count no longer fits.
    Fixture g;
    // The last three bytes are the 'I' and its index. The innermost container still claims one
    // element with no bytes left for it, which is why the reason is the count and not a cut-off
    // field.
    g.add(METHOD, "AnnotationDefault", Bytes(b.begin(), b.end() - 3));
    auto [cut, rc2] = g.list(X);
    EXPECT_EQ(rc2, ERR_NONE);
    EXPECT_NE(cut.find("AnnotationDefault: malformed, length " +
                       std::to_string(b.size() - 3) +
                       ": a count past the attribute's length\n"),
              std::string::npos)
        << cut.substr(cut.find("AnnotationDefault:"), 200);
  }
}

// Malformed attributes: each shown as malformed with its reason in the
// extended listing, and never a failure in any listing.
struct Malformed {
  const char *what;
  Place place;
  std::string name;
  std::function<Bytes(Fixture &)> body;
  // The text after the length in the listing's malformed line. Null marks the case where the fault
  // belongs to an attribute of a record component and is shown there.
  const char *reason;
};

// Two ways of running out of bytes: CUT is for a single field that does not fit, COUNT for a count
// that asks for more entries than the bytes left can hold.
const char *const CUT = "cut off by the attribute's length";
const char *const COUNT = "a count past the attribute's length";

std::vector<Malformed> malformedCases() {
  return {
      {"a signature naming a class", CLASS, "Signature",
       [](Fixture &f) { return u2s({f.cls}); },
       "an index that names no Utf8 constant"},
      {"a signature cut short", FIELD, "Signature",
       [](Fixture &) { return Bytes{0}; }, CUT},
      {"bytes after the contents", CLASS, "Signature",
       [](Fixture &f) {
         // The signature itself is valid and ends after two bytes. The third byte makes the
         // attribute malformed, so contents must fill the length exactly.
         return concat({u2s({f.text}), Bytes{0}});
       },
       "bytes after its contents"},
      {"a marker with a body", METHOD, "Deprecated",
       [](Fixture &) { return Bytes{1}; }, "bytes after its contents"},
      {"an index past the pool", CLASS, "NestHost",
       [](Fixture &) { return u2s({999}); },
       "an index that names no Class constant"},
      {"a count past the length", CLASS, "NestMembers",
       [](Fixture &f) {
         // Five class indices need 10 bytes and 2 are left.
         return u2s({5, f.cls});
       },
       COUNT},
      {"packages that are classes", CLASS, "ModulePackages",
       [](Fixture &f) {
         return u2s({1, f.cls});
       },
       "an index that names no Package constant"},
      {"an outer class that is text", CLASS, "InnerClasses",
       [](Fixture &f) {
         // The inner class is valid, so the reason must come from the outer one. An index of 0
         // would be accepted there as no outer class, but a Utf8 is not.
         return u2s({1, f.cls, f.text, 0, 0});
       },
       "an index that names no Class constant"},
      {"a method that is a class", CLASS, "EnclosingMethod",
       [](Fixture &f) {
         return u2s({f.cls, f.cls});
       },
       "an index that names no NameAndType"},
      {"a reserved frame type", CODE, "StackMapTable",
       [](Fixture &) {
         return concat({u2s({1}), Bytes{128}});
       },
       "a reserved frame type"},
      {"a frame past the code", CODE, "StackMapTable",
       [](Fixture &) {
         // Two same frames with deltas 3 and 2: the first is at pc 3, the second at 3 + 2 + 1 = 6,
         // one past the return at 5.
         return concat({u2s({2}), Bytes{3, 2}});
       },
       "a frame past the code"},
      {"an unknown verification tag", CODE, "StackMapTable",
       [](Fixture &) {
         // Type 64 is a frame with delta 0 and one stack entry, the shortest way to reach a
         // verification tag. Tag 9 is one more than the highest known, 8.
         return concat({u2s({1}), Bytes{64, 9}});
       },
       "an unknown verification type tag"},
      {"an uninitialized offset past the code", CODE, "StackMapTable",
       [](Fixture &) {
         return concat({u2s({1}), Bytes{64, 8, 0, 99}});
       },
       "an uninitialized offset past the code"},
      {"a full frame's locals past the length", CODE, "StackMapTable",
       [](Fixture &) {
         // 900 locals are claimed with no bytes after the count, so it must be refused before any
         // local is read or room is made for it.
         return concat({u2s({1}), Bytes{255}, u2s({0, 900})});
       },
       COUNT},
      {"an unknown element tag", CLASS, "RuntimeVisibleAnnotations",
       [](Fixture &f) {
         return concat({u2s({1, f.text, 1, f.utf8Int}), Bytes{'x', 0, 1}});
       },
       "an unknown element value tag"},
      {"a string that is a number", CLASS, "RuntimeInvisibleAnnotations",
       [](Fixture &f) {
         return concat(
             {u2s({1, f.text, 1, f.utf8Int}), Bytes{'s'}, u2s({f.integer})});
       },
       "an index that names no Utf8 constant"},
      {"an int that is text", FIELD, "RuntimeVisibleAnnotations",
       [](Fixture &f) {
         return concat(
             {u2s({1, f.text, 1, f.utf8Int}), Bytes{'I'}, u2s({f.text})});
       },
       "an index that names no Integer constant"},
      {"pairs past the length", CLASS, "RuntimeVisibleAnnotations",
       [](Fixture &f) {
         return u2s({1, f.text, 1000});
       },
       COUNT},
      {"parameters past the length", METHOD,
       "RuntimeVisibleParameterAnnotations",
       [](Fixture &) {
         // The first of three parameters has an annotation count of 0, but there are no bytes left
         // for the counts of the other two.
         return concat({Bytes{3}, u2s({0})});
       },
       COUNT},
      {"an unknown type target", CODE, "RuntimeVisibleTypeAnnotations",
       [](Fixture &f) {
         return concat({u2s({1}), Bytes{0x99, 0}, u2s({f.text, 0})});
       },
       "an unknown type annotation target"},
      {"an unknown type path kind", FIELD, "RuntimeVisibleTypeAnnotations",
       [](Fixture &f) {
         // Target 0x13, a field's type, has no data of its own, so the path follows at once: one
         // step of kind 7, where the known kinds end at 3.
         return concat({u2s({1}), Bytes{0x13, 1, 7, 0}, u2s({f.text, 0})});
       },
       "an unknown type path kind"},
      {"parameters past the length", METHOD, "MethodParameters",
       [](Fixture &f) {
         return concat({Bytes{3}, u2s({f.utf8Int, 0})});
       },
       COUNT},
      {"local types past the length", CODE, "LocalVariableTypeTable",
       [](Fixture &) {
         // An entry takes 10 bytes. Two are claimed and there are bytes for one, whose name index
         // of 0 is invalid too: the count must be judged before the entries.
         return u2s({2, 0, 1, 0, 0, 0});
       },
       COUNT},
      {"a requires of a package", CLASS, "Module",
       [](Fixture &f) {
         // The requires names a Package constant where a Module is needed. The four zeros at the
         // end are the empty exports, opens, uses and provides.
         return u2s({f.module, 0, 0, 1, f.package, 0, 0, 0, 0, 0, 0});
       },
       "an index that names no Module constant"},
      {"a component attribute past the record", CLASS, "Record",
       [](Fixture &f) {
         return concat({u2s({1, f.utf8Int, f.text, 1, f.text}), cfw::be4(50),
                        Bytes{1, 2}});
       },
       "a component attribute past the attribute's length"},
      {"a component's own attribute malformed", CLASS, "Record",
       [](Fixture &f) {
         // The Signature has length 1 and needs 2, but the Record around it is complete. The fault
         // must stay with the component's attribute and leave the rest of the record listed.
         return concat({u2s({1, f.utf8Int, f.text, 1, f.w.utf8("Signature")}),
                        cfw::be4(1), Bytes{1}});
       },
       nullptr},
  };
}

TEST(Extended, MalformedAttributesAreShownAndTheClassLists) {
  // Every listing, with and without -x.
  const int listings[] = {
      OPT_LVT | OPT_LNT,   X,
      X | OPT_FIELDS_ONLY, OPT_LVT | OPT_LNT | FORMAT_JASMIN,
      X | FORMAT_JASMIN,   OPT_LVT | OPT_LNT | OPT_ATTRIBUTES,
      X | OPT_ATTRIBUTES,
  };
  for (const Malformed &c : malformedCases()) {
    SCOPED_TRACE(c.what);
    for (int opts : listings) {
      SCOPED_TRACE(opts);
      // Built anew for each listing, since a body may add constants and add() appends to the
      // fixture.
      Fixture f;
      Bytes body = c.body(f);
      f.add(c.place, c.name, body);
      auto [text, rc] = f.list(opts);
      EXPECT_EQ(rc, ERR_NONE);
      // The exact text is compared for the plain -x listing. For the others the status is what
      // counts: the attribute must not turn the listing into a failure.
      if (opts != X)
        continue;
      if (c.reason != nullptr) {
        std::string line = c.name + ": malformed, length " +
                           std::to_string(body.size()) + ": " + c.reason + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
      } else {
        // Malformed within a record component: shown there, indented.
        EXPECT_NE(text.find("    Signature: malformed, length 1: " +
                            std::string(CUT)),
                  std::string::npos)
            << text;
      }
      // The rest of the class as usual.
      EXPECT_NE(text.find("Method public void m()\n"), std::string::npos);
      // The last instruction must be there, also when the malformed attribute sits inside the Code
      // attribute itself.
      EXPECT_NE(text.find("    5 return\n"), std::string::npos);
    }
  }
}

// Every body cut short at every length: the attribute is malformed (a
// marker, a kind shown as bytes, or an empty list may still decode), the
// class lists, and nothing is read past the attribute.
TEST(Extended, EveryTruncationOfEveryKind) {
  struct Whole {
    Place place;
    const char *name;
    std::function<Bytes(Fixture &)> body;
  };
  // A body added here must need its last byte: the check below takes any shorter form as
  // malformed. A marker, a kind shown as bytes or a body with a valid shorter form does not belong
  // in this list.
  const std::vector<Whole> wholes = {
      {CLASS, "Signature", [](Fixture &f) { return u2s({f.text}); }},
      {CLASS, "NestHost", [](Fixture &f) { return u2s({f.cls}); }},
      {CLASS, "PermittedSubclasses",
       [](Fixture &f) {
         return u2s({2, f.cls, f.cls});
       }},
      {CLASS, "InnerClasses",
       [](Fixture &f) {
         return u2s({1, f.cls, f.cls, f.utf8Int, 9});
       }},
      {CLASS, "EnclosingMethod",
       [](Fixture &f) {
         return u2s({f.cls, f.nat});
       }},
      {CLASS, "ModuleMainClass", [](Fixture &f) { return u2s({f.cls}); }},
      {CLASS, "Module",
       [](Fixture &f) {
         // One entry in each section, so the cuts fall into all of them: one requires, one exports
         // to a module, one opens to none, one uses and one provides with one implementation. That
         // is 22 fields, or 44 bytes.
         return u2s({f.module, 0,         f.text,    1,    f.module, 0,
                     0,        1,         f.package, 0,    1,        f.module,
                     1,        f.package, 0,         0,    1,        f.cls,
                     1,        f.cls,     1,         f.cls});
       }},
      {CLASS, "Record",
       [](Fixture &f) {
         // Wherever this body is cut, the record itself is malformed: once the component
         // attribute's header is read, its length of 2 reaches past the shortened record.
         uint16_t signature = f.w.utf8("Signature");
         return concat({u2s({1, f.utf8Int, f.text, 1, signature}), cfw::be4(2),
                        u2s({f.text})});
       }},
      {CLASS, "ModuleHashes",
       [](Fixture &f) {
         return concat({u2s({f.utf8Int, 1, f.module, 2}), Bytes{1, 2}});
       }},
      {CLASS, "ModuleTarget", [](Fixture &f) { return u2s({f.utf8Int}); }},
      {CLASS, "ModuleResolution", [](Fixture &) { return u2s({8}); }},
      {CODE, "StackMapTable",
       [](Fixture &f) {
         // An append at pc 1 with a class local, then a full frame at pc 2 with one local and an
         // uninitialized stack entry. The cuts fall inside both frame forms and inside
         // verification types of one and three bytes.
         return concat({u2s({2}), Bytes{252}, u2s({1}), Bytes{7}, u2s({f.cls}),
                        Bytes{255}, u2s({0, 1}), Bytes{1}, u2s({1}),
                        Bytes{8, 0, 0}});
       }},
      {CODE, "LocalVariableTypeTable",
       [](Fixture &f) {
         return u2s({1, 0, 6, f.utf8Int, f.text, 0});
       }},
      {CODE, "RuntimeVisibleTypeAnnotations",
       [](Fixture &f) {
         // A local variable target with a table of one range covering the whole code, then a path
         // of one step, so the cuts pass through the target, path and annotation in turn.
         return concat({u2s({1}), Bytes{0x40}, u2s({1, 0, 6, 0}),
                        Bytes{1, 3, 0}, u2s({f.text, 0})});
       }},
      {METHOD, "RuntimeInvisibleParameterAnnotations",
       [](Fixture &f) {
         uint16_t value = f.w.longValue(5);
         return concat({Bytes{1}, u2s({1, f.text, 1, f.utf8Int}), Bytes{'J'},
                        u2s({value})});
       }},
      {METHOD, "MethodParameters",
       [](Fixture &f) {
         return concat({Bytes{1}, u2s({f.utf8Int, 16})});
       }},
      {METHOD, "AnnotationDefault",
       [](Fixture &f) {
         return concat(
             {Bytes{'['}, u2s({1}), Bytes{'e'}, u2s({f.text, f.utf8Int})});
       }},
  };
  for (const Whole &whole : wholes) {
    SCOPED_TRACE(whole.name);
    // Used just to learn the body's length, because a body can be built only with a fixture at
    // hand.
    Fixture sizing;
    size_t size = whole.body(sizing).size();
    // The last round uses the full length, which proves that the uncut body is well formed and
    // that the cuts are what make the others fail.
    for (size_t cut = 0; cut <= size; cut++) {
      SCOPED_TRACE(cut);
      // A fresh fixture builds the same pool, so the indices hold.
      Fixture f;
      Bytes full = whole.body(f);
      // The attribute is written with the shortened body, so its declared length shrinks too. The
      // class file around it stays well formed and the contents alone end early.
      Bytes body(full.begin(), full.begin() + cut);
      f.add(whole.place, whole.name, body);
      auto [text, rc] = f.list(X);
      ASSERT_EQ(rc, ERR_NONE);
      bool malformed = text.find(std::string(whole.name) + ": malformed") !=
                       std::string::npos;
      EXPECT_EQ(malformed, cut < size) << text;
      EXPECT_NE(text.find("    5 return\n"), std::string::npos);
    }
  }
}

// The renderers write whole lines, each started with the caller's prefix.
TEST(Extended, RenderersStartEveryLineWithThePrefix) {
  // Three kinds of output with a prefix to carry: a table row with missing names, a dump of 40
  // bytes that takes three rows (16 + 16 + 8), and a malformed attribute.
  Fixture f;
  f.add(CLASS, "InnerClasses", u2s({1, f.cls, 0, 0, 0x0008}));
  f.add(CLASS, "Vendor", Bytes(40, 'z'));
  f.add(CLASS, "NestMembers", u2s({1}));
  vt::OptionsGuard guard(X);
  // Called to move the added attributes into f.w for the parse below. Its text is dropped.
  f.list(X);
  vt::Parsed p(f.w);
  ASSERT_NE(p.cf, nullptr);
  std::string text = vt::captureStdout([&] {
    showConstantPool(vt::lc(), p.cf, "; ");
    showExtendedAttributes(vt::lc(), p.cf, p.cf->attributes,
                           p.cf->attributes_count, PLACE_CLASS, "; ");
  });
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  size_t lines = 0;
  // Moves from one line start to the next. The text ends in a newline, as checked above, so after
  // the last line the position equals the size and the loop ends.
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    EXPECT_EQ(text.compare(at, 2, "; "), 0) << text.substr(at, 40);
    lines++;
  }
  // A lower bound, so the prefix check cannot pass on next to no output.
  EXPECT_GT(lines, 10u);
  EXPECT_NE(text.find("; NestMembers: malformed"), std::string::npos);
}

// Below the class line: the flags by their names, this and super class
// with their indices and names as stored, the counts; below each member
// its descriptor and flags (0x0040 and 0x0080 name a field's and a
// method's flags apart), and a method's args_size.
TEST(Extended, ClassAndMemberLinesShowTheFlagsAndTypesAsStored) {
  cfw::ClassWriter w;
  // 0x4000 + 0x1000 + 0x0200 + 0x0020 + 0x0010 + 0x0001, which the flags line must name from the
  // lowest bit up.
  w.access = 0x5231; // with ACC_SYNTHETIC and ACC_ENUM
  w.thisClass = w.cls("java/lang/Object");
  w.superClass = 0;
  w.fields = {{0x40C0, w.utf8("v"), w.utf8("Ljava/awt/List;"), {}}};
  Bytes ret = w.code(1, 3, {0xB1});
  // 0x0040 is ACC_BRIDGE here and ACC_VOLATILE on the field, 0x0080 likewise ACC_VARARGS and
  // ACC_TRANSIENT. The declaration lines still say volatile and transient for methods. 0x0200 has
  // no name on a method and is shown as a number.
  w.methods = {{0x1041, w.utf8("b"), w.utf8("(JLjava/util/List;[D)V"), {ret}},
               {0x0289, w.utf8("s"), w.utf8("([Ljava/lang/String;)V"), {ret}}};
  vt::OptionsGuard guard(X);
  vt::Parsed p(w);
  ASSERT_NE(p.cf, nullptr);
  std::string text = vt::captureStdout([&] { showClassFile(vt::lc(), p.cf); });
  for (const std::string &want : std::vector<std::string>{
           "\npublic final interface Object\n"
           "  flags: 0x5231 ACC_PUBLIC ACC_FINAL ACC_SUPER ACC_INTERFACE "
           "ACC_SYNTHETIC ACC_ENUM\n  this_class: #" +
               n(w.thisClass) +
               " java/lang/Object\n  super_class: none\n"
               "  interfaces: 0, fields: 1, methods: 2, attributes: 0\n"
               ">> ACC_SUPER bit set <<\n{\n",
           "    volatile transient List v;\n"
           "        descriptor: Ljava/awt/List;\n"
           "        flags: 0x40C0 ACC_VOLATILE ACC_TRANSIENT ACC_ENUM\n",
           "Method public volatile void b(long,List,double[])\n"
           "  descriptor: (JLjava/util/List;[D)V\n"
           "  flags: 0x1041 ACC_PUBLIC ACC_BRIDGE ACC_SYNTHETIC\n"
           "  args_size: 4\n",
           "Method public static transient void s(String[])\n"
           "  descriptor: ([Ljava/lang/String;)V\n"
           "  flags: 0x0289 ACC_PUBLIC ACC_STATIC ACC_VARARGS 0x0200\n"
           "  args_size: 1\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // Without -x the classic line is kept, super class 0 included.
  vt::OptionsGuard classic(OPT_LVT | OPT_LNT);
  // Parsed again under the classic options, as p was decoded for -x. With super class 0 the
  // classic line says "extends java.lang.Object", where -x says "super_class: none".
  vt::Parsed q(w);
  ASSERT_NE(q.cf, nullptr);
  std::string plain = vt::captureStdout([&] { showClassFile(vt::lc(), q.cf); });
  EXPECT_NE(plain.find("\npublic final interface Object extends "
                       "java.lang.Object\n>> ACC_SUPER bit set <<\n{\n"),
            std::string::npos)
      << plain;
  EXPECT_EQ(plain.find("descriptor:"), std::string::npos);
}

// A module declaration is headed as the module it declares, with its
// version when it has one; without a Module that decodes it is a class.
TEST(Extended, ModuleInfoIsHeadedAsItsModule) {
  struct Case {
    bool version;
    bool module_attribute;
    std::string heading;
  };
  // In the last case the version text is in the pool but no Module attribute refers to it, so the
  // heading must come from the attribute and not from the access flag or the pool.
  const std::vector<Case> cases = {
      {true, true, "\nmodule org.demo@1.2\n  flags: 0x8000 ACC_MODULE\n"},
      {false, true, "\nmodule org.demo\n  flags: 0x8000 ACC_MODULE\n"},
      {true, false, "\nclass module-info\n  flags: 0x8000 ACC_MODULE\n"},
  };
  for (const Case &c : cases) {
    cfw::ClassWriter w;
    w.access = 0x8000;
    w.thisClass = w.cls("module-info");
    w.superClass = 0;
    uint16_t module = w.modulePackage(cfw::TAG_MODULE, "org.demo");
    // Index 0 in the version field means that there is none, and the heading then has no '@'.
    uint16_t version = c.version ? w.utf8("1.2") : 0;
    if (c.module_attribute)
      w.attributes.push_back(cfw::ClassWriter::attribute(
          w.utf8("Module"), u2s({module, 0, version, 0, 0, 0, 0, 0})));
    vt::OptionsGuard guard(X);
    vt::Parsed p(w);
    ASSERT_NE(p.cf, nullptr);
    std::string text =
        vt::captureStdout([&] { showClassFile(vt::lc(), p.cf); });
    // The this_class line keeps the stored name module-info in all three cases. Joining it to the
    // heading also checks that nothing is printed between them.
    EXPECT_NE(text.find(c.heading + "  this_class: #" + n(w.thisClass) +
                        " module-info\n  super_class: none\n"),
              std::string::npos)
        << text;
  }
}

// A line-number or local-variable table outside a Code attribute (in a
// method's or a field's own list) is none the classic listing shows: -x
// shows it where it stands, as any attribute of that list.
TEST(Extended, CodeTablesOutsideCodeAreShownWhereTheyStand) {
  // The three tables have different numbers, so a table shown in the wrong place would not match
  // its expected text.
  Fixture f;
  f.add(METHOD, "LineNumberTable", u2s({1, 0, 7}));
  f.add(FIELD, "LocalVariableTable", u2s({1, 0, 6, f.utf8Int, f.utf8Int, 2}));
  f.add(CODE, "LineNumberTable", u2s({1, 5, 9}));
  auto [text, rc] = f.list(X);
  EXPECT_EQ(rc, ERR_NONE);
  // The headings differ: the table inside Code has the classic "Line number table:", while those
  // outside are headed by their attribute names. The method's own table must come before the
  // max_stack line, and the field's is indented below its flags.
  for (const char *want :
       {"        flags: 0x0002 ACC_PRIVATE\n        LocalVariableTable:\n"
        "          start length   slot\n"
        "             0      6      2  n n\n",
        "  args_size: 1\nLineNumberTable:\n    pc   line\n     0      7\n"
        ">> max_stack=1",
        "    5 return\nLine number table:\n    pc   line\n     5      9\n}"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

} // namespace
