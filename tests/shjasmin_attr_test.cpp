// The extended Jasmin listing (-x -o jasmin): the attribute directives of
// the assembler, the comments where it would lose data, and no change at
// all to a listing without -x.
#include "classfile_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cfw::Bytes;
using cfw::ClassWriter;

void put2(Bytes &b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

Bytes u2s(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values)
    put2(b, v);
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

ClassWriter classA() {
  ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  return w;
}

// The whole Jasmin listing of the class, with or without -x.
std::string listing(const ClassWriter &w, bool extended) {
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT | FORMAT_JASMIN |
                         (extended ? OPT_EXTENDED : 0));
  vt::Parsed p(w);
  if (p.cf == nullptr)
    return "<unreadable>";
  return vt::captureStdout([&] { showClassFile_jasmin(vt::lc(), p.cf); });
}

// A class whose every carried kind stands at every place it may, with the
// data the assembler would lose where it can: returns it in w.
void richClass(ClassWriter &w) {
  w.access = 0x2601; // public interface abstract annotation
  uint16_t inner = w.cls("A$1");
  uint16_t named = w.cls("A$B");
  uint16_t simple = w.utf8("B");
  w.attributes.push_back(
      w.attribute(w.name("InnerClasses"),
                  cat({u2s({2}), u2s({inner, 0, 0, 0x1008}),
                       u2s({named, w.thisClass, simple, 0x4019})})));
  w.attributes.push_back(
      w.attribute(w.name("EnclosingMethod"), u2s({w.cls("Outer"), 0})));
  w.attributes.push_back(w.attribute(w.name("Deprecated"), {}));
  w.attributes.push_back(
      w.attribute(w.name("Signature"), u2s({w.utf8("<T:Ljava/lang/Object;>"
                                                   "Ljava/lang/Object;")})));
  // @Tag(s = "caf\u00e9 \"q\"") on the class.
  uint16_t tag = w.utf8("LTag;");
  uint16_t s = w.utf8("s");
  uint16_t text = w.utf8("caf\xC3\xA9 \"q\"");
  w.attributes.push_back(
      w.attribute(w.name("RuntimeVisibleAnnotations"),
                  cat({u2s({1, tag, 1, s}), Bytes{'s'}, u2s({text})})));

  // A constant field with an annotation, and a synthetic enum field.
  uint16_t five = w.integer(5);
  w.fields.push_back(
      {0x0018,
       w.utf8("K"),
       w.utf8("I"),
       {w.attribute(w.name("ConstantValue"), u2s({five})),
        w.attribute(w.name("RuntimeInvisibleAnnotations"), u2s({1, tag, 0}))}});
  w.fields.push_back({0x5019,
                      w.utf8("E"),
                      w.utf8("LA;"),
                      {w.attribute(w.name("Synthetic"), {})}});

  // v(): @Tag(a = {1, @Tag}) with the default {"x"}, and a MethodParameters
  // the assembler cannot write.
  uint16_t a = w.utf8("a");
  uint16_t one = w.integer(1);
  uint16_t x = w.utf8("x");
  Bytes nested = cat({u2s({1, tag, 1, a}), Bytes{'['}, u2s({2}), Bytes{'I'},
                      u2s({one}), Bytes{'@'}, u2s({tag, 0})});
  w.methods.push_back(
      {0x0401,
       w.utf8("v"),
       w.utf8("(I)[Ljava/lang/String;"),
       {w.attribute(w.name("RuntimeVisibleAnnotations"), nested),
        w.attribute(w.name("RuntimeVisibleParameterAnnotations"),
                    cat({Bytes{1}, u2s({1, tag, 0})})),
        w.attribute(w.name("AnnotationDefault"),
                    cat({Bytes{'['}, u2s({1}), Bytes{'s'}, u2s({x})})),
        w.attribute(w.name("MethodParameters"),
                    cat({Bytes{1}, u2s({x, 0x0010})}))}});
}

TEST(JasminExtended, DirectivesWhereTheAssemblerTakesThem) {
  ClassWriter w = classA();
  richClass(w);
  std::string out = listing(w, true);
  const char *const expected[] = {
      // The words the classic listing leaves out.
      ".interface public abstract annotation A\n",
      // Header order: inner classes, enclosing method, deprecated,
      // signature, annotations, and the block that raises the version.
      "; the assembler has no word for the flags 0x1000 of \"A$1\" (0x1000 "
      "synthetic, 0x8000 mandated): they are lost\n"
      ".inner_class_attr\n"
      "    .inner_class_spec_attr \"A$1\" \"null\" \"null\" static "
      ".end .inner_class_spec_attr\n"
      "    .inner_class_spec_attr \"A$B\" \"A\" \"B\" public static final "
      "enum .end .inner_class_spec_attr\n"
      ".end .inner_class_attr\n"
      "; The assembler cannot write an EnclosingMethod outside a method:\n"
      "; <clinit> stands for none, which reflection reads as no method\n"
      ".enclosing_method_attr \"Outer\" \"<clinit>\" \"()V\"\n"
      ".deprecated\n"
      ".signature_attr \"<T:Ljava/lang/Object;>Ljava/lang/Object;\"\n"
      ".runtime_visible_annotation\n"
      "    .annotation \"LTag;\"\n"
      "        .elem .str_kind \"s\" \"caf\\u00E9 \\\"q\\\"\"\n"
      "    .end .annotation\n"
      ".end .annotation_attr\n"
      "; Empty: then the class is 49.0 (for Signature, EnclosingMethod)\n"
      ".runtime_invisible_annotation\n"
      ".end .annotation_attr\n",
      // A constant field keeps its annotations only in the listing.
      ".field static final K I = 5\n"
      "; The assembler drops the annotations of a field with a constant "
      "value: those below are lost\n"
      ".runtime_invisible_annotation\n"
      "    .annotation \"LTag;\"\n"
      "    .end .annotation\n"
      ".end .annotation_attr\n",
      // .synthetic ends the field line; ACC_SYNTHETIC has no word.
      ".field public static final enum E LA; .synthetic\n"
      "; ACC_SYNTHETIC (0x1000) is set: the assembler has no word for it, "
      ".synthetic writes only the attribute\n",
      // Method statements: nested values, array elements named "default".
      ".method public abstract v(I)[Ljava/lang/String;\n"
      "    .runtime_visible_annotation\n"
      "        .annotation \"LTag;\"\n"
      "            .elem .arr_kind \"a\"\n"
      "                .elem .int_kind \"default\" 1\n"
      "                .elem .ann_kind \"default\"\n"
      "                    .annotation \"LTag;\"\n"
      "                    .end .annotation\n"
      "                .end .annot_elem\n"
      "            .end .arr_elem\n"
      "        .end .annotation\n"
      "    .end .annotation_attr\n"
      "    .param .runtime_visible_annotation\n"
      "        .runtime_visible_annotation\n"
      "            .annotation \"LTag;\"\n"
      "            .end .annotation\n"
      "        .end .annotation_attr\n"
      "    .end .param\n"
      "    .annotation_default .elem .arr_kind \"default\"\n"
      "        .elem .str_kind \"default\" \"x\"\n"
      "    .end .arr_elem\n"
      "    .end .annotation_default\n",
  };
  for (const char *e : expected)
    EXPECT_NE(out.find(e), std::string::npos) << e << "\nin:\n" << out;
  EXPECT_EQ(out.find("MethodParameters"), out.rfind("MethodParameters"));
}

// An empty annotation attribute is an empty block at class and field
// level (where the assembler takes one; with a Signature it is what makes
// the class 49.0, so that the Signature counts), and a note in a method,
// where it is a syntax error. A method's markers stand in a fixed order.
TEST(JasminExtended, EmptyBlocksAndMarkersInTheirPlaces) {
  ClassWriter w = classA();
  w.attributes.push_back(
      w.attribute(w.name("Signature"), u2s({w.utf8("Ljava/lang/Object;")})));
  w.attributes.push_back(
      w.attribute(w.name("RuntimeInvisibleAnnotations"), u2s({0})));
  w.fields.push_back(
      {0x0002,
       w.utf8("f"),
       w.utf8("I"),
       {w.attribute(w.name("RuntimeVisibleAnnotations"), u2s({0}))}});
  w.methods.push_back(
      {0x0401,
       w.utf8("m"),
       w.utf8("()V"),
       {w.attribute(w.name("Synthetic"), {}),
        w.attribute(w.name("Deprecated"), {}),
        w.attribute(w.name("RuntimeVisibleAnnotations"), u2s({0}))}});
  std::string out = listing(w, true);
  for (const char *e :
       {".signature_attr \"Ljava/lang/Object;\"\n"
        ".runtime_invisible_annotation\n.end .annotation_attr\n",
        ".field private f I\n.runtime_visible_annotation\n"
        ".end .annotation_attr\n",
        ".method public abstract m()V\n    .deprecated\n    .synthetic\n"
        "    ; RuntimeVisibleAnnotations: 0 annotations\n"
        "    ; (an empty annotation block is no statement of a method: "
        "not carried)\n"})
    EXPECT_NE(out.find(e), std::string::npos) << e << "\nin:\n" << out;
  EXPECT_EQ(out.find("; RuntimeInvisibleAnnotations"), std::string::npos)
      << out;
}

TEST(JasminExtended, ClassicListingUnchanged) {
  // The same class with and without the attributes: without -x the
  // listings are the same, byte for byte (the Jasmin listing shows no pool
  // index).
  ClassWriter plain = classA();
  plain.access = 0x2601;
  plain.fields.push_back({0x0018,
                          plain.utf8("K"),
                          plain.utf8("I"),
                          {plain.attribute(plain.name("ConstantValue"),
                                           u2s({plain.integer(5)}))}});
  plain.fields.push_back({0x5019, plain.utf8("E"), plain.utf8("LA;"), {}});
  plain.methods.push_back(
      {0x0401, plain.utf8("v"), plain.utf8("(I)[Ljava/lang/String;"), {}});
  ClassWriter rich = classA();
  richClass(rich);
  EXPECT_EQ(listing(rich, false), listing(plain, false));
  EXPECT_NE(listing(rich, true), listing(rich, false));
}

TEST(JasminExtended, MalformedOrRepeatedIsNoDirective) {
  ClassWriter w = classA();
  uint16_t sig = w.utf8("TT;");
  // A Signature cut short, then a whole one; a second Deprecated.
  w.attributes.push_back(w.attribute(w.name("Signature"), Bytes{0x00}));
  w.attributes.push_back(w.attribute(w.name("Signature"), u2s({sig})));
  w.attributes.push_back(w.attribute(w.name("Deprecated"), {}));
  w.attributes.push_back(w.attribute(w.name("Deprecated"), {}));
  // A Signature naming no Utf8.
  w.methods.push_back({0x0401,
                       w.utf8("m"),
                       w.utf8("()V"),
                       {w.attribute(w.name("Signature"), u2s({0x7FFF}))}});
  std::string out = listing(w, true);
  // The first of a kind is the one carried: malformed, it is not written,
  // nor is the later one (the assembler would keep only one anyway).
  EXPECT_EQ(out.find(".signature_attr"), std::string::npos) << out;
  EXPECT_EQ(out.find(".deprecated"), out.rfind(".deprecated")) << out;
  EXPECT_EQ(out.find(".runtime_invisible_annotation"), std::string::npos)
      << out;
}

TEST(JasminExtended, ListingInProportionToTheInput) {
  // An array nested 5000 deep: its lines are indented only so far, so the
  // listing grows with the depth, not with its square.
  ClassWriter w = classA();
  constexpr int depth = 5000;
  uint16_t tag = w.utf8("LTag;");
  uint16_t a = w.utf8("a");
  uint16_t one = w.integer(1);
  Bytes body = u2s({1, tag, 1, a});
  for (int i = 0; i < depth; i++) {
    body.push_back('[');
    put2(body, 1);
  }
  body.push_back('I');
  put2(body, one);
  w.attributes.push_back(
      w.attribute(w.name("RuntimeVisibleAnnotations"), body));
  // And a list of 20000 attributes of one kind: one directive, then one
  // comment block per repeat.
  for (int i = 0; i < 20000; i++)
    w.attributes.push_back(w.attribute(w.name("Deprecated"), {}));
  std::string out = listing(w, true);
  EXPECT_NE(out.find(".elem .int_kind \"default\" 1\n"), std::string::npos);
  EXPECT_EQ(out.find(".deprecated\n"), out.rfind(".deprecated\n"));
  EXPECT_LT(out.size(), size_t(200) * (depth + 20000)) << out.size();
}

} // namespace
