// Nested archives: an archive stored or deflated as an entry of another,
// named through both ("outer.jar!/lib/in.jar!/p/Hello") to any depth,
// listed with -r in a whole-archive run, read where it lies when stored
// and from memory only when deflated, sharing the outermost budget, and
// ending in a message (the outer archive going on) when hostile or too
// deep.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef VORPEX_HAVE_ZLIB
#include "nested.h"
#include "zip_writer.h"

namespace {

using Args = std::vector<std::string>;
using zipw::ZEntry;

std::string fixtureClass(const std::string &name) {
  return vt::readFile(vt::fixture(name));
}
std::string str(const zipw::Bytes &b) {
  return std::string(b.begin(), b.end());
}

// The order of the entries matters: the -r test expects Hello before Shape, and the budget test
// takes them by index.
std::string innerJar() {
  return str(zipw::buildZip({{"p/Hello.class", fixtureClass("Hello.class")},
                             {"Shape.class", fixtureClass("Shape.class")}}));
}

// A Spring-Boot-shaped jar: a class of its own, the inner jar stored and
// deflated, and a text entry.
std::string bootJar() {
  // The third value is the ZIP compression method, 0 for stored and 8 for deflated. Both copies
  // hold the same bytes, so any difference between their listings comes from how they are read.
  return str(zipw::buildZip(
      {{"BOOT-INF/classes/Switches.class", fixtureClass("Switches.class")},
       {"BOOT-INF/lib/stored.jar", innerJar(), 0},
       {"BOOT-INF/lib/deflated.jar", innerJar(), 8},
       {"README.txt", "hi"}}));
}

std::string replaceAll(std::string text, const std::string &from,
                       const std::string &to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(Nested, EveryRouteListsTheInnerClassesAsTheInnerJar) {
  vt::Dir d;
  d.put("boot.jar", bootJar());
  d.put("inner.jar", innerJar());
  // Adds one more level: the longest route below passes through deep.zip, boot.jar and a library
  // jar before it reaches the class.
  d.put("deep.zip", str(zipw::buildZip({{"x/boot.jar", bootJar(), 0}})));
  // The expected text is the tool's own listing of the same jar lying on disk. Only the path in
  // the ">>" headings may differ, and replaceAll rewrites that.
  const std::string whole = d.run({"inner.jar"}).out;
  const std::string hello = d.run({"inner.jar!/p/Hello"}).out;
  for (const std::string lib : {"stored.jar", "deflated.jar"}) {
    SCOPED_TRACE(lib);
    const std::string at = "boot.jar!/BOOT-INF/lib/" + lib;
    struct Case {
      std::string arg;
      std::string want; // the inner jar's listing, renamed
    };
    // Covers the archive with and without a trailing "!/", and a class named with and without
    // ".class".
    const Case cases[] = {
        {at, replaceAll(whole, ">> inner.jar!/", ">> " + at + "!/")},
        {at + "!/", replaceAll(whole, ">> inner.jar!/", ">> " + at + "!/")},
        {at + "!/p/Hello",
         replaceAll(hello, ">> inner.jar!/", ">> " + at + "!/")},
        {"deep.zip!/x/" + at + "!/p/Hello.class",
         replaceAll(hello, ">> inner.jar!/", ">> deep.zip!/x/" + at + "!/")},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.arg);
      vt::Run r = d.run({c.arg});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // Compared inside EXPECT_TRUE, so a failure reports the case without printing two whole
      // listings.
      EXPECT_TRUE(r.out == c.want);
    }
  }
  // A missing nested archive and a class missing from an existing one give the same message, with
  // the full path and ".class" added.
  vt::Run r = d.run({"boot.jar!/BOOT-INF/lib/none.jar!/p/Hello"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Vorpex: Error: Can't open file "
                   "\"boot.jar!/BOOT-INF/lib/none.jar!/p/Hello.class\"\n");
  r = d.run({"boot.jar!/BOOT-INF/lib/stored.jar!/p/None"});
  EXPECT_EQ(r.err, "Vorpex: Error: Can't open file "
                   "\"boot.jar!/BOOT-INF/lib/stored.jar!/p/None.class\"\n");
}

TEST(Nested, DashRListsNestedClassesInTheirPlace) {
  vt::Dir d;
  d.put("boot.jar", bootJar());
  // Without -r the two jars are only counted: Switches is the one class entry and README.txt the
  // one other entry.
  vt::Run plain = d.run({"-a", "-v", "boot.jar"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.err.find("Archive \"boot.jar\": 1 class entries, 1 other "
                           "entries skipped, 2 nested archives not opened\n"),
            std::string::npos);
  const std::string want =
      ">> boot.jar!/BOOT-INF/classes/Switches.class <<\n"
      ">> boot.jar!/BOOT-INF/lib/stored.jar!/p/Hello.class <<\n"
      ">> boot.jar!/BOOT-INF/lib/stored.jar!/Shape.class <<\n"
      ">> boot.jar!/BOOT-INF/lib/deflated.jar!/p/Hello.class <<\n"
      ">> boot.jar!/BOOT-INF/lib/deflated.jar!/Shape.class <<\n";
  std::string first;
  for (const char *j : {"1", "3"}) {
    vt::Run r = d.run({"-a", "-r", "-j", j, "boot.jar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string headers;
    // Copies from each ">> " through the end of its line, then resumes at that line end, which
    // leaves just the headings in output order.
    for (size_t at = 0; (at = r.out.find(">> ", at)) != std::string::npos;) {
      size_t end = r.out.find('\n', at);
      headers += r.out.substr(at, end + 1 - at);
      at = end;
    }
    EXPECT_EQ(headers, want);
    // The run with one thread comes first and becomes the reference for the run with three.
    if (first.empty())
      first = r.out;
    EXPECT_EQ(r.out, first); // -j lists as one thread does
  }
  // Under -d each nested archive's classes lie below its path.
  vt::Run r = d.run({"-r", "-d", "out", "boot.jar"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The package directory does not appear in the output path: p/Hello.class of stored.jar ends up
  // as stored.jar/Hello.txt.
  EXPECT_EQ(vt::readFile(d.path + "/out/BOOT-INF/lib/stored.jar/Hello.txt"),
            d.run({"boot.jar!/BOOT-INF/lib/stored.jar!/p/Hello"}).out);
  EXPECT_EQ(vt::readFile(d.path + "/out/BOOT-INF/lib/deflated.jar/Shape.txt"),
            d.run({"boot.jar!/BOOT-INF/lib/deflated.jar!/Shape"}).out);
}

TEST(Nested, HostileAndTooDeepNestedArchivesEndInAMessage) {
  vt::Dir d;
  ZEntry bad_crc("lib/crc.jar", innerJar());
  // Makes the recorded CRC disagree with the content, which is otherwise a valid jar.
  bad_crc.crc_xor = 1;
  // Three entries fail in three ways: no zip at all, a wrong CRC, and a sound zip whose class is a
  // single byte. The good class stands last, so it is listed only if the run goes on after each
  // failure.
  d.put("h.jar", str(zipw::buildZip(
                     {{"lib/junk.jar", "junk"},
                      bad_crc,
                      {"lib/bad.jar", str(zipw::buildZip({{"A.class", "x"}}))},
                      {"Hello.class", fixtureClass("Hello.class")}})));
  vt::Run r = d.run({"-a", "-r", "h.jar"});
  EXPECT_EQ(r.status, 2);
  // The messages follow entry order, and the status is 2 although Hello was listed.
  EXPECT_EQ(r.err, "Vorpex: Error: Not a zip archive \"h.jar!/lib/junk.jar\"\n"
                   "Vorpex: Error: Archive entry CRC mismatch "
                   "\"h.jar!/lib/crc.jar\"\n"
                   "Vorpex: Error: Unexpected EOF "
                   "\"h.jar!/lib/bad.jar!/A.class\"\n");
  EXPECT_NE(r.out.find(">> h.jar!/Hello.class <<"), std::string::npos);
  // Stored archives inside one another, one level more than is read.
  std::string jar = innerJar();
  std::string path = "n.jar";
  // The loop runs NESTED_MAX_DEPTH + 1 times, and each pass adds one wrapping and one "!/n.jar" to
  // the path. The finished path names the innermost jar, the first one past the limit. It holds
  // the only classes, hence the empty output.
  for (unsigned i = 0; i <= NESTED_MAX_DEPTH; i++) {
    jar = str(zipw::buildZip({{"n.jar", jar, 0}}));
    path += "!/n.jar";
  }
  d.put("n.jar", jar);
  r = d.run({"-a", "-r", "n.jar"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Vorpex: Error: Archives nested too deep \"" + path + "\"\n");
}

TEST(Nested, StoredIsReadInPlaceDeflatedFromMemoryOnOneBudget) {
  // The archives opened below read straight from these bytes, so outer has to outlive them.
  // Entries 0, 1 and 2 are the stored jar, the deflated jar and the text.
  zipw::Bytes outer = zipw::buildZip(
      {{"s.jar", innerJar(), 0}, {"d.jar", innerJar(), 8}, {"t.txt", "text"}});
  Archive a;
  ASSERT_EQ(
      openArchive(archiveSourceFromMemory(outer.data(), outer.size()), &a),
      ARC_NONE);
  // A round figure set after opening, so each charge below can be checked exactly.
  a.budget_left = 1000000;
  NestedArchive s, n;
  ASSERT_EQ(openNestedArchive(&a, a.entries[0], 1, 0, &s), ARC_NONE);
  EXPECT_TRUE(s.bytes.empty());
  // The source pointer lies inside the outer buffer at the entry's data, which proves that nothing
  // was copied.
  EXPECT_EQ(s.archive.source.data, outer.data() + a.entries[0].data_offset);
  EXPECT_EQ(a.budget_left, 1000000u); // nothing inflated
  ASSERT_EQ(openNestedArchive(&a, a.entries[1], 1, 0, &n), ARC_NONE);
  EXPECT_EQ(n.bytes.size(), a.entries[1].size);
  // Inflating the jar is charged at its full uncompressed size.
  EXPECT_EQ(a.budget_left, 1000000u - a.entries[1].size);
  // The inner archive spends the outer one's budget.
  std::vector<uint8_t> out;
  ASSERT_EQ(extractArchiveEntry(&n.archive, n.archive.entries[0], &out),
            ARC_NONE);
  // Closing settles the account: the outer budget must then show both the inflated jar and the
  // class extracted from it. The entries of n are still used afterwards.
  closeNestedArchive(&a, n);
  EXPECT_EQ(a.budget_left,
            1000000u - a.entries[1].size - n.archive.entries[0].size);
  // Ten bytes are fewer than Shape.class needs, so the extraction is refused.
  n.archive.budget_left = 10;
  EXPECT_EQ(extractArchiveEntry(&n.archive, n.archive.entries[1], &out),
            ARC_BUDGET);
  // The held bytes of a chain are bounded, and so is its depth.
  NestedArchive m;
  // The fourth argument is the number of bytes already held. At the limit there is no room to
  // inflate another jar.
  EXPECT_EQ(openNestedArchive(&a, a.entries[1], 1, NESTED_MAX_HELD, &m),
            ARC_NESTED_DEEP);
  // A stored jar holds no bytes of its own, so here it is the depth alone that refuses it.
  EXPECT_EQ(openNestedArchive(&a, a.entries[0], NESTED_MAX_DEPTH + 1, 0, &m),
            ARC_NESTED_DEEP);
  EXPECT_EQ(openNestedArchive(&a, a.entries[2], 1, 0, &m), ARC_NOT_ARCHIVE);
}

} // namespace
#endif
