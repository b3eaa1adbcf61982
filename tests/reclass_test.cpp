// The class-file model and reader. Every check of the reader with
// its error code, the model it builds (pool slots, members, the six
// recognised attribute kinds, skipped attributes), the release of partly
// built models, and a truncation sweep over the javac fixtures. Under the
// sanitizer build LeakSanitizer checks that every failure frees the model.
#include "classfile_writer.h"
#include "cursor.h"
#include "listing.h"
#include "test_support.h"
#include "vorpex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through this predefined macro, Clang through __has_feature. Both
// branches end in the one macro that the rest of the code tests.
#define VORPEX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a preprocessor without __has_feature could
// not parse the call, even behind a defined() check in the same condition.
#define VORPEX_TEST_ASAN 1
#endif
#endif
#ifdef VORPEX_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using cfw::Bytes;
using cfw::ClassWriter;
using cfw::FilePtr;

// Lets a unique_ptr give the model back through freeClassFile with the shared test context.
// unique_ptr does not call its deleter for a null pointer, so a Result without a model frees
// nothing.
struct ModelDeleter {
  void operator()(ClassFile *cf) const { freeClassFile(vt::lc(), cf); }
};
using Model = std::unique_ptr<ClassFile, ModelDeleter>;

// Move-only, since it owns the model. Pointers taken from model.get() are good only while the
// Result lives, which is why the tests keep it in a local variable.
struct Result {
  int rc;
  Model model; // set only on success
};

// Writes the bytes to a stream, a regular file or a pipe, and runs the reader on it. The two
// differ in that a pipe cannot seek, so a skip that works on a file may need another way on a
// pipe.
Result readFrom(const Bytes &data, bool pipe = false) {
  FilePtr f = pipe ? cfw::openPipe(data) : cfw::openBytes(data);
  ClassFile *cf = nullptr;
  int rc = readClassFile(vt::lc(), f.get(), &cf);
  // On failure the pointer is dropped, not freed: the tests count on the reader having released
  // what it built. Wrapping it here as well would free such a model twice or hide a leak.
  return {rc, Model(rc == ERR_NONE ? cf : nullptr)};
}

// For tests that need the code alone. The temporary Result dies at the end of the return
// statement, so a model that was read successfully is released here.
int readCode(const Bytes &data, bool pipe = false) {
  return readFrom(data, pipe).rc;
}

// A class file with the given pool bytes and count. The tail (unless left
// out) is access 0x0021, this_class 0xBEEF, super_class 0 and no interfaces,
// fields, methods or attributes: the indices there are not validated.
Bytes rawClass(uint16_t count, const Bytes &pool, bool withTail = true) {
  // The header takes ten bytes: magic at 0 to 3, minor version at 4 and 5, major at 6 and 7, pool
  // count at 8 and 9. The pool starts at offset 10, and tests that cut the result by position
  // depend on these offsets.
  Bytes b;
  cfw::u4(b, 0xCAFEBABE);
  cfw::u2(b, 3);
  cfw::u2(b, 45);
  // The count is written as given and never compared with the pool bytes, so a test can make the
  // two disagree. It is one more than the highest slot: a pool of two one-slot entries needs 3.
  cfw::u2(b, count);
  cfw::append(b, pool);
  // Without the tail the input ends right after the pool. Tests use this to tell a check that
  // fires at once from one that fires only after further reading, which would give ERR_EOF
  // instead.
  if (withTail) {
    for (uint16_t v : {0x0021, 0xBEEF, 0, 0, 0, 0, 0})
      cfw::u2(b, v);
  }
  return b;
}

// #1 Utf8 "T", #2 Class T, #3 Utf8 "java/lang/Object", #4 Class Object.
ClassWriter base() {
  // The pool order is part of the contract. Tests write #1 and #2 as plain numbers and rely on the
  // next free index being 5, so an entry added here, or a change of order, breaks them.
  ClassWriter w;
  w.thisClass = w.cls("T");
  w.superClass = w.cls("java/lang/Object");
  return w;
}

// Builds the string from the stored length and not up to the first 0 byte, so a NUL inside the
// entry is kept and a wrong length shows up in the comparison.
std::string text(const ConstantPoolEntry &e) {
  return std::string(reinterpret_cast<const char *>(e.bytes), e.length);
}

// Runs body with errfile sent to a temporary file; returns what it got.
std::string captureErrfile(const std::function<void()> &body) {
  // The context's diagnostic stream is swapped for the length of the call and read back
  // afterwards. The captured text therefore holds just what body caused to be written there.
  FILE *tmp = std::tmpfile();
  FILE *saved = vt::lc()->out.diag_file;
  vt::lc()->out.diag_file = tmp;
  body();
  // The old stream goes back before tmp is closed, so the context does not keep a pointer to a
  // closed FILE.
  vt::lc()->out.diag_file = saved;
  // A stream that was written to must be flushed or repositioned before it is read, and the rewind
  // is also what brings the reading back to the first byte.
  std::fflush(tmp);
  std::rewind(tmp);
  std::string out;
  char chunk[1024];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, tmp)) > 0)
    out.append(chunk, n);
  std::fclose(tmp);
  return out;
}

// Converts the file's chars to the unsigned bytes that the writer helpers and the reader work on,
// so comparisons with values such as 0xCA are not upset by a signed char.
Bytes fileBytes(const std::string &path) {
  std::string s = vt::readFile(path);
  return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Header and pool checks.

TEST(ReadClassFile, HeaderChecks) {
  struct Case {
    const char *what;
    Bytes data;
    int rc;
  };
  Bytes good = rawClass(1, {});
  // Only the last magic byte changes, BE to BF, so a reader that compared just the first three
  // bytes would accept this file.
  Bytes badMagic = good;
  badMagic[3] = 0xBF;
  // A well-formed Utf8 entry follows the count, so the expected error can come only from the count
  // being 0 and not from a lack of input.
  Bytes zeroCount = rawClass(0, {0x01, 0x00, 0x01, 'A'});
  // The table separates two failures. Fewer than four bytes give ERR_EOF even if they could not
  // begin a magic, while four wrong bytes give ERR_NOT_CLASS even if nothing follows. Keeping 9
  // bytes of good leaves half of the pool count; keeping 10 of zeroCount ends right behind it.
  const Case cases[] = {
      {"complete, empty pool", good, ERR_NONE},
      {"CA FE BA BF", badMagic, ERR_NOT_CLASS},
      {"magic 0", {0, 0, 0, 0, 0, 0}, ERR_NOT_CLASS},
      {"bad magic, nothing after it", {0xCA, 0xFE, 0xBA, 0xBF}, ERR_NOT_CLASS},
      {"empty file", {}, ERR_EOF},
      {"1 byte", {0xCA}, ERR_EOF},
      {"2 bytes", {0xCA, 0xFE}, ERR_EOF},
      {"3 bytes", {0xCA, 0xFE, 0xBA}, ERR_EOF},
      {"3 bytes, not even a magic", {'a', 'b', 'c'}, ERR_EOF},
      {"magic only", {0xCA, 0xFE, 0xBA, 0xBE}, ERR_EOF},
      {"ends in the pool count", Bytes(good.begin(), good.begin() + 9),
       ERR_EOF},
      {"constant_pool_count 0", zeroCount, ERR_CP_COUNT_ZERO},
      {"count 0, nothing after it",
       Bytes(zeroCount.begin(), zeroCount.begin() + 10), ERR_CP_COUNT_ZERO},
  };
  for (bool pipe : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      EXPECT_EQ(readCode(c.data, pipe), c.rc);
    }
}

TEST(ReadClassFile, CountOneIsAnEmptyPoolAndReadingGoesOn) {
  // Slot 0 is never stored in a class file, so a count of 1 means no entries at all and the reader
  // must go straight on to the access flags.
  Result r = readFrom(rawClass(1, {}));
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();
  EXPECT_EQ(cf->magic, 0xCAFEBABEu);
  EXPECT_EQ(cf->minor_version, 3);
  EXPECT_EQ(cf->major_version, 45);
  EXPECT_EQ(cf->constant_pool_count, 1);
  // The pool array exists even without entries, because slot 0 is part of it. Code that indexes
  // the pool with 0 then finds tag 0 and not a null array.
  ASSERT_NE(cf->constant_pool, nullptr);
  EXPECT_EQ(cf->constant_pool[0].tag, 0);
  EXPECT_EQ(cf->access_flags, 0x0021);
  EXPECT_EQ(cf->this_class, 0xBEEF) << "this_class is not validated";
  EXPECT_EQ(cf->super_class, 0);
  // No interfaces, fields, methods or attributes: counts 0, arrays null.
  EXPECT_EQ(cf->interfaces_count, 0);
  EXPECT_EQ(cf->interfaces, nullptr);
  EXPECT_EQ(cf->fields_count, 0);
  EXPECT_EQ(cf->fields, nullptr);
  EXPECT_EQ(cf->methods_count, 0);
  EXPECT_EQ(cf->methods, nullptr);
  EXPECT_EQ(cf->attributes_count, 0);
  EXPECT_EQ(cf->attributes, nullptr);
}

TEST(ReadClassFile, TagsOutsideTheTableAreUndefined) {
  // 0 and 2 are holes of the table, 13 and 14 lie between the classic and
  // the later kinds, 21 and above past them all.
  for (int tag : {0, 2, 13, 14, 21, 127, 255}) {
    // With count 3 the tag is tried in slot 1 and then in slot 2 behind a good entry. In the
    // second input it is the last byte, so getting ERR_UNDEFINED_CONSTANT and not ERR_EOF proves
    // that the tag is judged before a member is read.
    SCOPED_TRACE("tag " + std::to_string(tag));
    // The bytes after the tag would make a valid entry for most tags.
    EXPECT_EQ(readCode(rawClass(3, {uint8_t(tag), 0x00, 0x01, 0x00, 0x01, 0x01,
                                    0x00, 0x01, 'A'})),
              ERR_UNDEFINED_CONSTANT);
    // A bad tag after good entries, and the tag alone at the end of input.
    EXPECT_EQ(
        readCode(rawClass(3, {0x01, 0x00, 0x01, 'A', uint8_t(tag)}, false)),
        ERR_UNDEFINED_CONSTANT);
  }
}

TEST(ReadClassFile, EveryTableTagIsRead) {
  struct Case {
    const char *what;
    Bytes entry; // at slot 2, after #1 Utf8 "A"
    // How many pool indices the entry uses up: 2 for Long and Double, 1 for the other classic
    // kinds.
    uint16_t slots;
  };
  // The index members all point at #1, a Utf8, even where the format wants another kind, such as
  // the class of a Fieldref. The reader accepts this, because it checks the range of an index and
  // not the kind of its target.
  const Case cases[] = {
      {"Utf8", {1, 0x00, 0x02, 'h', 'i'}, 1},
      {"Integer", {3, 0x80, 0, 0, 0}, 1},
      {"Float", {4, 0x40, 0x49, 0x0F, 0xDB}, 1},
      {"Long", {5, 0, 0, 0, 1, 0, 0, 0, 2}, 2},
      {"Double", {6, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 2},
      {"Class", {7, 0x00, 0x01}, 1},
      {"String", {8, 0x00, 0x01}, 1},
      {"Fieldref", {9, 0x00, 0x01, 0x00, 0x01}, 1},
      {"Methodref", {10, 0x00, 0x01, 0x00, 0x01}, 1},
      {"InterfaceMethodref", {11, 0x00, 0x01, 0x00, 0x01}, 1},
      {"NameAndType", {12, 0x00, 0x01, 0x00, 0x01}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pool{1, 0x00, 0x01, 'A'};
    cfw::append(pool, c.entry);
    // A marker entry. It is read as "Z" at the expected slot only if the entry before it consumed
    // exactly its own bytes and its own number of slots.
    cfw::append(pool, {1, 0x00, 0x01, 'Z'}); // the entry after it
    // For an Integer the marker lands in slot 3 and the count is 4; for a Long it lands in slot 4
    // and the count is 5, with slot 3 left as the empty half.
    uint16_t last = uint16_t(2 + c.slots);
    Result r = readFrom(rawClass(uint16_t(last + 1), pool));
    ASSERT_EQ(r.rc, ERR_NONE);
    const ConstantPoolEntry *cp = r.model->constant_pool;
    EXPECT_EQ(cp[2].tag, c.entry[0]);
    if (c.slots == 2) {
      EXPECT_EQ(cp[3].tag, 0);
    }
    EXPECT_EQ(cp[last].tag, CONSTANT_Utf8);
    EXPECT_EQ(text(cp[last]), "Z");
    // Finding the tail's access flags shows that the walk over the pool stopped at the right byte.
    EXPECT_EQ(r.model->access_flags, 0x0021);
    // This flag decides later whether BootstrapMethods is parsed or skipped, so one classic entry
    // that set it by mistake would change how attributes are read.
    EXPECT_FALSE(r.model->later_kinds) << "only classic kinds";
  }
}

// The six later kinds, each at slot 3 after #1 Utf8 "A" and #2 NameAndType
// A:A: its members as read, and the file marked as a later one.
TEST(ReadClassFile, EveryLaterTagIsRead) {
  struct Case {
    const char *what;
    Bytes entry;
    // Holds the assertions for the members this kind has. Each kind fills other fields of the
    // entry, so one shared comparison would not do.
    std::function<void(const ConstantPoolEntry &)> check;
  };
  const Case cases[] = {
      {"MethodHandle",
       {15, 6, 0x00, 0x02},
       [](const ConstantPoolEntry &e) {
         // Kind 6 and index 2 differ on purpose from each other and from the tag 15, so members
         // read in the wrong order would not go unnoticed.
         EXPECT_EQ(e.reference_kind, 6);
         EXPECT_EQ(e.reference_index, 2);
       }},
      // A reference_kind outside 1..9 refuses nothing.
      {"MethodHandle of kind 0",
       {15, 0, 0x00, 0x01},
       [](const ConstantPoolEntry &e) { EXPECT_EQ(e.reference_kind, 0); }},
      {"MethodHandle of kind 200",
       {15, 200, 0x00, 0x01},
       [](const ConstantPoolEntry &e) { EXPECT_EQ(e.reference_kind, 200); }},
      {"MethodType",
       {16, 0x00, 0x01},
       [](const ConstantPoolEntry &e) { EXPECT_EQ(e.descriptor_index, 1); }},
      {"Dynamic",
       {17, 0x12, 0x34, 0x00, 0x02},
       [](const ConstantPoolEntry &e) {
         // The bytes 12 34 must come out as 0x1234, which shows that the high byte is first. The
         // value is far past the pool count of 5 and is still accepted.
         EXPECT_EQ(e.bootstrap_method_attr_index, 0x1234);
         EXPECT_EQ(e.name_and_type_index, 2);
       }},
      // The bootstrap index names a row of BootstrapMethods, not a constant:
      // the reader leaves it to its users.
      {"InvokeDynamic",
       {18, 0xFF, 0xFF, 0x00, 0x02},
       [](const ConstantPoolEntry &e) {
         EXPECT_EQ(e.bootstrap_method_attr_index, 0xFFFF);
         EXPECT_EQ(e.name_and_type_index, 2);
       }},
      {"Module",
       {19, 0x00, 0x01},
       [](const ConstantPoolEntry &e) { EXPECT_EQ(e.name_index, 1); }},
      {"Package",
       {20, 0x00, 0x01},
       [](const ConstantPoolEntry &e) { EXPECT_EQ(e.name_index, 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pool{1, 0x00, 0x01, 'A', 12, 0x00, 0x01, 0x00, 0x01};
    cfw::append(pool, c.entry);
    cfw::append(pool, {1, 0x00, 0x01, 'Z'});
    // Count 5 covers slots 1 to 4: the Utf8, the NameAndType, the entry under test and the marker.
    // A later kind that took two slots would push the marker out of slot 4.
    Result r = readFrom(rawClass(5, pool));
    ASSERT_EQ(r.rc, ERR_NONE);
    const ConstantPoolEntry &e = r.model->constant_pool[3];
    EXPECT_EQ(e.tag, c.entry[0]);
    c.check(e);
    EXPECT_EQ(text(r.model->constant_pool[4]), "Z");
    EXPECT_TRUE(r.model->later_kinds);
    EXPECT_EQ(r.model->access_flags, 0x0021);
  }
}

// Builds one pool with all classic kinds through the writer and checks the stored values against
// the indices the writer returned. The distances between indices, such as ref - 4, follow from the
// order in which the writer adds the parts of a constant.
TEST(ReadClassFile, ConstantValuesAndIndices) {
  ClassWriter w;
  uint16_t a = w.utf8("A");                      // #1
  uint16_t i = w.integer(INT32_MIN);             // #2
  uint16_t f = w.floatBits(0x40490FDB);          // #3
  uint16_t l = w.longValue(-2);                  // #4, #5
  uint16_t d = w.doubleBits(0x400921FB54442D18); // #6, #7
  uint16_t c = w.cls("pkg/C");                   // #8, #9
  uint16_t s = w.string("text");                 // #10, #11
  uint16_t fr = w.fieldref("X", "f", "I");       // #12..#17
  uint16_t mr = w.methodref("Y", "m", "()V");    // #18..#23
  // Continues the numbering: this reference takes #24 to #29, the NameAndType and its two strings
  // #30 to #32, and the last Long #33 and #34, so nextIndex() ends at 35.
  uint16_t im = w.interfaceMethodref("Z", "n", "(I)J");
  uint16_t nt = w.nameAndType("nm", "Ld;");
  uint16_t big = w.longValue(0x0123456789ABCDEF);
  w.thisClass = c;
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();
  const ConstantPoolEntry *cp = cf->constant_pool;
  // The empty slot after a Long or Double counts too. The last Long sits at #33, so the pool count
  // is 35 and not 34.
  EXPECT_EQ(cf->constant_pool_count, w.nextIndex());
  EXPECT_EQ(cp[a].tag, CONSTANT_Utf8);
  EXPECT_EQ(cp[i].tag, CONSTANT_Integer);
  EXPECT_EQ(cp[i].int_value, INT32_MIN);
  EXPECT_EQ(cp[f].tag, CONSTANT_Float);
  float pi = cp[f].float_value;
  uint32_t piBits;
  // The bits are compared through memcpy because a floating-point comparison would treat different
  // patterns such as 0.0 and -0.0 as equal, and a pointer cast would break the aliasing rules.
  std::memcpy(&piBits, &pi, 4);
  EXPECT_EQ(piBits, 0x40490FDBu) << "the float is the file's bit pattern";
  EXPECT_EQ(cp[l].tag, CONSTANT_Long);
  // The high word is all ones and the low word is FFFFFFFE. If the low half were widened as a
  // signed number, or the halves were added in the wrong way, the result would not be -2.
  EXPECT_EQ(cp[l].long_value, -2) << "FF FF FF FF FF FF FF FE";
  EXPECT_EQ(cp[l + 1].tag, 0) << "the slot after a Long stays empty";
  EXPECT_EQ(cp[d].tag, CONSTANT_Double);
  double e = cp[d].double_value;
  uint64_t eBits;
  std::memcpy(&eBits, &e, 8);
  EXPECT_EQ(eBits, 0x400921FB54442D18u);
  EXPECT_EQ(cp[d + 1].tag, 0) << "the slot after a Double stays empty";
  // The two halves differ, 01234567 and 89ABCDEF, so swapped words would show. The low half also
  // has its top bit set, which catches a sign extension that spills into the high half.
  EXPECT_EQ(cp[big].long_value, 0x0123456789ABCDEF);
  EXPECT_EQ(cp[c].tag, CONSTANT_Class);
  // The writer adds the name just before the Class that uses it, so the name sits one index below.
  EXPECT_EQ(cp[c].name_index, c - 1);
  EXPECT_EQ(text(cp[cp[c].name_index]), "pkg/C");
  EXPECT_EQ(cp[s].tag, CONSTANT_String);
  EXPECT_EQ(cp[s].string_index, s - 1);
  // Each reference is six entries: class name, Class, member name, descriptor, NameAndType and the
  // reference. For the Fieldref at #17 that puts its Class at #13 and its NameAndType at #16, the
  // same distances as for the other two.
  for (uint16_t ref : {fr, mr, im}) {
    EXPECT_EQ(cp[ref].class_index, ref - 4);
    EXPECT_EQ(cp[ref].name_and_type_index, ref - 1);
  }
  EXPECT_EQ(cp[fr].tag, CONSTANT_Fieldref);
  EXPECT_EQ(cp[mr].tag, CONSTANT_Methodref);
  EXPECT_EQ(cp[im].tag, CONSTANT_InterfaceMethodref);
  EXPECT_EQ(cp[nt].tag, CONSTANT_NameAndType);
  EXPECT_EQ(cp[nt].name_index, nt - 2);
  EXPECT_EQ(cp[nt].descriptor_index, nt - 1);
  EXPECT_EQ(text(cp[cp[nt].descriptor_index]), "Ld;");
}

TEST(ReadClassFile, LongInSlotThreeOfSixLeavesSlotFourEmpty) {
  Bytes pool = {1, 0x00, 0x01, 'a',        // #1
                3, 0xFF, 0xFF, 0xFF, 0xF9, // #2 Integer -7
                5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, // #3 Long
                1, 0x00, 0x05, 'a',  'f',  't',  'e',  'r'};       // #5
  Result r = readFrom(rawClass(6, pool));
  ASSERT_EQ(r.rc, ERR_NONE);
  const ConstantPoolEntry *cp = r.model->constant_pool;
  // Expected tag by slot. Slot 0 and slot 4 are both 0, but for different reasons: the first is
  // never stored, the second is the upper half of the Long in slot 3.
  const int tags[6] = {0, CONSTANT_Utf8, CONSTANT_Integer, CONSTANT_Long,
                       0, CONSTANT_Utf8};
  for (int k = 0; k < 6; k++)
    EXPECT_EQ(cp[k].tag, tags[k]) << "slot " << k;
  EXPECT_EQ(cp[2].int_value, -7);
  EXPECT_EQ(cp[3].long_value, -2);
  // Slot 4 must be zero-filled and not just skipped, so that code which lands on it by index finds
  // tag 0 and a null pointer.
  EXPECT_EQ(cp[4].bytes, nullptr);
  EXPECT_EQ(text(cp[5]), "after");
  EXPECT_EQ(r.model->this_class, 0xBEEF);
}

TEST(ReadClassFile, LongOrDoubleInTheLastSlot) {
  // Advancing two slots from the last one steps over the count, from 2 to 4 with count 3. The loop
  // over the pool must end on "not below count", since a test for equality would run on into the
  // tail, and the reader must not write to slot 3, which the array does not have.
  for (uint8_t tag : {uint8_t(5), uint8_t(6)}) {
    SCOPED_TRACE(tag == 5 ? "Long" : "Double");
    // Count 3: #1 Utf8, #2 the 8-byte entry, whose second slot would be #3.
    Bytes pool = {1,    0x00, 0x01, 'a',  tag,  0x01, 0x23,
                  0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    Result r = readFrom(rawClass(3, pool));
    ASSERT_EQ(r.rc, ERR_NONE);
    EXPECT_EQ(r.model->constant_pool[2].tag, tag);
    // long_value is read for the Double as well, so the test depends on long_value and
    // double_value sharing their storage. It lets one comparison check all eight bytes for both
    // tags.
    EXPECT_EQ(r.model->constant_pool[2].long_value, 0x0123456789ABCDEF);
    EXPECT_EQ(r.model->access_flags, 0x0021) << "walk ended after slot 2";
    EXPECT_EQ(r.model->this_class, 0xBEEF);
    // Count 2: the entry alone in slot 1.
    Bytes alone(pool.begin() + 4, pool.end());
    Result r2 = readFrom(rawClass(2, alone));
    ASSERT_EQ(r2.rc, ERR_NONE);
    EXPECT_EQ(r2.model->constant_pool[1].long_value, 0x0123456789ABCDEF);
    EXPECT_EQ(r2.model->this_class, 0xBEEF);
  }
}

TEST(ReadClassFile, Utf8BytesAreKeptAsStored) {
  // Length 0: bytes hold one 0 byte.
  Result r = readFrom(rawClass(3, {1, 0x00, 0x00, 1, 0x00, 0x01, 'x'}));
  ASSERT_EQ(r.rc, ERR_NONE);
  const ConstantPoolEntry &empty = r.model->constant_pool[1];
  EXPECT_EQ(empty.tag, CONSTANT_Utf8);
  EXPECT_EQ(empty.length, 0);
  // An empty string still gets a buffer. Callers that use bytes as a C string need no special case
  // for length 0.
  ASSERT_NE(empty.bytes, nullptr);
  EXPECT_EQ(empty.bytes[0], 0);
  EXPECT_EQ(text(r.model->constant_pool[2]), "x");

  // No decoding: modified UTF-8, a raw NUL and invalid bytes stay as read,
  // followed by a 0 byte.
  const Bytes raw = {0xC0, 0x80, 'a', 0x00, 0xFF, 0xED, 0xA0, 0x80};
  // The size fits in the low length byte because raw has 8 bytes; the high byte is fixed at 0, so
  // raw must stay below 256 bytes.
  Bytes pool = {1, 0x00, uint8_t(raw.size())};
  cfw::append(pool, raw);
  Result r2 = readFrom(rawClass(2, pool));
  ASSERT_EQ(r2.rc, ERR_NONE);
  const ConstantPoolEntry &e = r2.model->constant_pool[1];
  EXPECT_EQ(e.length, raw.size());
  // Compared as byte vectors, since a C string comparison would end at the 0 byte in the fourth
  // position.
  EXPECT_EQ(Bytes(e.bytes, e.bytes + e.length), raw);
  // The terminator lies just behind the counted bytes and is not part of length. With length 8 it
  // is bytes[8], so the buffer needs one byte more than the entry has.
  EXPECT_EQ(e.bytes[e.length], 0);

  // The longest string a u16 allows.
  std::string longest(65535, 'q');
  ClassWriter w;
  uint16_t idx = w.utf8(longest);
  Result r3 = readFrom(w.bytes());
  ASSERT_EQ(r3.rc, ERR_NONE);
  EXPECT_EQ(text(r3.model->constant_pool[idx]), longest);
  // At the largest length the buffer holds 65536 bytes. A size computed in 16 bits would wrap to 0
  // here, which is the reason for this case.
  EXPECT_EQ(r3.model->constant_pool[idx].bytes[65535], 0);
}

TEST(ReadClassFile, PoolIndexRanges) {
  // #1 Utf8 "A", #2 the entry under test: count 3, so 1 and 2 are valid.
  struct Tag {
    // These bytes are copied in front of the indices. For tag 15 that includes the reference kind,
    // for 17 and 18 the bootstrap index.
    Bytes head; // the tag and the members before the indices
    int indices;
  };
  // Dynamic's and InvokeDynamic's bootstrap index (0xFFFF here) is no pool
  // index and is not checked.
  const Tag tags[] = {{{7}, 1},
                      {{8}, 1},
                      {{9}, 2},
                      {{10}, 2},
                      {{11}, 2},
                      {{12}, 2},
                      {{15, 5}, 1},
                      {{16}, 1},
                      {{17, 0xFF, 0xFF}, 1},
                      {{18, 0xFF, 0xFF}, 1},
                      {{19}, 1},
                      {{20}, 1}};
  struct Value {
    uint16_t v;
    int rc;
  };
  // The valid range is 1 to count - 1, here 1 and 2. Index 2 is the entry that is being read, so
  // an entry may refer to itself, and the check goes by the final count and not by how many slots
  // are filled so far.
  const Value values[] = {
      {0, ERR_BAD_CP_INDEX}, {3, ERR_BAD_CP_INDEX}, // == constant_pool_count
      {4, ERR_BAD_CP_INDEX}, {0xFFFF, ERR_BAD_CP_INDEX},
      {2, ERR_NONE}, // count - 1, itself even
      {1, ERR_NONE}};
  for (const Tag &t : tags)
    for (int pos = 0; pos < t.indices; pos++)
      for (const Value &v : values) {
        SCOPED_TRACE("tag " + std::to_string(t.head[0]) + " index " +
                     std::to_string(pos) + " = " + std::to_string(v.v));
        Bytes pool = {1, 0x00, 0x01, 'A'};
        cfw::append(pool, t.head);
        // The other index stays at 1, which is valid, so a failure can be traced to the position
        // under test. For a Fieldref this tries a bad class index with a good NameAndType index,
        // then the reverse.
        for (int k = 0; k < t.indices; k++)
          cfw::u2(pool, k == pos ? v.v : 1);
        EXPECT_EQ(readCode(rawClass(3, pool)), v.rc);
      }
}

TEST(ReadClassFile, EachLaterIndexIsCheckedBeforeTheNextMemberIsRead) {
  const Bytes heads[] = {{15, 1}, {16}, {17, 0, 0}, {18, 0, 0}, {19}, {20}};
  for (const Bytes &head : heads) {
    SCOPED_TRACE("tag " + std::to_string(head[0]));
    // Both inputs end right behind the index. The bad one must fail on the index itself; the good
    // one completes the entry, and ERR_EOF comes from the access flags that are not there.
    Bytes bad = {1, 0, 1, 'A'}, good = {1, 0, 1, 'A'};
    cfw::append(bad, head);
    cfw::append(bad, {0x00, 0x00});
    cfw::append(good, head);
    cfw::append(good, {0x00, 0x01});
    EXPECT_EQ(readCode(rawClass(3, bad, false)), ERR_BAD_CP_INDEX);
    EXPECT_EQ(readCode(rawClass(3, good, false)), ERR_EOF);
  }
}

TEST(ReadClassFile, EachIndexIsCheckedBeforeTheNextMemberIsRead) {
  // A bad first index followed by the end of input reports the index, not
  // the end of input; likewise a bad second index.
  for (uint8_t tag : {7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE("tag " + std::to_string(tag));
    EXPECT_EQ(readCode(rawClass(3, {1, 0, 1, 'A', tag, 0x00, 0x00}, false)),
              ERR_BAD_CP_INDEX);
    // Tags 9 to 12 carry two indices. With count 3, a second index of 9 is out of range and
    // reported as such, while leaving the second index out gives ERR_EOF because the first one was
    // good.
    if (tag >= 9) {
      EXPECT_EQ(readCode(rawClass(3, {1, 0, 1, 'A', tag, 0, 1, 0, 9}, false)),
                ERR_BAD_CP_INDEX);
      EXPECT_EQ(readCode(rawClass(3, {1, 0, 1, 'A', tag, 0, 1}, false)),
                ERR_EOF);
    }
  }
}

TEST(ReadClassFile, PoolCutShort) {
  struct Case {
    const char *what;
    uint16_t count;
    Bytes pool;
    int rc;
  };
  // A number that is cut gives ERR_EOF and a counted run of bytes gives ERR_READ, even if none of
  // the run is there. The two Long cases use count 3 because a Long needs two slots, and they cut
  // one word each since the value is read as two 32-bit halves.
  const Case cases[] = {
      {"no tag", 3, {1, 0, 1, 'A'}, ERR_EOF},
      {"inside a Utf8 length", 2, {1, 0x00}, ERR_EOF},
      {"inside Utf8 bytes", 2, {1, 0x00, 0x05, 'a', 'b'}, ERR_READ},
      {"Utf8 bytes missing", 2, {1, 0x00, 0x01}, ERR_READ},
      {"inside an Integer", 2, {3, 0, 0, 0}, ERR_EOF},
      {"inside a Long's high word", 3, {5, 0, 0}, ERR_EOF},
      {"inside a Long's low word", 3, {5, 0, 0, 0, 0, 0, 0}, ERR_EOF},
      {"inside a Class index", 2, {7, 0}, ERR_EOF},
  };
  for (bool pipe : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      EXPECT_EQ(readCode(rawClass(c.count, c.pool, false), pipe), c.rc);
    }
}

// ---------------------------------------------------------------------------
// Interfaces, fields and methods.

TEST(ReadClassFile, InterfacesAreNotValidated) {
  ClassWriter w = base();
  // Index 0, an index far past the pool and a usable one: all three are stored as read. Code that
  // follows interfaces must check the range itself.
  w.interfaces = {0, 0xFFFF, 2};
  w.superClass = 0x7777;
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  ASSERT_EQ(r.model->interfaces_count, 3);
  EXPECT_EQ(r.model->interfaces[0], 0);
  EXPECT_EQ(r.model->interfaces[1], 0xFFFF);
  EXPECT_EQ(r.model->interfaces[2], 2);
  EXPECT_EQ(r.model->super_class, 0x7777);

  // Cut inside the second interface: the three counts after the
  // interfaces, the third interface and one byte of the second go.
  Bytes cut = w.bytes();
  // Nine bytes go: six for the counts of fields, methods and attributes, two for the third
  // interface and one of the second. The array of three has then been announced but only the first
  // element can be read.
  cut.resize(cut.size() - 3 * 2 - 2 - 1);
  EXPECT_EQ(readCode(cut), ERR_EOF);
}

TEST(ReadClassFile, MemberIndicesAreValidated) {
  for (bool method : {false, true})
    for (int which : {0, 1})
      for (uint32_t value : {0u, 1u, 2u}) { // 0, == count, count - 1
        SCOPED_TRACE(std::string(method ? "method" : "field") +
                     (which == 0 ? " name_index" : " descriptor_index") +
                     (value == 0   ? " 0"
                      : value == 1 ? " == count"
                                   : " ok"));
        // A new writer for each combination, since the pool count must be the same for all of
        // them.
        ClassWriter w = base();
        uint16_t n = w.utf8("m");
        uint16_t d = w.utf8("I");
        uint16_t count = w.nextIndex();
        // With "m" at #5 and "I" at #6 the count is 7, so the three values tried are 0, 7 and 6.
        // The last valid index is the descriptor itself, which also passes as a name because only
        // the range is checked.
        uint16_t v = value == 0 ? 0 : value == 1 ? count : uint16_t(count - 1);
        // One index takes the value under test while the other keeps its good value, so the result
        // depends on a single field.
        cfw::Member m{0x0001, which == 0 ? v : n, which == 1 ? v : d, {}};
        // One good member first, so the bad one is not the only one.
        (method ? w.methods : w.fields).push_back({0x0002, n, d, {}});
        (method ? w.methods : w.fields).push_back(m);
        EXPECT_EQ(readCode(w.bytes()),
                  value == 2 ? ERR_NONE : ERR_BAD_CP_INDEX);
      }
}

TEST(ReadClassFile, MembersAndTheirAttributes) {
  ClassWriter w = base();
  uint16_t seven = w.integer(7);
  uint16_t ioe = w.cls("java/io/IOException");
  w.fields.push_back(
      {0x0019, w.utf8("X"), w.utf8("I"), {w.constantValue(seven)}});
  w.fields.push_back({0x0002, w.utf8("y"), w.utf8("J"), {}});
  // The calls inside the braces add entries to the pool while the member is being built. An
  // initializer list is evaluated from left to right, so the pool order is fixed, but the test
  // uses names and returned indices and does not depend on it.
  w.methods.push_back({0x0001,
                       w.utf8("run"),
                       w.utf8("()V"),
                       {w.code(1, 2, {0x00, 0xB1}), w.exceptions({ioe})}});
  w.methods.push_back({0x0401, w.utf8("abs"), w.utf8("()V"), {}});
  uint16_t src = w.utf8("T.java");
  w.attributes.push_back(w.sourceFile(src));
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();

  ASSERT_EQ(cf->fields_count, 2);
  EXPECT_EQ(cf->fields[0].access_flags, 0x0019);
  EXPECT_STREQ(cp_utf8(cf, cf->fields[0].name_index), "X");
  EXPECT_STREQ(cp_utf8(cf, cf->fields[0].descriptor_index), "I");
  ASSERT_EQ(cf->fields[0].attributes_count, 1);
  // The attribute array holds pointers to records, so an element has to be checked for its kind
  // before the fields of that kind mean anything.
  const AttributeInfo *cv = cf->fields[0].attributes[0];
  EXPECT_TRUE(isAttribute(cf, cv, "ConstantValue"));
  EXPECT_EQ(cv->attribute_length, 2u);
  EXPECT_EQ(cv->constantvalue_index, seven);
  EXPECT_EQ(cf->fields[1].attributes_count, 0);
  EXPECT_EQ(cf->fields[1].attributes, nullptr);

  ASSERT_EQ(cf->methods_count, 2);
  const MethodInfo &run = cf->methods[0];
  EXPECT_STREQ(cp_utf8(cf, run.name_index), "run");
  ASSERT_EQ(run.attributes_count, 2);
  const AttributeInfo *code = run.attributes[0];
  EXPECT_TRUE(isAttribute(cf, code, "Code"));
  // The fixed part of a Code body is 12 bytes: max_stack and max_locals 4, code_length 4,
  // exception_table_length 2 and attributes_count 2. The two code bytes make it 14.
  EXPECT_EQ(code->attribute_length, 12u + 2u);
  EXPECT_EQ(code->max_stack, 1);
  EXPECT_EQ(code->max_locals, 2);
  ASSERT_EQ(code->code_length, 2u);
  EXPECT_EQ(code->code[0], 0x00);
  EXPECT_EQ(code->code[1], 0xB1);
  EXPECT_EQ(code->exception_table_length, 0);
  // A count of 0 goes with a null array, so loops must be driven by the count and must not touch
  // the pointer first.
  EXPECT_EQ(code->exception_table, nullptr);
  EXPECT_EQ(code->attributes_count, 0);
  EXPECT_EQ(code->attributes, nullptr);
  const AttributeInfo *ex = run.attributes[1];
  EXPECT_TRUE(isAttribute(cf, ex, "Exceptions"));
  ASSERT_EQ(ex->number_of_exceptions, 1);
  EXPECT_EQ(ex->exception_index_table[0], ioe);
  EXPECT_EQ(cf->methods[1].access_flags, 0x0401);
  EXPECT_EQ(cf->methods[1].attributes, nullptr);

  ASSERT_EQ(cf->attributes_count, 1);
  EXPECT_TRUE(isAttribute(cf, cf->attributes[0], "SourceFile"));
  EXPECT_EQ(cf->attributes[0]->sourcefile_index, src);
}

// ---------------------------------------------------------------------------
// Attributes.

// A class whose one method carries the given attributes; the pool is base()
// plus whatever the builder adds.
Bytes withMethodAttributes(
    const std::function<std::vector<Bytes>(ClassWriter &)> &build) {
  ClassWriter w = base();
  // The name and descriptor are added before build runs. If they came after it, an index the
  // builder took from nextIndex() would be a valid entry by the time the file is written, and the
  // "== count" cases would no longer fail.
  uint16_t n = w.utf8("m");
  uint16_t d = w.utf8("()V");
  std::vector<Bytes> attributes = build(w);
  w.methods.push_back({0x0009, n, d, attributes});
  return w.bytes();
}

TEST(ReadAttribute, IndexChecksAndCodes) {
  using Build = std::function<std::vector<Bytes>(ClassWriter &)>;
  struct Case {
    const char *what;
    Build build;
    int rc;
  };
  // In every case the final pool count is w.nextIndex() after the builder
  // ran; builders that need "== count" add every entry first.
  const Case cases[] = {
      {"attribute_name_index 0",
       [](ClassWriter &) {
         return std::vector<Bytes>{ClassWriter::attribute(0, {})};
       },
       ERR_BAD_CP_INDEX},
      {"attribute_name_index == count",
       [](ClassWriter &w) {
         return std::vector<Bytes>{ClassWriter::attribute(w.nextIndex(), {})};
       },
       ERR_BAD_CP_INDEX},
      {"attribute_name_index count - 1",
       [](ClassWriter &w) {
         uint16_t last = w.utf8("Synthetic");
         return std::vector<Bytes>{ClassWriter::attribute(last, {})};
       },
       ERR_NONE},
      {"SourceFile index 0",
       [](ClassWriter &w) { return std::vector<Bytes>{w.sourceFile(0)}; },
       ERR_BAD_CP_INDEX},
      {"SourceFile index == count",
       [](ClassWriter &w) {
         // Adding the attribute's name first means sourceFile needs no new entry. nextIndex() is
         // then already the final count and the index is exactly one too high.
         w.name("SourceFile");
         return std::vector<Bytes>{w.sourceFile(w.nextIndex())};
       },
       ERR_BAD_CP_INDEX},
      {"SourceFile index count - 1",
       [](ClassWriter &w) {
         // The last valid index is the "SourceFile" string itself, which the reader accepts since
         // it does not ask what the index names beyond its range.
         w.name("SourceFile");
         return std::vector<Bytes>{w.sourceFile(uint16_t(w.nextIndex() - 1))};
       },
       ERR_NONE},
      {"ConstantValue index 0",
       [](ClassWriter &w) { return std::vector<Bytes>{w.constantValue(0)}; },
       ERR_BAD_CP_INDEX},
      {"ConstantValue index == count",
       [](ClassWriter &w) {
         w.name("ConstantValue");
         return std::vector<Bytes>{w.constantValue(w.nextIndex())};
       },
       ERR_BAD_CP_INDEX},
      {"Exceptions, first index 0",
       [](ClassWriter &w) {
         // The second index is good, so the error must come from the first entry and not just from
         // the last one looked at.
         return std::vector<Bytes>{w.exceptions({0, 2})};
       },
       ERR_BAD_CP_INDEX},
      {"Exceptions, second index == count",
       [](ClassWriter &w) {
         // Index 2 passes and the second entry fails, which shows that the check runs for the
         // whole table.
         w.name("Exceptions");
         return std::vector<Bytes>{w.exceptions({2, w.nextIndex()})};
       },
       ERR_BAD_CP_INDEX},
      {"Exceptions, none",
       [](ClassWriter &w) { return std::vector<Bytes>{w.exceptions({})}; },
       ERR_NONE},
      {"Code length 0",
       [](ClassWriter &w) { return std::vector<Bytes>{w.code(0, 0, {})}; },
       ERR_CODE_LENGTH_ZERO},
      {"catch_type 0",
       [](ClassWriter &w) {
         // For catch_type, 0 is a legal value that stands for a handler catching everything. It is
         // the exception to the rule that pool index 0 is refused.
         return std::vector<Bytes>{w.code(1, 1, {0xB1}, {{0, 1, 0, 0}})};
       },
       ERR_NONE},
      {"catch_type == count",
       [](ClassWriter &w) {
         // The first row is fine and the second has the index equal to the count, so the check has
         // to reach past the first row.
         w.name("Code");
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {{0, 1, 0, 2}, {0, 1, 0, w.nextIndex()}})};
       },
       ERR_BAD_CP_INDEX},
      {"catch_type count - 1",
       [](ClassWriter &w) {
         w.name("Code");
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {{0, 1, 0, uint16_t(w.nextIndex() - 1)}})};
       },
       ERR_NONE},
      {"code offsets are not validated",
       [](ClassWriter &w) {
         // The code is one byte long, yet the table offsets run up to 0xFFFF. The reader stores
         // them unchecked, so code that uses them as positions in the bytecode has to compare them
         // with code_length.
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {{0xFFFF, 0xFFFE, 0xFFFD, 0}},
                    {w.lineNumberTable({{0xFFFF, 0}}),
                     w.localVariableTable({{0xFFFF, 0xFFFF, 1, 1, 0xFFFF}})})};
       },
       ERR_NONE},
      {"LocalVariableTable name_index 0",
       [](ClassWriter &w) {
         // The first row is valid and the second has name index 0, so each row must be checked and
         // not only the first. The slot index at the end of a row is a local variable number,
         // where 0 is normal.
         return std::vector<Bytes>{w.code(
             1, 1, {0xB1}, {},
             {w.localVariableTable({{0, 1, 1, 1, 0}, {0, 1, 0, 1, 0}})})};
       },
       ERR_BAD_CP_INDEX},
      {"LocalVariableTable descriptor_index == count",
       [](ClassWriter &w) {
         // Both attribute names must be in the pool before nextIndex() is taken, because the Code
         // and the table inside it each need one.
         w.name("Code");
         w.name("LocalVariableTable");
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {},
                    {w.localVariableTable({{0, 1, 1, w.nextIndex(), 0}})})};
       },
       ERR_BAD_CP_INDEX},
      {"LineNumberTable is not validated",
       [](ClassWriter &w) {
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {},
                    {w.lineNumberTable({{0, 0}, {0xFFFF, 0xFFFF}})})};
       },
       ERR_NONE},
      {"nested attribute with a bad name index",
       [](ClassWriter &w) {
         // The nested list goes through the same name check as a top-level one, and its error
         // becomes the result of the whole read.
         return std::vector<Bytes>{
             w.code(1, 1, {0xB1}, {}, {ClassWriter::attribute(0, {})})};
       },
       ERR_BAD_CP_INDEX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readCode(withMethodAttributes(c.build)), c.rc);
  }
}

TEST(ReadAttribute, CodeBodyModel) {
  ClassWriter w = base();
  uint16_t ex = w.cls("java/lang/Exception");
  uint16_t n = w.utf8("m");
  uint16_t d = w.utf8("()V");
  uint16_t var = w.utf8("x");
  uint16_t type = w.utf8("I");
  Bytes code = w.code(3, 4, {0x03, 0x3B, 0xB1}, {{0, 2, 2, ex}, {1, 2, 2, 0}},
                      {w.lineNumberTable({{0, 10}, {2, 11}}),
                       w.localVariableTable({{1, 2, var, type, 0}})});
  w.methods.push_back({0x0009, n, d, {code}});
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();
  const AttributeInfo *a = cf->methods[0].attributes[0];
  // The stored length leaves out the six bytes in front of the body: two for the name index and
  // four for the length.
  EXPECT_EQ(a->attribute_length, uint32_t(code.size() - 6));
  EXPECT_EQ(a->max_stack, 3);
  EXPECT_EQ(a->max_locals, 4);
  ASSERT_EQ(a->code_length, 3u);
  EXPECT_EQ(Bytes(a->code, a->code + 3), (Bytes{0x03, 0x3B, 0xB1}));
  ASSERT_EQ(a->exception_table_length, 2);
  const ExceptionTableEntry &e0 = a->exception_table[0];
  EXPECT_EQ(e0.start_pc, 0);
  EXPECT_EQ(e0.end_pc, 2);
  EXPECT_EQ(e0.handler_pc, 2);
  // The catch type is the index of the Class entry, not of the name in front of it.
  EXPECT_EQ(e0.catch_type, ex);
  EXPECT_EQ(a->exception_table[1].start_pc, 1);
  EXPECT_EQ(a->exception_table[1].catch_type, 0);
  ASSERT_EQ(a->attributes_count, 2);
  const AttributeInfo *lnt = a->attributes[0];
  EXPECT_TRUE(isAttribute(cf, lnt, "LineNumberTable"));
  ASSERT_EQ(lnt->line_number_table_length, 2);
  EXPECT_EQ(lnt->line_number_table[1].start_pc, 2);
  EXPECT_EQ(lnt->line_number_table[1].line_number, 11);
  const AttributeInfo *lvt = a->attributes[1];
  EXPECT_TRUE(isAttribute(cf, lvt, "LocalVariableTable"));
  ASSERT_EQ(lvt->local_variable_table_length, 1);
  const LocalVariableEntry &v = lvt->local_variable_table[0];
  EXPECT_EQ(v.start_pc, 1);
  EXPECT_EQ(v.length, 2);
  EXPECT_EQ(v.name_index, var);
  EXPECT_EQ(v.descriptor_index, type);
  EXPECT_EQ(v.index, 0);
}

TEST(ReadAttribute, EmptyTablesAreNull) {
  ClassWriter w = base();
  // Exceptions normally belongs to a method, but it is parsed inside a Code as well: an attribute
  // is recognised by its name and not by where it stands.
  Bytes code = w.code(
      0, 0, {0xB1}, {},
      {w.lineNumberTable({}), w.localVariableTable({}), w.exceptions({})});
  w.methods.push_back({0x0009, w.utf8("m"), w.utf8("()V"), {code}});
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const AttributeInfo *a = r.model->methods[0].attributes[0];
  ASSERT_EQ(a->attributes_count, 3);
  EXPECT_EQ(a->attributes[0]->line_number_table_length, 0);
  EXPECT_EQ(a->attributes[0]->line_number_table, nullptr);
  EXPECT_EQ(a->attributes[1]->local_variable_table_length, 0);
  EXPECT_EQ(a->attributes[1]->local_variable_table, nullptr);
  EXPECT_EQ(a->attributes[2]->number_of_exceptions, 0);
  EXPECT_EQ(a->attributes[2]->exception_index_table, nullptr);
}

// The six kinds are parsed by their structure: a stored length that
// disagrees with the body is kept and not used.
TEST(ReadAttribute, LineNumberTableLengthDisagreeingWithItsCount) {
  // The real body is ten bytes, a count and two rows of four, and none of these lengths is right.
  // 0 and 3 would stop too early, 100 and 0xFFFFFFFF would run past the end of the file if the
  // length were used.
  for (uint32_t stored : {0u, 3u, 100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("attribute_length " + std::to_string(stored));
    ClassWriter w = base();
    Bytes body;
    cfw::u2(body, 2);
    for (uint16_t v : {0, 7, 1, 8})
      cfw::u2(body, v);
    uint16_t src = w.utf8("T.java");
    w.attributes.push_back(
        ClassWriter::attribute(w.name("LineNumberTable"), body, stored));
    // This attribute acts as the marker for the stream position. Its index is read correctly only
    // if the reader moved on by the ten bytes it parsed.
    w.attributes.push_back(w.sourceFile(src));
    Result r = readFrom(w.bytes());
    ASSERT_EQ(r.rc, ERR_NONE);
    const AttributeInfo *lnt = r.model->attributes[0];
    // Since the stored number is kept even when it is wrong, it must not be used as the size of
    // the parsed table.
    EXPECT_EQ(lnt->attribute_length, stored);
    ASSERT_EQ(lnt->line_number_table_length, 2);
    EXPECT_EQ(lnt->line_number_table[1].line_number, 8);
    EXPECT_EQ(r.model->attributes[1]->sourcefile_index, src)
        << "the next attribute follows the entries, not the length";
  }
}

// Unrecognised attributes: the stream moves on by attribute_length bytes,
// on a file and on a pipe alike.
TEST(ReadAttribute, UnrecognisedAttributeIsSkippedByItsLength) {
  struct Case {
    const char *what;
    std::string name;
    Bytes body;
  };
  // The names are close to known ones on purpose: matching has to compare the whole string with
  // its case and length, so a prefix test would take "CodeX" for Code. The zero bytes in the
  // bodies would then be parsed as a table.
  const Case cases[] = {
      {"length 10", "Foo", Bytes(10, 0xFF)},
      {"length 0", "Synthetic", {}},
      {"lower-case code", "code", {0x00, 0x00}},
      {"Code with more characters", "CodeX", {0x00, 0x00, 0x00, 0x00}},
      {"Code with a blank", "Code ", {}},
      {"SourceFil", "SourceFil", {0x00}},
      {"large", "Big", Bytes(100000, 0x01)},
  };
  for (bool pipe : {false, true})
    for (const Case &c : cases) {
      // A pipe on Linux holds 64 KiB by default, and 60000 leaves room for the rest of the class
      // file.
      if (pipe && c.body.size() > 60000)
        continue; // does not fit a pipe's buffer
      SCOPED_TRACE(c.what + std::string(pipe ? " (pipe)" : " (file)"));
      ClassWriter w = base();
      uint16_t src = w.utf8("T.java");
      uint16_t name = w.utf8(c.name);
      w.attributes.push_back(ClassWriter::attribute(name, c.body));
      w.attributes.push_back(w.sourceFile(src));
      Result r = readFrom(w.bytes(), pipe);
      ASSERT_EQ(r.rc, ERR_NONE);
      ASSERT_EQ(r.model->attributes_count, 2);
      const AttributeInfo *skipped = r.model->attributes[0];
      EXPECT_EQ(skipped->attribute_name_index, name);
      EXPECT_EQ(skipped->attribute_length, c.body.size());
      // A skipped attribute keeps only its name index and length; the body is not stored. The
      // fields of the known kinds stay zero, so they can be tested without first looking up the
      // name.
      EXPECT_EQ(skipped->code, nullptr);
      EXPECT_EQ(skipped->attributes, nullptr);
      EXPECT_EQ(r.model->attributes[1]->sourcefile_index, src);
    }
}

TEST(ReadAttribute, VerboseNoteOnSkippedAttributes) {
  ClassWriter w = base();
  uint16_t src = w.utf8("T.java");
  uint16_t synthetic = w.utf8("Synthetic");
  // A quote and a %s inside the name. They have to appear unchanged in the note, which shows that
  // the name is printed as text and not taken as a format string.
  uint16_t odd = w.utf8("a\"b%s");
  w.attributes.push_back(ClassWriter::attribute(synthetic, {}));
  w.attributes.push_back(w.sourceFile(src));
  w.attributes.push_back(ClassWriter::attribute(odd, {1, 2, 3}));
  w.methods.push_back(
      {0x0009,
       w.utf8("m"),
       w.utf8("()V"),
       {w.code(0, 0, {0xB1}, {}, {ClassWriter::attribute(synthetic, {9})})}});
  const Bytes data = w.bytes();
  {
    vt::OptionsGuard guard(OPT_LVT | OPT_LNT | OPT_VERBOSE);
    // Starts at a value other than the expected one, so the check below cannot pass unless the
    // reader really ran and set it.
    int rc = -1;
    std::string note = captureErrfile([&] { rc = readCode(data); });
    EXPECT_EQ(rc, ERR_NONE);
    // File order: the method's nested attribute comes before the class's.
    EXPECT_EQ(note, "Ignoring attribute \"Synthetic\"\n"
                    "Ignoring attribute \"Synthetic\"\n"
                    "Ignoring attribute \"a\"b%s\"\n");
  }
  {
    vt::OptionsGuard guard(OPT_LVT | OPT_LNT);
    int rc = -1;
    std::string note = captureErrfile([&] { rc = readCode(data); });
    EXPECT_EQ(rc, ERR_NONE);
    EXPECT_EQ(note, "") << "no note without -v";
  }
}

// A class whose attributes are a BootstrapMethods with body (its stored
// length given or the body's size) and then SourceFile #1; in a later file
// the pool holds a MethodHandle.
Bytes bootstrapFile(const Bytes &body, bool later = true,
                    std::optional<uint32_t> length = {}) {
  ClassWriter w = base();
  // The MethodHandle is the one thing that makes this a later file: the mark comes from the kinds
  // of constants in the pool, as the version number is not touched here.
  if (later)
    w.rawEntry({15, 6, 0x00, 0x01});
  uint16_t name = w.utf8("BootstrapMethods");
  w.attributes.push_back(ClassWriter::attribute(name, body, length));
  // Index 1 is the string "T". The attribute serves as a marker: it is found with this value only
  // if the reader left the one before it at the right byte.
  w.attributes.push_back(w.sourceFile(1));
  return w.bytes();
}

// Spells out a body as 16-bit numbers, high byte first, so the rows in the tables below can be
// read as values and not as pairs of bytes.
Bytes u2s(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values)
    cfw::u2(b, v);
  return b;
}

// In a later file the rows are read within attribute_length: whole rows
// are kept, the rest is marked as cut off, and the attribute takes exactly
// its length, whatever its counts claim.
TEST(ReadAttribute, BootstrapMethodsWithinTheirLength) {
  struct Row {
    uint16_t ref;
    std::vector<uint16_t> arguments;
  };
  struct Case {
    const char *what;
    Bytes body;
    // The count as the file claims it. It is kept apart from the number of rows read, and may be
    // much larger than the array that exists.
    uint16_t count;
    std::vector<Row> rows;
    // True when the bytes ran out before the claimed rows did. Bytes left over behind the last row
    // do not count as a cut.
    bool cut;
  };
  // In {3, 3, 1, 7, 3} the count claims three rows. The first has reference 3 and the one argument
  // 7; the second has a reference but no argument count, so one row is kept and the cut is marked.
  // In {1, 3, 3, 1, 2} the only row wants three arguments and two are there, so the whole row is
  // dropped and none is kept.
  const Case cases[] = {
      {"two whole rows",
       u2s({2, 3, 2, 1, 2, 3, 0}),
       2,
       {{3, {1, 2}}, {3, {}}},
       false},
      {"no rows", u2s({0}), 0, {}, false},
      {"no room for the count", {}, 0, {}, true},
      {"half a count", {0x00}, 0, {}, true},
      {"a row header cut off", u2s({3, 3, 1, 7, 3}), 3, {{3, {7}}}, true},
      {"arguments cut off", u2s({1, 3, 3, 1, 2}), 1, {}, true},
      {"a count far past the bytes",
       u2s({0xFFFF, 3, 0}),
       0xFFFF,
       {{3, {}}},
       true},
      {"bytes after the rows",
       u2s({1, 3, 0, 0xAAAA, 0xBBBB}),
       1,
       {{3, {}}},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vt::OptionsGuard guard(OPT_VERBOSE);
    Result r;
    std::string note =
        captureErrfile([&] { r = readFrom(bootstrapFile(c.body)); });
    ASSERT_EQ(r.rc, ERR_NONE);
    EXPECT_EQ(note, "") << "read, not ignored";
    const ClassFile *cf = r.model.get();
    ASSERT_TRUE(cf->later_kinds);
    ASSERT_EQ(cf->attributes_count, 2);
    const AttributeInfo *a = cf->attributes[0];
    EXPECT_EQ(a->attribute_length, c.body.size());
    EXPECT_EQ(a->num_bootstrap_methods, c.count);
    // Loops over the rows must use this number and not num_bootstrap_methods: with the claim of
    // 0xFFFF there is a single row to read.
    ASSERT_EQ(a->bootstrap_methods_read, c.rows.size());
    EXPECT_EQ(a->bootstrap_methods_cut, c.cut);
    if (c.count == 0) {
      EXPECT_EQ(a->bootstrap_methods, nullptr);
    }
    for (size_t i = 0; i < c.rows.size(); i++) {
      const BootstrapMethod &m = a->bootstrap_methods[i];
      EXPECT_EQ(m.bootstrap_method_ref, c.rows[i].ref);
      ASSERT_EQ(m.num_bootstrap_arguments, c.rows[i].arguments.size());
      // A row without arguments has a null array, in line with the other empty tables of the
      // model.
      EXPECT_EQ(m.bootstrap_arguments == nullptr, c.rows[i].arguments.empty());
      for (size_t k = 0; k < c.rows[i].arguments.size(); k++)
        EXPECT_EQ(m.bootstrap_arguments[k], c.rows[i].arguments[k]);
    }
    EXPECT_EQ(cf->attributes[1]->sourcefile_index, 1)
        << "the next attribute starts right after the length";
  }
  // A length past the end of the file is a block cut off.
  EXPECT_EQ(readCode(bootstrapFile(u2s({0}), true, 1000)), ERR_READ);
}

// In a file of classic kinds only, BootstrapMethods is an attribute like any
// unknown one: skipped by its length, with the note under -v.
TEST(ReadAttribute, BootstrapMethodsOfAClassicFileAreIgnored) {
  vt::OptionsGuard guard(OPT_VERBOSE);
  Result r;
  std::string note = captureErrfile([&] {
    // The body is a valid table with one row, and the fields below must still be empty. The pool
    // alone decides whether it is parsed.
    r = readFrom(bootstrapFile(u2s({1, 3, 0}), false));
  });
  ASSERT_EQ(r.rc, ERR_NONE);
  EXPECT_EQ(note, "Ignoring attribute \"BootstrapMethods\"\n");
  const AttributeInfo *a = r.model->attributes[0];
  EXPECT_EQ(a->num_bootstrap_methods, 0);
  EXPECT_EQ(a->bootstrap_methods, nullptr);
  EXPECT_EQ(r.model->attributes[1]->sourcefile_index, 1);
}

// An attribute name index that names no Utf8 (another kind of constant, or
// the empty slot after a Long) is treated as unrecognised: skipped by its
// length, noted with an empty name under -v.
TEST(ReadAttribute, NameIndexOfNoUtf8IsUnrecognised) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    ClassWriter w = base(); // #2 is a Class
    uint16_t src = w.utf8("T.java");
    // The Long takes #6 and #7, and #7 is inside the pool range, so it passes the index check.
    // Only the look at its tag, 0, shows that there is no name.
    uint16_t big = w.longValue(5); // big + 1 is the empty slot
    uint16_t seven = w.integer(7);
    // The three cases in turn have 2, 1 and 0 bytes of body, so a skip that did not use the length
    // would lose its place before the SourceFile is reached.
    w.attributes.push_back(ClassWriter::attribute(2, {0xAA, 0xBB}));
    w.attributes.push_back(ClassWriter::attribute(uint16_t(big + 1), {0xCC}));
    w.attributes.push_back(ClassWriter::attribute(seven, {}));
    w.attributes.push_back(w.sourceFile(src));
    const Bytes data = w.bytes();
    vt::OptionsGuard guard(OPT_LVT | OPT_LNT | OPT_VERBOSE);
    Result r{-1, nullptr};
    std::string note = captureErrfile([&] { r = readFrom(data, pipe); });
    ASSERT_EQ(r.rc, ERR_NONE);
    EXPECT_EQ(note, "Ignoring attribute \"\"\n"
                    "Ignoring attribute \"\"\n"
                    "Ignoring attribute \"\"\n");
    ASSERT_EQ(r.model->attributes_count, 4);
    EXPECT_EQ(r.model->attributes[0]->attribute_length, 2u);
    EXPECT_EQ(r.model->attributes[1]->attribute_name_index, big + 1);
    EXPECT_EQ(r.model->attributes[3]->sourcefile_index, src);
  }
}

TEST(ReadAttribute, CutOff) {
  struct Case {
    const char *what;
    std::function<Bytes()> make;
    int rc;
  };
  // Puts one attribute at the very end of the file and cuts drop bytes from it. With an empty
  // body, dropping 2 cuts into the four length bytes, 4 removes the length and 6 removes the whole
  // attribute, while the count in front of it still says there is one.
  auto classAttribute = [](const std::string &name, const Bytes &body,
                           std::optional<uint32_t> stored, size_t drop) {
    ClassWriter w = base();
    uint16_t n = w.utf8(name);
    w.attributes.push_back(ClassWriter::attribute(n, body, stored));
    Bytes b = w.bytes();
    b.resize(b.size() - drop);
    return b;
  };
  const Case cases[] = {
      {"unrecognised, 5 of 10 bytes there",
       [&] { return classAttribute("Foo", Bytes(5, 0), 10, 0); }, ERR_READ},
      {"unrecognised, none of 1 byte there",
       [&] { return classAttribute("Foo", {}, 1, 0); }, ERR_READ},
      {"unrecognised, claims 4 GiB",
       [&] { return classAttribute("Foo", Bytes(3, 0), 0xFFFFFFFF, 0); },
       ERR_READ},
      {"unrecognised, claims 2 GiB",
       [&] { return classAttribute("Foo", Bytes(3, 0), 0x80000000, 0); },
       ERR_READ},
      {"inside attribute_length",
       [&] { return classAttribute("Foo", {}, {}, 2); }, ERR_EOF},
      {"after attribute_name_index",
       [&] { return classAttribute("Foo", {}, {}, 4); }, ERR_EOF},
      {"the attribute missing",
       [&] { return classAttribute("Foo", {}, {}, 6); }, ERR_EOF},
      {"SourceFile without its index",
       [&] { return classAttribute("SourceFile", {}, 2, 0); }, ERR_EOF},
      {"Code without its code bytes",
       [&] {
         // The body gives max_stack 1, max_locals 1 and a code length of 4, followed by a single
         // code byte. The code array is a run of bytes, so its shortage is ERR_READ and not
         // ERR_EOF.
         return classAttribute("Code", {0, 1, 0, 1, 0, 0, 0, 4, 0xB1}, {}, 0);
       },
       ERR_READ},
      {"Code without its exception table length",
       [&] {
         return classAttribute("Code", {0, 1, 0, 1, 0, 0, 0, 1, 0xB1}, {}, 0);
       },
       ERR_EOF},
      {"Code inside its exception table",
       [&] {
         // One handler is announced, which takes eight bytes, and five are there. The input ends
         // in the middle of its third number, handler_pc.
         return classAttribute(
             "Code", {0, 1, 0, 1, 0, 0, 0, 1, 0xB1, 0, 1, 0, 0, 0, 1, 0}, {},
             0);
       },
       ERR_EOF},
      {"Code without its attributes_count",
       [&] {
         return classAttribute("Code", {0, 1, 0, 1, 0, 0, 0, 1, 0xB1, 0, 0}, {},
                               0);
       },
       ERR_EOF},
      {"Code claiming 4 GiB of code",
       [&] {
         return classAttribute(
             "Code", {0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0xB1}, {}, 0);
       },
       ERR_READ},
      {"Code claiming 2 GiB of code",
       [&] {
         // 0x80000000 is the smallest length with the top bit set. It would turn negative in a
         // signed 32-bit number, so this case and the 4 GiB one test different edges.
         return classAttribute("Code", {0, 1, 0, 1, 0x80, 0, 0, 0, 0xB1}, {},
                               0);
       },
       ERR_READ},
      {"Exceptions, bad first index, then the end",
       [&] {
         // Two entries are announced, the first is 0 and the second does not exist. The index
         // error wins because the first entry is checked before the second is read.
         return classAttribute("Exceptions", {0, 2, 0, 0}, {}, 0);
       },
       ERR_BAD_CP_INDEX},
      {"Exceptions without its entries",
       [&] {
         return classAttribute("Exceptions", {0, 2, 0, 2}, {}, 0);
       },
       ERR_EOF},
      {"LineNumberTable inside an entry",
       [&] {
         // The row has its start_pc and one byte of its line number.
         return classAttribute("LineNumberTable", {0, 1, 0, 0, 0}, {}, 0);
       },
       ERR_EOF},
      {"LocalVariableTable inside an entry",
       [&] {
         // The row ends behind its name index, which is 1 and valid, so the result is the missing
         // descriptor index and not a bad one.
         return classAttribute("LocalVariableTable", {0, 1, 0, 0, 0, 1, 0, 1},
                               {}, 0);
       },
       ERR_EOF},
  };
  for (bool pipe : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? " (pipe)" : " (file)"));
      EXPECT_EQ(readCode(c.make(), pipe), c.rc);
    }
}

// attribute_name_index is checked before attribute_length is read.
TEST(ReadAttribute, NameIndexIsCheckedBeforeTheLength) {
  for (uint16_t bad : {uint16_t(0), uint16_t(5), uint16_t(0xFFFF)}) {
    SCOPED_TRACE(bad);
    ClassWriter w = base(); // count 5
    Bytes data = w.bytes();
    // The class has no attributes, so its last two bytes are the count 0. They are replaced by the
    // count 1, and the file then ends right behind the bad name index.
    data.resize(data.size() - 2); // attributes_count 0 goes
    cfw::u2(data, 1);
    cfw::u2(data, bad);
    EXPECT_EQ(readCode(data), ERR_BAD_CP_INDEX);
    // Adds half of the length field. The outcome must not change, since the name index already
    // decided it.
    cfw::u2(data, 0);
    EXPECT_EQ(readCode(data), ERR_BAD_CP_INDEX);
  }
}

TEST(ReadAttribute, FileEndingInsideAMethodsLocalVariableTable) {
  ClassWriter w = base();
  uint16_t n = w.utf8("m");
  uint16_t d = w.utf8("()V");
  w.methods.push_back(
      {0x0009,
       n,
       d,
       {w.code(0, 1, {0xB1}, {}, {w.localVariableTable({{0, 1, n, d, 0}})})}});
  Bytes data = w.bytes();
  ASSERT_EQ(readCode(data), ERR_NONE);
  // The class's attributes_count (2 bytes) goes, and then part of the
  // entry: a byte of index, index and descriptor_index, all but one byte.
  for (size_t drop : {size_t(2 + 1), size_t(2 + 4), size_t(2 + 9)}) {
    // A row has ten bytes. Dropping 3 leaves one byte of the last field, dropping 6 removes index
    // and descriptor_index whole, and dropping 11 leaves a single byte of the row.
    SCOPED_TRACE("dropped " + std::to_string(drop));
    Bytes cut(data.begin(), data.end() - long(drop));
    EXPECT_EQ(readCode(cut), ERR_EOF);
  }
}

// A long code array is read whole (the reader takes it in growing chunks).
TEST(ReadAttribute, LargeCodeArray) {
  // The odd size makes the last chunk a short one, which a reader that works in round steps has to
  // handle apart.
  Bytes bytecode(3 * 1024 * 1024 + 5);
  for (size_t i = 0; i < bytecode.size(); i++)
    bytecode[i] = uint8_t(i % 251);
  ClassWriter w = base();
  w.methods.push_back(
      {0x0009, w.utf8("m"), w.utf8("()V"), {w.code(0, 0, bytecode)}});
  Bytes data = w.bytes();
  Result r = readFrom(data);
  ASSERT_EQ(r.rc, ERR_NONE);
  const AttributeInfo *a = r.model->methods[0].attributes[0];
  ASSERT_EQ(a->code_length, bytecode.size());
  // memcmp inside EXPECT_TRUE keeps a failure from printing three megabytes.
  EXPECT_TRUE(std::memcmp(a->code, bytecode.data(), bytecode.size()) == 0);
  // Cut inside the second and the third MiB of code, and 1 byte short.
  for (size_t keep : {size_t(1500000), size_t(3100000), data.size() - 7}) {
    // Behind the code come six bytes: the exception table length, the attribute count of the Code
    // and that of the class. Dropping seven therefore takes one code byte, and the error is still
    // ERR_READ.
    Bytes cut(data.begin(), data.begin() + long(keep));
    EXPECT_EQ(readCode(cut), ERR_READ);
  }
}

// A Code attribute claiming 4 GiB of code in a file of a few bytes fails
// with ERR_READ without a matching allocation: run in a child whose address
// space is capped well below 4 GiB (not under AddressSanitizer, whose shadow
// memory needs more).
TEST(ReadAttribute, HugeCodeLengthDoesNotAllocateIt) {
#ifdef VORPEX_TEST_ASAN
  GTEST_SKIP() << "address-space limit not usable under AddressSanitizer";
#else
  ClassWriter w = base();
  // The claimed code length is 0xFFFFFFF0 and three code bytes follow. Allocating the claim before
  // reading would fail under the limit below and give another code than ERR_READ.
  Bytes body = {0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0, 0xB1, 0xB1, 0xB1};
  w.methods.push_back({0x0009,
                       w.utf8("m"),
                       w.utf8("()V"),
                       {ClassWriter::attribute(w.name("Code"), body)}});
  const Bytes data = w.bytes();
  // Empties the stdio buffers before the fork, so the child does not inherit output that is still
  // waiting to be written.
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The soft and the hard limit are both 512 MiB. Setting them in the child keeps the test
    // program itself free of the cap.
    struct rlimit limit = {512ul << 20, 512ul << 20};
    setrlimit(RLIMIT_AS, &limit);
    FilePtr f = cfw::openBytes(data);
    ClassFile *cf = nullptr;
    int rc = readClassFile(vt::lc(), f.get(), &cf);
    // _exit ends the child without running exit handlers or returning into the test framework. The
    // reader's code travels as the exit status, which carries eight bits.
    _exit(rc);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  // Tells a normal end from death by a signal, since the exit status means nothing in the second
  // case.
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), ERR_READ);
#endif
}

// Code attributes nested n deep: the method's Code holds a Code, which
// holds a Code, ... n Code attributes in all; the innermost has a
// LineNumberTable unless bare.
Bytes nestedCode(ClassWriter &w, int n, bool bare = true) {
  std::vector<Bytes> inner;
  if (!bare)
    inner.push_back(w.lineNumberTable({{0, 42}}));
  // The innermost Code has max_stack 1 and one code byte; each wrapper has two code bytes and a
  // max_stack one higher. For n = 3 the values from the outside in are 3, 2 and 1, so a test can
  // tell which level it is on.
  Bytes code = w.code(1, 1, {0xB1}, {}, inner);
  for (int k = 1; k < n; k++)
    code = w.code(uint16_t(k + 1), 1, {0x00, 0xB1}, {}, {code});
  return code;
}

TEST(ReadAttribute, CodeNestedInCode) {
  ClassWriter w = base();
  Bytes code = nestedCode(w, 3, false);
  w.methods.push_back({0x0009, w.utf8("m"), w.utf8("()V"), {code}});
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();
  const AttributeInfo *a = cf->methods[0].attributes[0];
  // Walks from the outermost Code inwards and stops at the innermost, which the checks after the
  // loop handle apart because its code is one byte long.
  for (int level = 3; level > 1; level--) {
    ASSERT_TRUE(isAttribute(cf, a, "Code"));
    EXPECT_EQ(a->max_stack, level);
    EXPECT_EQ(a->code_length, 2u);
    ASSERT_EQ(a->attributes_count, 1);
    a = a->attributes[0];
  }
  ASSERT_TRUE(isAttribute(cf, a, "Code"));
  EXPECT_EQ(a->code_length, 1u);
  ASSERT_EQ(a->attributes_count, 1);
  ASSERT_TRUE(isAttribute(cf, a->attributes[0], "LineNumberTable"));
  EXPECT_EQ(a->attributes[0]->line_number_table[0].line_number, 42);
}

// Code inside Code is read at any depth, the deepest with its own
// attributes, in a method, a field and the class alike; the release needs
// no walk of its own.
TEST(ReadAttribute, CodeNestedAtAnyDepth) {
  for (int codes : {16, 17, 18, 24, 200, 5000}) {
    for (bool bare : {true, false}) {
      SCOPED_TRACE(std::to_string(codes) + " Code attributes" +
                   (bare ? "" : ", the innermost with a LineNumberTable"));
      ClassWriter w = base();
      Bytes code = nestedCode(w, codes, bare);
      w.methods.push_back({0x0009, w.utf8("m"), w.utf8("()V"), {code}});
      // The bare chain is used here and in the class, so only the method's chain may end in a
      // LineNumberTable. Index 1 serves as both name and descriptor, which the reader allows.
      w.fields.push_back({0, 1, 1, {nestedCode(w, codes)}});
      w.attributes.push_back(nestedCode(w, codes));
      w.attributes.push_back(w.sourceFile(1)); // after the deepest level
      Result r = readFrom(w.bytes());
      ASSERT_EQ(r.rc, ERR_NONE);
      const ClassFile *cf = r.model.get();
      const AttributeInfo *a = cf->methods[0].attributes[0];
      int depth = 1;
      // Ends at the innermost Code in both variants: a bare one has no attributes, and the other
      // has one that is not a Code.
      while (a->attributes_count == 1 &&
             isAttribute(cf, a->attributes[0], "Code")) {
        a = a->attributes[0];
        depth++;
      }
      EXPECT_EQ(depth, codes);
      EXPECT_EQ(a->max_stack, 1);
      if (!bare) {
        ASSERT_EQ(a->attributes_count, 1);
        EXPECT_EQ(a->attributes[0]->line_number_table[0].line_number, 42);
      }
      ASSERT_EQ(cf->attributes_count, 2);
      EXPECT_EQ(cf->attributes[1]->sourcefile_index, 1);
      EXPECT_TRUE(isAttribute(cf, cf->fields[0].attributes[0], "Code"));
    }
  }
  // A failure deep down ends the whole read with its code.
  ClassWriter w = base();
  w.methods.push_back(
      {0x0009, w.utf8("m"), w.utf8("()V"), {nestedCode(w, 30)}});
  Bytes data = w.bytes();
  // From the end, the class's attribute count takes 2 bytes, the innermost Code 19 and the wrapper
  // around it 20. Dropping 40 leaves one byte of that wrapper's name index, so a 16-bit number is
  // cut and the result is ERR_EOF.
  data.resize(data.size() - 40);
  EXPECT_EQ(readCode(data), ERR_EOF);
}

// The stream is read to its end; what follows the class's attributes is
// ignored.
TEST(ReadClassFile, ExtraTrailingBytesAreIgnored) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    ClassWriter w = base();
    w.attributes.push_back(w.sourceFile(1));
    Bytes data = w.bytes();
    cfw::append(data, {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
    FilePtr f = pipe ? cfw::openPipe(data) : cfw::openBytes(data);
    ClassFile *cf = nullptr;
    ASSERT_EQ(readClassFile(vt::lc(), f.get(), &cf), ERR_NONE);
    // Takes ownership once the read has succeeded; the ASSERT above leaves the test before this
    // line if it has not.
    Model model(cf);
    EXPECT_EQ(cf->attributes[0]->sourcefile_index, 1);
  }
}

// readClassData reads from memory: the same model and the same codes.
TEST(ReadClassData, FromMemory) {
  ClassWriter w = base();
  w.attributes.push_back(w.sourceFile(1));
  const Bytes data = w.bytes();
  ClassFile *cf = nullptr;
  ASSERT_EQ(readClassData(vt::lc(), data.data(), data.size(), &cf), ERR_NONE);
  Model model(cf);
  EXPECT_EQ(cf->attributes[0]->sourcefile_index, 1);
  for (size_t len = 0; len < data.size(); len++) {
    // A pointer value that is never followed. It starts out non-null so that the null found
    // afterwards must have been written by the reader.
    ClassFile *none = reinterpret_cast<ClassFile *>(1);
    int rc = readClassData(vt::lc(), data.data(), len, &none);
    // The stream reader is the reference here: for each shorter length both ways of reading must
    // agree on the code, whatever that code is.
    EXPECT_EQ(rc, readCode(Bytes(data.begin(), data.begin() + long(len))));
    EXPECT_EQ(none, nullptr);
  }
  ClassFile *none = nullptr;
  EXPECT_EQ(readClassData(vt::lc(), nullptr, 0, &none), ERR_EOF);
}

TEST(ReadClassFile, StatusHoldsTheLastStepsResult) {
  // Status is set to a value of its own before each read, so the checks see what this read stored
  // and not what an earlier one left behind.
  vt::lc()->status = -1;
  Bytes badMagic = {0xCA, 0xFE, 0xBA, 0xBF, 0, 0};
  EXPECT_EQ(readCode(badMagic), ERR_NOT_CLASS);
  // The magic was read without trouble and then judged wrong. The status tells how the last
  // reading step went, so the return value is what a caller must look at.
  EXPECT_EQ(vt::lc()->status, ERR_NONE) << "a check's own code is not stored";
  vt::lc()->status = -1;
  EXPECT_EQ(readCode(rawClass(0, {})), ERR_CP_COUNT_ZERO);
  EXPECT_EQ(vt::lc()->status, ERR_NONE);
  vt::lc()->status = -1;
  EXPECT_EQ(readCode({0xCA, 0xFE}), ERR_EOF);
  EXPECT_EQ(vt::lc()->status, ERR_EOF) << "a stream reader's code is stored";
  ClassWriter w = base();
  vt::lc()->status = -1;
  EXPECT_EQ(readCode(w.bytes()), ERR_NONE);
  EXPECT_EQ(vt::lc()->status, ERR_NONE);
}

// ---------------------------------------------------------------------------
// Release.

TEST(FreeClassFile, NullAndPartlyBuiltModels) {
  freeClassFile(vt::lc(), nullptr);

  // Counts set, arrays absent: nothing to walk.
  ClassFile *cf = newClassFile(vt::lc(), 0);
  ASSERT_NE(cf, nullptr);
  EXPECT_EQ(cf->constant_pool, nullptr);
  EXPECT_EQ(cf->constant_pool_count, 0);
  // A count without its array is the state of a model whose read failed between the two. The
  // release must not follow the null pointers, even though the counts say there is something
  // there.
  cf->constant_pool_count = 10;
  cf->methods_count = 5;
  cf->attributes_count = 6;
  freeClassFile(vt::lc(), cf);
  // The next model starts zero-filled again.
  cf = newClassFile(vt::lc(), 100);
  ASSERT_NE(cf, nullptr);
  EXPECT_EQ(cf->constant_pool_count, 0);
  EXPECT_EQ(cf->methods_count, 0);
  freeClassFile(vt::lc(), cf);
}

// readAttribute leaves a partly filled record in the slot on failure, which
// goes with the rest of the model (LeakSanitizer checks it).
TEST(FreeClassFile, PartlyFilledAttributeRecord) {
  ClassWriter w = base();
  // Both names go into the pool before the class is written, because the attribute built by hand
  // below refers to them by index and is checked against this model's pool.
  uint16_t codeName = w.name("Code");
  uint16_t lntName = w.name("LineNumberTable");
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  Bytes inner;
  cfw::u2(inner, lntName);
  cfw::u4(inner, 6);
  cfw::u2(inner, 1); // one entry, then nothing
  Bytes body = ClassWriter::codeBody(1, 1, {0x00, 0xB1}, {{0, 1, 1, 0}});
  // codeBody ends with a nested attribute count of 0. Replacing it with 2 gives room for a list
  // whose first element is cut and whose second is never reached.
  body.resize(body.size() - 2); // drop attributes_count
  cfw::u2(body, 2);             // two nested attributes, the first cut off
  cfw::append(body, inner);
  Bytes attribute;
  cfw::u2(attribute, codeName);
  cfw::u4(attribute, uint32_t(body.size()));
  cfw::append(attribute, body);
  // The cursor is a pair of pointers, the next byte to read and the one past the last, into a
  // buffer that must outlive the call.
  Cursor c = {attribute.data(), attribute.data() + attribute.size()};
  AttributeInfo *slot = nullptr;
  EXPECT_EQ(readAttribute(vt::lc(), &c, r.model.get(), &slot), ERR_EOF);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->code_length, 2u);
  ASSERT_NE(slot->attributes, nullptr);
  ASSERT_NE(slot->attributes[0], nullptr);
  // The array of nested attributes is cleared before it is filled, so elements that were not
  // reached are null and the partly built record can be walked.
  EXPECT_EQ(slot->attributes[1], nullptr);

  // A slot the reader never filled stays null.
  const uint8_t one[] = {0x00};
  // One byte is too little for the name index, so the read fails before a record is made for the
  // slot.
  Cursor empty = {one, one + 1};
  AttributeInfo *none = nullptr;
  EXPECT_EQ(readAttribute(vt::lc(), &empty, r.model.get(), &none), ERR_EOF);
  EXPECT_EQ(none, nullptr);
}

#ifdef VORPEX_TEST_ASAN
// Each array of the model is followed by bytes the sanitizer refuses, so a
// read one element past the pool or the code fails the sanitizer build.
TEST(FreeClassFile, ArraysEndWhereTheSanitizerSeesThem) {
  ClassWriter w = base();
  w.methods.push_back(
      {0x0009, w.utf8("m"), w.utf8("()V"), {w.code(1, 1, {0xB1})}});
  Result r = readFrom(w.bytes());
  ASSERT_EQ(r.rc, ERR_NONE);
  const ClassFile *cf = r.model.get();
  EXPECT_FALSE(__asan_address_is_poisoned(
      &cf->constant_pool[cf->constant_pool_count - 1]));
  EXPECT_TRUE(
      __asan_address_is_poisoned(&cf->constant_pool[cf->constant_pool_count]));
  const AttributeInfo *code = cf->methods[0].attributes[0];
  EXPECT_FALSE(__asan_address_is_poisoned(&code->code[0]));
  // The code is one byte long, so index 1 is the first byte behind it. If arrays were packed
  // without a gap, an overrun would land in the next one and go unseen.
  EXPECT_TRUE(__asan_address_is_poisoned(&code->code[1]));
}
#endif

// ---------------------------------------------------------------------------
// The javac fixtures.

const std::vector<std::string> kFixtures = vt::fixtureNames();

TEST(Fixtures, ReadFromFilesAndPipes) {
  // Without this check a missing fixture directory would give an empty list, and the loops over it
  // would pass without testing anything.
  ASSERT_GE(kFixtures.size(), 12u) << "the fixture classes are missing";
  for (const std::string &name : kFixtures) {
    SCOPED_TRACE(name);
    Bytes data = fileBytes(vt::fixture(name));
    // The pool count is taken from bytes 8 and 9 below, so the file must be longer than its
    // ten-byte header.
    ASSERT_GT(data.size(), 10u);
    for (bool pipe : {false, true}) {
      Result r = readFrom(data, pipe);
      ASSERT_EQ(r.rc, ERR_NONE) << (pipe ? "pipe" : "file");
      EXPECT_EQ(r.model->magic, 0xCAFEBABEu);
      EXPECT_EQ(r.model->major_version, 52) << "javac --release 8";
      // Put together by hand from the raw bytes, high byte first, so that the expected value does
      // not come from the reader under test.
      EXPECT_EQ(r.model->constant_pool_count, (data[8] << 8) | data[9]);
    }
  }
}

// Every proper prefix of a javac class fails with ERR_EOF (cut inside a
// number) or ERR_READ (cut inside a byte string, a code array or a skipped
// attribute); only the whole file is read.
TEST(Fixtures, TruncationSweep) {
  for (const std::string &name : kFixtures) {
    SCOPED_TRACE(name);
    Bytes data = fileBytes(vt::fixture(name));
    // Counting both outcomes guards the sweep itself: if one kind of failure never came up, the
    // fixture would not exercise that path.
    int eofs = 0, reads = 0;
    for (size_t len = 0; len < data.size(); len++) {
      int rc = readCode(Bytes(data.begin(), data.begin() + long(len)));
      if (rc == ERR_EOF)
        eofs++;
      else if (rc == ERR_READ)
        reads++;
      else
        ADD_FAILURE() << "prefix of " << len << " bytes: code " << rc;
    }
    EXPECT_GT(eofs, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readCode(data), ERR_NONE);
  }
}

// One fixture is enough here, as the full sweep runs on files and the pipe differs in how bytes
// are fetched and skipped.
TEST(Fixtures, TruncationSweepOnAPipe) {
  Bytes data = fileBytes(vt::fixture("Hello.class"));
  for (size_t len = 0; len < data.size(); len++) {
    int rc = readCode(Bytes(data.begin(), data.begin() + long(len)), true);
    EXPECT_TRUE(rc == ERR_EOF || rc == ERR_READ)
        << "prefix of " << len << " bytes: code " << rc;
  }
  EXPECT_EQ(readCode(data, true), ERR_NONE);
}

} // namespace
