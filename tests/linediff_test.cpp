// The unified diff of two listings: hunks as diff -u writes them (checked
// against diff itself over a table of edits), constant-pool indices left
// out of the comparison, and the fallback when the edits are too many.
#include "linediff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "classfile_writer.h"

namespace {

// Lines are compared by their poolIndexFree keys but printed from the original views, so two lines
// differing only in an index count as equal while a shown line keeps its index. Three lines of
// context match the default of diff -u. The arguments stay alive for the whole call, and the
// result is a string of its own.
std::string hunks(const std::string &a, const std::string &b,
                  size_t max_edits = 2000) {
  std::vector<std::string_view> la = splitLines(a), lb = splitLines(b);
  std::vector<std::string> ka, kb;
  for (std::string_view l : la)
    ka.push_back(poolIndexFree(l));
  for (std::string_view l : lb)
    kb.push_back(poolIndexFree(l));
  std::string out;
  bool differs = unifiedDiff(la, lb, ka, kb, 3, &out, max_edits);
  // Checked on every call, so each test also proves that the return value agrees with whether
  // hunks were written.
  EXPECT_EQ(differs, !out.empty());
  return out;
}

// diff -u's hunks of the two texts (its two header lines dropped).
std::string diffU(const std::string &a, const std::string &b) {
  std::string dir = cfw::makeTempDir("vorpex_linediff");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before diff reads it.
  std::ofstream(dir + "/a") << a;
  std::ofstream(dir + "/b") << b;
  std::string cmd = "diff -u " + dir + "/a " + dir + "/b | tail -n +3";
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  std::remove((dir + "/a").c_str());
  std::remove((dir + "/b").c_str());
  // std::remove deletes a directory only when it is empty, so the two files have to go first.
  std::remove(dir.c_str());
  return out;
}

// The range is half open: lines(0, 2) is "line0\nline1\n". Joining ranges with a gap between them
// therefore reads as a deletion.
std::string lines(int from, int to, const char *stem = "line") {
  std::string s;
  for (int i = from; i < to; i++)
    s += std::string(stem) + std::to_string(i) + "\n";
  return s;
}

TEST(LineDiff, HunksAsDiffWritesThem) {
  if (system("diff --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no diff";
  const std::string base = lines(0, 40);
  const std::pair<const char *, std::string> cases[] = {
      {"one line changed", lines(0, 10) + "changed\n" + lines(11, 40)},
      {"first line", "first\n" + lines(1, 40)},
      {"last line", lines(0, 39) + "last\n"},
      {"inserted at the top", "new\n" + base},
      {"appended", base + "new\n"},
      {"deleted block", lines(0, 5) + lines(15, 40)},
      {"two changes sharing a hunk",
       lines(0, 10) + "x\n" + lines(11, 16) + "y\n" + lines(17, 40)},
      {"two hunks", lines(0, 5) + "x\n" + lines(6, 30) + "y\n" + lines(31, 40)},
      {"a method moved",
       lines(0, 5) + lines(20, 30) + lines(5, 20) + lines(30, 40)},
      {"everything", lines(0, 12, "other")},
      {"emptied", ""},
  };
  for (const auto &[what, b] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(hunks(base, b), diffU(base, b));
    // The swapped direction turns each insertion into a deletion, and the emptied text into one
    // built from nothing.
    EXPECT_EQ(hunks(b, base), diffU(b, base));
  }
  EXPECT_EQ(hunks("", "a\nb\n"), diffU("", "a\nb\n"));
}

TEST(LineDiff, PoolIndicesAreLeftOutOfTheComparison) {
  EXPECT_EQ(poolIndexFree("    3 invokevirtual #22 <Method a.b():void> #1x"),
            "    3 invokevirtual # <Method a.b():void> #x");
  // Only digits right after a # are dropped: "#a" has none, and "##9" loses just the 9.
  EXPECT_EQ(poolIndexFree("# #a ##9"), "# #a ##");
  std::string a = "ldc #12 <String \"a\">\nreturn\n";
  EXPECT_EQ(hunks(a, "ldc #40 <String \"a\">\nreturn\n"), "");
  // A line that differs beyond its index shows as it stands.
  EXPECT_EQ(hunks(a, "ldc #40 <String \"b\">\nreturn\n"),
            "@@ -1,2 +1,2 @@\n-ldc #12 <String \"a\">\n+ldc #40 <String "
            "\"b\">\n return\n");
}

TEST(LineDiff, TooManyEditsMakeOneChangeBetweenHeadAndTail) {
  // Replacing 50 lines takes 50 deletions and 50 insertions, far over the limit of 10 passed
  // below.
  std::string a = "head\n" + lines(0, 50, "a") + "tail\n";
  std::string b = "head\n" + lines(0, 50, "b") + "tail\n";
  std::string out = hunks(a, b, 10);
  EXPECT_EQ(out.substr(0, out.find('\n')), "@@ -1,52 +1,52 @@");
  // "-a49\n" is five characters long, so "+b0" has to follow the last deletion directly: all
  // deletions come before all insertions.
  EXPECT_EQ(out.find("+b0\n"), out.find("-a49\n") + 5);
}

} // namespace
