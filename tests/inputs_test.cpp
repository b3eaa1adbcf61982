// Inputs as people have them, through the built tool: an archive known by
// its content whatever its name (a launcher in front or not, on standard
// input too), the ".class" appending kept for names that exist only with
// it, and folders of class files and archives, listed in byte order of the
// path, symbolic links to folders not followed, and under -d each
// archive's classes below a folder named after its path.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef VORPEX_HAVE_ZLIB
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string fixtureClass(const std::string &name) {
  return vt::readFile(vt::fixture(name));
}

std::string bytes(const zipw::Bytes &b) {
  return std::string(b.begin(), b.end());
}

std::string helloJar() {
  return bytes(
      zipw::buildZip({{"p/Hello.class", fixtureClass("Hello.class")},
                      {"Shape.class", fixtureClass("Shape.class"), 0}}));
}

// The header lines of a listing (of -a, where no other line starts ">> ").
std::string headers(const std::string &out) {
  std::string found;
  size_t at = 0;
  while ((at = out.find(">> ", at)) != std::string::npos) {
    size_t end = out.find(" <<\n", at);
    if (end == std::string::npos)
      break;
    if (at == 0 || out[at - 1] == '\n')
      found += out.substr(at + 3, end - at - 3) + "\n";
    at = end;
  }
  return found;
}

TEST(Inputs, AnArchiveIsKnownByItsContent) {
  vt::Dir d;
  std::string jar = helloJar();
  const std::string launcher = "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n";
  d.put("app", launcher + jar);
  d.put("plain", jar);
  d.put("named.class", jar); // a zip under a class file's name
  d.put("Hello.class", fixtureClass("Hello.class"));
  d.put("Shape", "not a class, no zip"); // exists, but only Shape.class is read
  d.put("Shape.class", fixtureClass("Shape.class"));
  struct Case {
    Args args;
    std::string in;
    std::string headers;
  };
  const Case cases[] = {
      {{"app"}, "", "app!/p/Hello.class\napp!/Shape.class\n"},
      {{"plain"}, "", "plain!/p/Hello.class\nplain!/Shape.class\n"},
      {{"named.class"},
       "",
       "named.class!/p/Hello.class\nnamed.class!/Shape.class\n"},
      {{"Hello"}, "", "Hello.class\n"},
      {{"Shape"}, "", "Shape.class\n"},
      {{"-j", "1", "app", "Hello"},
       "",
       "app!/p/Hello.class\napp!/Shape.class\nHello.class\n"},
      {{"-"}, launcher + jar, "stdin!/p/Hello.class\nstdin!/Shape.class\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    Args args = {"-a"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    vt::Run r = d.run(args, c.in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(headers(r.out), c.headers);
  }
  // The entry listed from the launcher jar is the one listed from the jar.
  d.put("app.jar", jar);
  std::string listed = d.run({"app"}).out;
  for (size_t at; (at = listed.find(">> app!/")) != std::string::npos;)
    listed.replace(at, 8, ">> app.jar!/");
  EXPECT_TRUE(listed == d.run({"app.jar"}).out);
  // A file that is neither stays a class file that cannot be read.
  d.put("junk.class", "junk");
  vt::Run r = d.run({"junk.class"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Vorpex: Error: File is not a java class file \"junk.class\"\n");
}

TEST(Inputs, FoldersListEveryClassAndArchiveInPathOrder) {
  vt::Dir d;
  std::string jar = helloJar();
  d.put("tree/lib/b.jar", jar);
  d.put("tree/lib/a.zip", jar);
  d.put("tree/Hello.class", fixtureClass("Hello.class"));
  d.put("tree/lib.x/Shape.class", fixtureClass("Shape.class"));
  d.put("tree/noext", fixtureClass("Switches.class")); // a class by content
  d.put("tree/launch", "#!/bin/sh\n" + jar);           // an archive by content
  d.put("tree/README", "text");
  ASSERT_EQ(symlink("b.jar", (d.path + "/tree/lib/b-1.0.jar").c_str()), 0);
  ASSERT_EQ(symlink("../tree", (d.path + "/tree/lib/up").c_str()), 0);
  const std::string want = "tree/Hello.class\n"
                           "tree/launch!/p/Hello.class\n"
                           "tree/launch!/Shape.class\n"
                           "tree/lib.x/Shape.class\n"
                           "tree/lib/a.zip!/p/Hello.class\n"
                           "tree/lib/a.zip!/Shape.class\n"
                           "tree/lib/b-1.0.jar!/p/Hello.class\n"
                           "tree/lib/b-1.0.jar!/Shape.class\n"
                           "tree/lib/b.jar!/p/Hello.class\n"
                           "tree/lib/b.jar!/Shape.class\n"
                           "tree/noext\n";
  for (const char *j : {"1", "4"}) {
    vt::Run r = d.run({"-j", j, "-a", "tree/"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(headers(r.out), want);
  }
  // Under -d nothing collides: each archive's classes lie below its path.
  vt::Run r = d.run({"-d", "out", "tree"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> files;
  for (auto &e : fs::recursive_directory_iterator(d.path + "/out"))
    if (e.is_regular_file())
      files.push_back(e.path().lexically_relative(d.path + "/out").string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{
                       "Hello.txt", "Shape.txt", "Switches.txt",
                       "launch/Hello.txt", "launch/Shape.txt",
                       "lib/a.zip/Hello.txt", "lib/a.zip/Shape.txt",
                       "lib/b-1.0.jar/Hello.txt", "lib/b-1.0.jar/Shape.txt",
                       "lib/b.jar/Hello.txt", "lib/b.jar/Shape.txt"}));
  EXPECT_EQ(vt::readFile(d.path + "/out/lib/b.jar/Shape.txt"),
            d.run({"tree/lib/b.jar!/Shape"}).out);
  // A class file twice in a folder is still one file: the second is
  // refused as before.
  d.put("twice/a/Hello.class", fixtureClass("Hello.class"));
  d.put("twice/b/Hello.class", fixtureClass("Hello.class"));
  r = d.run({"-d", "out2", "twice"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Vorpex: Error: Second class of the same name \"Hello\" in "
                   "\"twice/b/Hello.class\"\n");
}

} // namespace
#endif
