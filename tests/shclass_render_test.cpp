// Modifier words, descriptor types, the text escapes and display form.
//
// Texts live in heap blocks of their exact size, so that a scan running past
// a text's NUL shows up in the sanitizer build.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "vorpex.h"

namespace {

// A NUL-terminated copy of text in a block of exactly its size.
class ExactText {
public:
  // Allocates one byte more than the text for the terminator; the body fills the block. An empty
  // text still gets a one-byte block holding just the NUL, so get() can be scanned without a
  // special case.
  explicit ExactText(const std::string &text)
      : data_(new char[text.size() + 1]) {
    std::memcpy(data_.get(), text.data(), text.size());
    data_[text.size()] = '\0';
  }
  // The block belongs to this object, so the pointer is good only while the ExactText lives. The
  // tests keep it in a local that outlasts the capture.
  const char *get() const { return data_.get(); }

private:
  std::unique_ptr<char[]> data_;
};

// A model whose pool holds one Utf8 entry per text (index 1, 2, ...),
// followed by one Integer entry; slot 0 is empty.
class TextPool {
public:
  // Text i goes to pool index i + 1. With two texts entries_ has four slots: 0 empty, 1 and 2
  // Utf8, 3 the Integer. The model reaches into both vectors through raw pointers, so the TextPool
  // has to outlive any use of cf().
  explicit TextPool(const std::vector<std::string> &texts) {
    for (const std::string &t : texts)
      storage_.emplace_back(new uint8_t[t.size() + 1]);
    entries_.resize(texts.size() + 2);
    for (size_t i = 0; i < texts.size(); i++) {
      std::memcpy(storage_[i].get(), texts[i].data(), texts[i].size());
      storage_[i][texts[i].size()] = 0;
      entries_[i + 1].tag = CONSTANT_Utf8;
      // The length leaves out the NUL stored above. It is 16 bits wide, so a text must stay under
      // 65536 bytes or the cast would cut its length short.
      entries_[i + 1].length = static_cast<uint16_t>(texts[i].size());
      entries_[i + 1].bytes = storage_[i].get();
    }
    entries_.back().tag = CONSTANT_Integer;
    entries_.back().int_value = 7;
    // The count takes in slot 0, so valid indexes run from 1 to count - 1 and the count itself is
    // the first index outside the pool.
    cf_.constant_pool_count = static_cast<uint16_t>(entries_.size());
    // Taken after the resize, since growing the vector could move the entries and leave this
    // pointer dangling.
    cf_.constant_pool = entries_.data();
  }
  ClassFile *cf() { return &cf_; }
  // The last entry is inside the pool but is not a Utf8, which lets a test tell a check of the
  // entry's kind from a check of the range.
  uint16_t integerIndex() const {
    return static_cast<uint16_t>(entries_.size() - 1);
  }

private:
  std::vector<std::unique_ptr<uint8_t[]>> storage_;
  std::vector<ConstantPoolEntry> entries_;
  ClassFile cf_{};
};

// Renders a field's type or a method's return type by making the descriptor entry 1 of a one-text
// pool and collecting what reaches stdout. The pool is a local that is still alive while the
// capture runs.
std::string noArgs(const std::string &descriptor) {
  TextPool pool({descriptor});
  return vt::captureStdout(
      [&] { showDescriptorNoArgs(vt::lc(), pool.cf(), 1); });
}

// Same route as noArgs, but for the parameter list. The parentheses are not part of the result:
// "(I)V" gives "int".
std::string args(const std::string &descriptor) {
  TextPool pool({descriptor});
  return vt::captureStdout([&] { showDescriptorArgs(vt::lc(), pool.cf(), 1); });
}

// Goes straight to the text writer without a pool. A sourceForm of 0 keeps slashes and packages, a
// non-zero one asks for the display form, and escapes apply in both.
std::string utf8(const std::string &text, uint16_t sourceForm) {
  ExactText t(text);
  return vt::captureStdout([&] { showUtf8(vt::lc(), t.get(), sourceForm); });
}

// A string made from a plain literal ends at the first NUL, so the tables feed U+0000 as the two
// bytes C0 80 instead of a zero byte.
struct TextCase {
  std::string input;
  std::string expected;
};

// --- Modifiers ------------------------------------------------------------

TEST(ShclassRender, AccessFlagsWriteTheTenWordsInOrder) {
  // The words carry a trailing space, so a name can follow directly. Bits without a word are
  // skipped, not refused: 0x1319 is 0x1000 + 0x0200 + 0x0100 + 0x0010 + 0x0008 + 0x0001, and the
  // first two of these write nothing.
  const std::vector<std::pair<uint16_t, std::string>> cases = {
      {0x0000, ""},
      {0x0001, "public "},
      {0x0002, "private "},
      {0x0004, "protected "},
      {0x0008, "static "},
      {0x0010, "final "},
      {0x0020, "synchronized "},
      {0x0040, "volatile "},
      {0x0080, "transient "},
      {0x0100, "native "},
      {0x0400, "abstract "},
      // interface, and every bit above abstract, write nothing
      {0x0200, ""},
      {0x0800, ""},
      {0x1000, ""},
      {0x2000, ""},
      {0x4000, ""},
      {0x8000, ""},
      {0xFA00, ""},
      {0x0009, "public static "},
      {0x0421, "public synchronized abstract "},
      {0x1319, "public static final native "},
      {0xFFFF, "public private protected static final synchronized volatile "
               "transient native abstract "},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(vt::captureStdout([&] { showAccessFlags(vt::lc(), c.first); }),
              c.second)
        << "flags 0x" << std::hex << c.first;
  }
}

// --- Descriptors ----------------------------------------------------------

TEST(ShclassRender, DescriptorNoArgsWritesTheType) {
  // Brackets are counted first and written after the element type, so "[[Ljava/util/Vector;"
  // becomes "Vector" and then "[]" twice. When no known type is found, the whole stored text comes
  // out, leading brackets or parenthesis included; it still gets escapes, but its slashes stay.
  const std::vector<TextCase> cases = {
      {"(Ljava/lang/String;I[[J)V", "void"},
      {"[[Ljava/util/Vector;", "Vector[][]"},
      {"Ljava/awt/image/ColorModel;", "image.ColorModel"},
      {"Ljava/text/Format;", "Format"},
      {"Lmy/pkg/Thing;", "my.pkg.Thing"},
      {"B", "byte"},
      {"C", "char"},
      {"D", "double"},
      {"F", "float"},
      {"I", "int"},
      {"J", "long"},
      {"S", "short"},
      {"Z", "boolean"},
      {"[I", "int[]"},
      {"[[[Z", "boolean[][][]"},
      {"V", "void"},
      {"[V", "void"}, // no brackets on void
      {"[[V", "void"},
      {"(I)J", "long"}, // a method's return type only
      {"()[Ljava/lang/String;", "String[]"},
      {"(Ljava/lang/Object;)Ljava/lang/reflect/Method;", "reflect.Method"},
      {"Ljava/awt/event/ActionEvent;", "event.ActionEvent"},
      {"Ljavax/swing/JFrame;", "javax.swing.JFrame"},
      {"Lp/It's;", "p.It\\'s"},
      // anything else writes the stored text, unchanged and unconverted
      {"", ""},
      {"(I)", "(I)"},
      {"Q", "Q"},
      {"[Q", "[Q"},
      {"(", "("},
      {"(I", "(I"},
      {"[", "["},
      {"a/b\tc", "a/b\\tc"},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(noArgs(c.input), c.expected) << "descriptor " << c.input;
}

TEST(ShclassRender, DescriptorArgsWritesTheParameterList) {
  const std::vector<TextCase> cases = {
      {"(Ljava/lang/String;I[[J)V", "String,int,long[][]"},
      {"()V", ""},
      {"(I)V", "int"},
      {"(BCDFIJSZ)V", "byte,char,double,float,int,long,short,boolean"},
      {"([Ljava/lang/String;)V", "String[]"},
      {"(Ljava/lang/reflect/Method;[Ljava/awt/event/ActionEvent;J)Z",
       "reflect.Method,event.ActionEvent[],long"},
      {"(Lmy/pkg/Thing;Lmy/pkg/Other;)V", "my.pkg.Thing,my.pkg.Other"},
      {"([[I[J)V", "int[][],long[]"},
      // an unknown letter writes nothing, but the separator still comes
      {"(XI)V", ",int"},
      {"(IX)V", "int,"},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(args(c.input), c.expected) << "descriptor " << c.input;
}

// Descriptor scans stop at the text's NUL whatever is missing.
TEST(ShclassRender, UnfinishedDescriptorsStopAtTheEndOfTheText) {
  const std::vector<TextCase> noArgsCases = {
      {"Lfoo", "foo"},
      {"[Ljava/lang/String", "String[]"},
      {"L", ""},
      {"Ljava/lang/;", ""}, // the prefix is the whole name
      {"Ljava/lan;", "java.lan"},
      {"()", "()"},
  };
  for (const TextCase &c : noArgsCases)
    EXPECT_EQ(noArgs(c.input), c.expected) << "descriptor " << c.input;

  const std::vector<TextCase> argsCases = {
      {"", ""},         {"(", ""},
      {"(I", "int"},    {"(IJ", "int,long"},
      {"(Lfoo", "foo"}, {"(Ljava/lang/String;L", "String,"},
      {"([", "[]"},     {"(L\xC3", "\\xC3"},
  };
  for (const TextCase &c : argsCases)
    EXPECT_EQ(args(c.input), c.expected) << "descriptor " << c.input;
}

TEST(ShclassRender, DescriptorOfABadIndexWritesNothing) {
  TextPool pool({"I", "(I)V"});
  ClassFile *cf = pool.cf();
  // The pool has four entries, so these are index 0, the Integer at 3, the first index outside at
  // 4, and the largest 16-bit value. Unlike a malformed text, a bad index has no stored text to
  // fall back on.
  const std::vector<uint16_t> bad = {0, pool.integerIndex(),
                                     cf->constant_pool_count, 0xFFFF};
  for (uint16_t index : bad) {
    EXPECT_EQ(
        vt::captureStdout([&] { showDescriptorNoArgs(vt::lc(), cf, index); }),
        "")
        << "index " << index;
    EXPECT_EQ(
        vt::captureStdout([&] { showDescriptorArgs(vt::lc(), cf, index); }), "")
        << "index " << index;
  }
  // A null model must be caught before the pool is looked at; otherwise this call would read
  // through the null pointer.
  EXPECT_EQ(
      vt::captureStdout([] { showDescriptorNoArgs(vt::lc(), nullptr, 1); }),
      "");
}

TEST(ShclassRender, FieldTypeReturnsItsLastCharacter) {
  struct Case {
    std::string text;
    std::string written;
    size_t last; // offset of the returned position
  };
  // The returned position is the last character used, so a caller moves on by adding one. In
  // "Ljava/lang/String;I" the name fills offsets 1 to 16 and the semicolon is at 17. For an
  // unterminated name it is the NUL itself, and adding one there would leave the text.
  const std::vector<Case> cases = {
      {"I)V", "int", 0},
      {"Z", "boolean", 0},
      {"Ljava/lang/String;I", "String", 17},
      {"La/b;", "a.b", 4},
      {"X", "", 0},
      {"[I", "", 0},      // brackets are the caller's
      {"Lfoo", "foo", 4}, // unterminated: the NUL
      {"L", "", 1},
  };
  for (const Case &c : cases) {
    ExactText t(c.text);
    const char *last = nullptr;
    // One call yields both results: the capture returns the written text while the lambda stores
    // the returned position in last.
    EXPECT_EQ(
        vt::captureStdout([&] { last = showFieldType(vt::lc(), t.get()); }),
        c.written)
        << "type " << c.text;
    EXPECT_EQ(last - t.get(), static_cast<ptrdiff_t>(c.last))
        << "type " << c.text;
  }
}

// --- Text: escapes and the display form -----------------------------------

TEST(ShclassRender, Utf8EscapesInBothModes) {
  // Five control characters have a letter escape; the others use exactly three octal digits. 0x1B
  // is 27, or 3 * 8 + 3, so it becomes 033 with a leading zero. The fixed width keeps a digit that
  // follows in the text from being read as part of the escape.
  const std::vector<TextCase> cases = {
      {"\t\n\r\f\b", "\\t\\n\\r\\f\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"it's", "it\\'s"},
      {"a\\b", "a\\\\b"},
      {"\x01\x1B\x7F", "\\001\\033\\177"}, // other control bytes: octal
      {"\x0B\x07\x1F", "\\013\\007\\037"},
      {"", ""},
      {"<init>", "<init>"},
      {"abc XYZ 019 ~!@#$%^&*()_+-=[]{}|;:,<>?",
       "abc XYZ 019 ~!@#$%^&*()_+-=[]{}|;:,<>?"},
  };
  // None of these texts has a slash or a package prefix, so the display form must not change them.
  for (uint16_t sourceForm : {0, 1}) {
    for (const TextCase &c : cases)
      EXPECT_EQ(utf8(c.input, sourceForm), c.expected)
          << "text " << c.input << " sourceForm " << sourceForm;
  }
}

TEST(ShclassRender, Utf8MultiByteFormsAndStrayBytes) {
  const std::vector<TextCase> cases = {
      {"\xC3\xA9", "\\351"},
      {"\xDF\xBF", "\\u07FF"},
      {"\xE2\x82\xAC", "\\u20AC"},
      {"\xC0\x80", "\\000"}, // U+0000
      {"\xC3\xBF", "\\377"}, // the largest octal form
      {"\xC4\x80", "\\u0100"},
      {"\xC2\x80", "\\200"},
      {"\xEF\xBF\xBF", "\\uFFFF"},
      {"\xE0\xA4\xB9", "\\u0939"},
      {"caf\xC3\xA9!", "caf\\351!"},
      {"\xC3\xA9\xE2\x82\xAC", "\\351\\u20AC"},
      // a byte that is part of no form of the shortest encoding is written
      // \xHH, and the bytes after it are read afresh
      {"\xC3\x29x", "\\xC3)x"},
      {"\xE2\x02\x2Cx", "\\xE2\\002,x"},
      {"R\xFF"
       "ED",
       "R\\xFFED"},
      {"a\x80z", "a\\x80z"},
      {"\xBF", "\\xBF"},
      {"\xF0\x9F\x98\x80", "\\xF0\\x9F\\x98\\x80"},
      {"x\xF8\xFE\xFFy", "x\\xF8\\xFE\\xFFy"},
      {"\xC1\xBF", "\\xC1\\xBF"},          // overlong 2-byte form
      {"\xC0\x81", "\\xC0\\x81"},          // only C0 80 is U+0000
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"}, // overlong 3-byte form
      {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"}, // overlong: below U+0800
      {"\xE0\xA0\x80", "\\u0800"},
      {"\xED\xA0\x80", "\\uD800"}, // a surrogate half is a valid form
      // a form cut off by the end of the text: each byte escaped
      {"\xC3", "\\xC3"},
      {"ab\xC3", "ab\\xC3"},
      {"\xE2", "\\xE2"},
      {"a\xE2\x82", "a\\xE2\\x82"},
  };
  for (uint16_t sourceForm : {0, 1}) {
    for (const TextCase &c : cases)
      EXPECT_EQ(utf8(c.input, sourceForm), c.expected)
          << "text " << c.input << " sourceForm " << sourceForm;
  }
}

TEST(ShclassRender, Utf8DisplayFormDropsPackagePrefixes) {
  // Prefixes are tried once each in table order at the current start of the text. For
  // java/awt/image/ColorModel the parent java/awt/ goes first, so the longer java/awt/image/ no
  // longer matches and "image" stays. The slashes that are left become dots.
  const std::vector<TextCase> cases = {
      {"java/applet/Applet", "Applet"},
      {"java/awt/Frame", "Frame"},
      {"java/io/File", "File"},
      {"java/lang/String", "String"},
      {"java/net/URL", "URL"},
      {"java/util/Vector", "Vector"},
      {"java/beans/Beans", "Beans"},
      {"java/math/BigInteger", "BigInteger"},
      {"java/rmi/Remote", "Remote"},
      {"java/security/Key", "Key"},
      {"java/sql/Date", "Date"},
      {"java/text/Format", "Format"},
      // a sub-package after its parent keeps its last name in front
      {"java/awt/image/ColorModel", "image.ColorModel"},
      {"java/awt/peer/ButtonPeer", "peer.ButtonPeer"},
      {"java/awt/datatransfer/Clipboard", "datatransfer.Clipboard"},
      {"java/awt/event/ActionEvent", "event.ActionEvent"},
      {"java/lang/reflect/Method", "reflect.Method"},
      {"java/rmi/dgc/Lease", "dgc.Lease"},
      {"java/rmi/registry/Registry", "registry.Registry"},
      {"java/rmi/server/RMIClassLoader", "server.RMIClassLoader"},
      {"java/security/acl/Acl", "acl.Acl"},
      {"java/security/interfaces/RSAKey", "interfaces.RSAKey"},
      {"java/util/zip/ZipFile", "zip.ZipFile"},
      // the walk goes on after a match, in table order
      {"java/io/java/net/Socket", "Socket"},
      {"java/net/java/io/File", "java.io.File"},
      {"java/lang/", ""},
      // only at the start, and only whole prefixes
      {"my/java/lang/X", "my.java.lang.X"},
      {"java/langX/Y", "java.langX.Y"},
      {"java/lang", "java.lang"},
      {"javax/swing/JFrame", "javax.swing.JFrame"},
      {"/", "."},
      {"////", "...."},
      {"java/lang/It's\t", "It\\'s\\t"},
  };
  for (const TextCase &c : cases) {
    EXPECT_EQ(utf8(c.input, 1), c.expected) << "text " << c.input;
    // The low byte of 0x0100 is zero, so a flag narrowed to 8 bits or compared with 1 would fail
    // here.
    EXPECT_EQ(utf8(c.input, 0x0100), c.expected)
        << "any non-zero flag is on: " << c.input;
  }
  // Off, the text is written as stored.
  EXPECT_EQ(utf8("java/lang/String", 0), "java/lang/String");
  EXPECT_EQ(utf8("java/awt/image/ColorModel", 0), "java/awt/image/ColorModel");
  EXPECT_EQ(utf8("////", 0), "////");
}

TEST(ShclassRender, PackagesTableOrderAndText) {
  // The order is part of the behaviour: each parent stands before its sub-packages, and java/io/
  // before java/net/. Moving java/awt/image/ in front of java/awt/ would turn "image.ColorModel"
  // into "ColorModel".
  const std::vector<std::string> expected = {
      "java/applet/",
      "java/awt/",
      "java/awt/image/",
      "java/awt/peer/",
      "java/io/",
      "java/lang/",
      "java/net/",
      "java/util/",
      "java/awt/datatransfer/",
      "java/awt/event/",
      "java/beans/",
      "java/lang/reflect/",
      "java/math/",
      "java/rmi/",
      "java/rmi/dgc/",
      "java/rmi/registry/",
      "java/rmi/server/",
      "java/security/",
      "java/security/acl/",
      "java/security/interfaces/",
      "java/sql/",
      "java/text/",
      "java/util/zip/",
      "",
  };
  // This counts the list above, which sets how far the loop reads into packages: entries 0 to 23.
  ASSERT_EQ(expected.size(), 24u);
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_STREQ(packages[i], expected[i].c_str()) << "entry " << i;
}

TEST(ShclassRender, CountedTextEndsAfterTheFormReachingTheCount) {
  struct Case {
    std::string text;
    uint16_t count;
    uint16_t sourceForm;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"abcdef", 3, 0, "abc"},
      {"abcdef", 0, 0, ""},
      {"java/lang/StringBuilder", 16, 1, "String"},
      {"java/lang/StringBuilder", 16, 0, "java/lang/String"},
      {"java/lang/", 9, 1, "java.lang"}, // too short for the prefix
      {"a\xC3\xA9z", 2, 0, "a\\351"},    // the form passes the count
      {"a\xE2\x82\xACz", 3, 0, "a\\u20AC"},
      {"a\"b", 2, 0, "a\\\""},
      // a count beyond the text stops at its NUL
      {"ab", 10, 0, "ab"},
      {"ab", 10, 1, "ab"},
      {"java/io/", 40, 1, ""},
      {"x\xC3", 5, 0, "x\\xC3"},
  };
  for (const Case &c : cases) {
    ExactText t(c.text);
    EXPECT_EQ(vt::captureStdout(
                  [&] { _showUtf8(vt::lc(), t.get(), c.count, c.sourceForm); }),
              c.expected)
        << "text " << c.text << " count " << c.count;
  }
}

} // namespace

namespace {

// The stored-text writer copies plain runs in blocks read ahead; it must
// write exactly what the byte-at-a-time writer writes, wherever a byte to
// escape falls against the blocks, in both forms and both escape styles.
TEST(ShclassRender, StoredTextBlocksWriteWhatThePlainWriterWrites) {
  const std::vector<std::string> specials = {
      "\"", "'",  "\\",   "/",        "\t",           "\x01", "\x7F",
      "\n", "\0", "\x80", "\xC3\xA9", "\xE2\x82\xAC", "\xC3",
  };
  const std::vector<std::string> fronts = {"", "java/lang/", "java/io/a/"};
  for (int style : {FORMAT_DEFAULT, FORMAT_JASMIN}) {
    vt::OptionsGuard guard(style);
    for (const std::string &front : fronts)
      for (const std::string &special : specials)
        for (size_t length = 0; length <= 40; length++)
          for (size_t at = 0; at <= length; at++) {
            std::string text(length, 'x');
            for (size_t k = 0; k < length; k += 7)
              text[k] = 'a' + static_cast<char>(k % 26);
            text = front + text.substr(0, at) + special + text.substr(at);
            ExactText t(text);
            auto count = static_cast<uint16_t>(text.size());
            for (uint16_t form : {0, 1}) {
              std::string fast = vt::captureStdout(
                  [&] { showStoredUtf8(vt::lc(), t.get(), count, form); });
              std::string plain = vt::captureStdout(
                  [&] { _showUtf8(vt::lc(), t.get(), count, form); });
              ASSERT_EQ(fast, plain)
                  << "text of " << text.size() << " bytes, special at " << at
                  << ", form " << form << ", style " << style;
            }
          }
  }
}

// The display form drops the package prefixes in list order, again after
// a prefix dropped: the fast writer's chains by the byte after "java/"
// against the plain writer's walk of the list, over every pair of
// prefixes (also one cut short at every length) in front of a name.
TEST(ShclassRender, PackagePrefixesDroppedAsThePlainWriterDropsThem) {
  std::vector<std::string> fronts = {"", "java/", "java/x/", "javax/"};
  for (int i = 0; packages[i][0] != '\0'; i++) {
    std::string prefix = packages[i];
    for (size_t n = 1; n <= prefix.size(); n++)
      fronts.push_back(prefix.substr(0, n));
  }
  const size_t singles = fronts.size();
  for (int i = 0; packages[i][0] != '\0'; i++)
    for (int j = 0; packages[j][0] != '\0'; j++)
      fronts.push_back(std::string(packages[i]) + packages[j]);
  ASSERT_GT(fronts.size(), singles);
  for (const std::string &front : fronts)
    for (const char *name : {"", "A", "Name/Inner"}) {
      std::string text = front + name;
      ExactText t(text);
      auto count = static_cast<uint16_t>(text.size());
      std::string fast = vt::captureStdout(
          [&] { showStoredUtf8(vt::lc(), t.get(), count, 1); });
      std::string plain =
          vt::captureStdout([&] { _showUtf8(vt::lc(), t.get(), count, 1); });
      ASSERT_EQ(fast, plain) << text;
    }
}

} // namespace
