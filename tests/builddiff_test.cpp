// --diff OLD NEW through the built tool: classes paired by internal name
// whatever their files are called, a line per class on one side only, a
// unified diff per changed class (the same hunks as diff -u of the two
// listings without header and banner), constant-pool indices left out,
// the listing options applied, and the exit status as diff gives it.
#include "classfile_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef VORPEX_HAVE_ZLIB
#include "zip_writer.h"

namespace {

using Args = std::vector<std::string>;

// A class NAME whose method "m" loads the string text, with "pad" unused
// strings in front of it in the pool (which moves every index), and methods
// "a" and "b" in the order given.
std::string makeClass(const std::string &name, const std::string &text,
                      int pad = 0, bool swapped = false) {
  cfw::ClassWriter w;
  for (int i = 0; i < pad; i++)
    w.string("pad" + std::to_string(i));
  w.thisClass = w.cls(name);
  w.superClass = w.cls("java/lang/Object");
  uint16_t s = w.string(text);
  auto method = [&](const char *n, cfw::Bytes body) {
    cfw::Member m;
    m.access = 0x0009;
    m.name = w.utf8(n);
    m.descriptor = w.utf8("()Ljava/lang/Object;");
    m.attributes.push_back(w.code(1, 0, body));
    return m;
  };
  cfw::Member m = method("m", {0x12, static_cast<uint8_t>(s), 0xB0});
  cfw::Member a = method("a", {0x01, 0xB0});
  cfw::Member b = method("b", {0x01, 0x01, 0x57, 0xB0});
  w.methods = swapped ? std::vector<cfw::Member>{m, b, a}
                      : std::vector<cfw::Member>{m, a, b};
  cfw::Bytes bytes = w.bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::string str(const zipw::Bytes &b) {
  return std::string(b.begin(), b.end());
}

// The listing of a file with its header and banner lines left out, as
// diff -u is to see it.
void putStripped(vt::Dir &d, const std::string &name, const Args &opts,
                 const std::string &file) {
  Args args = opts;
  args.push_back(file);
  std::string out = d.run(args).out;
  size_t skip = opts.size() == 2 && opts[1] == "jasmin" ? 6 : 5, at = 0;
  for (; skip > 0; skip--)
    at = out.find('\n', at) + 1;
  d.put(name, out.substr(at));
}

TEST(BuildDiff, PairsByNameAndDiffsAsDiffDoes) {
  vt::Dir d;
  // OLD: a folder of files; NEW: a jar whose entries are named otherwise.
  d.put("old/p/Same.class", makeClass("p/Same", "same"));
  d.put("old/p/Changed.class", makeClass("p/Changed", "before"));
  d.put("old/p/Moved.class", makeClass("p/Moved", "x"));
  d.put("old/p/Gone.class", makeClass("p/Gone", "x"));
  d.put("old/p/Shifted.class", makeClass("p/Shifted", "x"));
  d.put("new.jar", str(zipw::buildZip(
                       {{"renamed/Same.class", makeClass("p/Same", "same")},
                        {"p/Changed.class", makeClass("p/Changed", "after")},
                        {"p/Moved.class", makeClass("p/Moved", "x", 0, true)},
                        {"p/Added.class", makeClass("p/Added", "x")},
                        {"p/Shifted.class", makeClass("p/Shifted", "x", 5)}})));
  for (const Args &opts : {Args{}, Args{"-o", "jasmin"}}) {
    SCOPED_TRACE(opts.empty() ? "default" : "jasmin");
    Args args = opts;
    args.insert(args.end(), {"--diff", "old", "new.jar"});
    vt::Run r = d.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // Each changed class's hunks are those of diff -u of the listings.
    std::string want = "Only in new.jar: p/Added.class\n";
    for (const char *c : {"Changed", "Moved"}) {
      putStripped(d, "a.txt", opts, std::string("old/p/") + c + ".class");
      putStripped(d, "b.txt", opts, std::string("new.jar!/p/") + c);
      std::string cmd = "cd " + d.path + " && diff -u a.txt b.txt | tail -n +3";
      std::string hunks;
      if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
          hunks.append(buf, n);
        pclose(p);
      }
      ASSERT_FALSE(hunks.empty());
      want += std::string("--- old!/p/") + c + ".class\n+++ new.jar!/p/" + c +
              ".class\n" + hunks;
    }
    // Gone sorts between Changed and Moved.
    size_t moved = want.find("--- old!/p/Moved.class");
    want.insert(moved, "Only in old: p/Gone.class\n");
    EXPECT_EQ(r.out, want);
  }
}

TEST(BuildDiff, StatusAsDiffGivesIt) {
  vt::Dir d;
  d.put("a/p/C.class", makeClass("p/C", "x"));
  d.put("b/q/Other.class", makeClass("p/C", "x")); // same class, other name
  d.put("c/p/C.class", makeClass("p/C", "y"));
  d.put("bad/p/C.class", "not a class");
  d.put("x.jar", str(zipw::buildZip({{"p/C.class", makeClass("p/C", "x")}})));
  struct Case {
    Args args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--diff", "a", "b"}, 0, ""},
      {{"--diff", "a", "x.jar"}, 0, ""},
      {{"--diff", "a/p/C.class", "x.jar!/p/"}, 0, ""},
      {{"-j", "1", "--diff", "a", "c"}, 1, ""},
      {{"--diff", "a", "bad"},
       2,
       "Vorpex: Error: File is not a java class file \"bad/p/C.class\"\n"},
      {{"--diff", "a", "none"},
       2,
       "Vorpex: Error: Can't open file \"none.class\" (No such file or "
       "directory)\n"},
      {{"--diff", "a", "none.jar"},
       2,
       "Vorpex: Error: Can't open file \"none.jar\" (No such file or "
       "directory)\n"},
      {{"--diff", "a"}, 1, ""},
      {{"--diff", "a", "b", "c"}, 1, ""},
      {{"-d", "out", "--diff", "a", "b"}, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    vt::Run r = d.run(c.args);
    EXPECT_EQ(r.status, c.status);
    // (A status of 1 with no output is a usage error, whose text is not
    // checked here.)
    if (c.status != 1 || c.args[0] == "-j") {
      EXPECT_EQ(r.err, c.err);
    }
    if (c.status == 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  // A bad class on one side leaves its pair unmatched: the class of the
  // other side is only there.
  vt::Run r = d.run({"--diff", "a", "bad"});
  EXPECT_EQ(r.out, "Only in a: p/C.class\n");
  // -n lnt and the like apply: pool indices alone never make a difference.
  d.put("s/p/C.class", makeClass("p/C", "x", 9));
  EXPECT_EQ(d.run({"--diff", "a", "s"}).status, 0);
  EXPECT_EQ(d.run({"-x", "--diff", "a", "s"}).status, 1); // the pool differs
}

// A multi-release jar: its versioned classes pair by version, or under
// --release by the class a JVM of that release loads.
TEST(BuildDiff, MultiReleaseByVersionOrByRelease) {
  vt::Dir d;
  d.put("mr.jar",
        str(zipw::buildZip(
            {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"
                                      "Multi-Release: true\r\n"},
             {"p/C.class", makeClass("p/C", "plain")},
             {"META-INF/versions/11/p/C.class", makeClass("p/C", "eleven")}})));
  d.put("plain/p/C.class", makeClass("p/C", "plain"));
  d.put("eleven/p/C.class", makeClass("p/C", "eleven"));
  struct Case {
    Args args;
    int status;
    std::string first_line;
  };
  const Case cases[] = {
      {{"--diff", "mr.jar", "plain"},
       1,
       "Only in mr.jar: META-INF/versions/11/p/C.class"},
      {{"--release", "10", "--diff", "mr.jar", "plain"}, 0, ""},
      {{"--release", "11", "--diff", "mr.jar", "eleven"}, 0, ""},
      {{"--release", "17", "--diff", "mr.jar", "plain"},
       1,
       "--- mr.jar!/p/C.class"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1]);
    vt::Run r = d.run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line);
  }
}

// With -r the classes of nested archives (stored or deflated, at any
// depth) are paired as any.
TEST(BuildDiff, NestedArchivesWithDashR) {
  vt::Dir d;
  std::string inner =
      str(zipw::buildZip({{"p/C.class", makeClass("p/C", "x")}}));
  d.put("boot.jar",
        str(zipw::buildZip(
            {{"BOOT-INF/lib/s.jar", inner, 0},
             {"BOOT-INF/lib/d.jar",
              str(zipw::buildZip(
                  {{"q.jar", str(zipw::buildZip(
                                 {{"p/D.class", makeClass("p/D", "x")}}))}})),
              8}})));
  d.put("tree/p/C.class", makeClass("p/C", "x"));
  d.put("tree/p/D.class", makeClass("p/D", "changed"));
  vt::Run r = d.run({"--diff", "boot.jar", "tree"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Only in tree: p/C.class\nOnly in tree: p/D.class\n");
  r = d.run({"-r", "--diff", "boot.jar", "tree"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, r.out.find("@@")),
            "--- boot.jar!/p/D.class\n+++ tree!/p/D.class\n");
}

} // namespace
#endif
