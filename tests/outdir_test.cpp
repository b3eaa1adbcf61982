// -d DIR: the path made of a class name (every component checked and
// escaped), the files made only below DIR and never through a link planted
// there, and through the built tool: one file per class equal to the
// listing on standard output, hostile names and duplicates refused with a
// message and exit status 2.
#include "outdir.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifdef VORPEX_HAVE_ZLIB
#include "listing.h"
#include "zip_writer.h"
#endif

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// A temporary folder, removed with everything in it.
struct Tree {
  std::string path = cfw::makeTempDir("vorpex_outdir");
  ~Tree() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string at(const std::string &rel) const { return path + "/" + rel; }
  void put(const std::string &rel, const std::string &data) const {
    fs::create_directories(fs::path(at(rel)).parent_path());
    FILE *f = std::fopen(at(rel).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  // Every entry below rel (links not followed), relative to it, with the
  // text of each regular file.
  std::map<std::string, std::string> files(const std::string &rel) const {
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(at(rel), ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::string name = it->path().lexically_relative(at(rel)).string();
      if (it->is_symlink())
        found[name] = "<link>";
      else if (it->is_regular_file())
        found[name] = vt::readFile(it->path().string());
    }
    return found;
  }
  vt::Run run(const Args &args) const { return vt::runVorpex(args, "", path); }
};

// A class file whose this_class names the given text, with one method.
std::string namedClass(const std::string &name) {
  cfw::ClassWriter w;
  w.thisClass = w.cls(name);
  w.superClass = w.cls("java/lang/Object");
  w.methods.push_back(
      {0x0009, w.utf8("m"), w.utf8("()V"), {w.code(0, 0, {0xB1})}});
  cfw::Bytes b = w.bytes();
  return std::string(b.begin(), b.end());
}

TEST(OutDir, RelativePathOfEveryKindOfName) {
  const std::string long200(200, 'L'), long201(201, 'L');
  // 66 and 67 bytes that each take three once escaped: 198 and 201.
  const std::string high66(66, '\x80'), high67(67, '\x80');
  std::string high66Escaped;
  for (int i = 0; i < 66; i++)
    high66Escaped += "%80";
  const std::pair<std::string, std::string> cases[] = {
      {"com/example/Foo", "com/example/Foo.txt"},
      {"Hello$Counter", "Hello$Counter.txt"},
      {"p%41", "p%2541.txt"}, // '%' itself escaped: one name, one path
      {"pA", "pA.txt"},
      {"caf\xC3\xA9", "caf%C3%A9.txt"},
      {"ctl\x01\x1B[31m\x7F", "ctl%01%1B[31m%7F.txt"},
      {"sp ace/x", "sp%20ace/x.txt"},
      {"nul\xC0\x80", "nul%C0%80.txt"}, // the class file's form of U+0000
      {"back\\slash:*?", "back\\slash:*?.txt"},
      {"...", "....txt"},
      {long200, long200 + ".txt"},
      {high66, high66Escaped + ".txt"},
      // Refused: "" stands for no path.
      {"", ""},
      {"/", ""},
      {"/abs", ""},
      {"trail/", ""},
      {"a//b", ""},
      {".", ""},
      {"..", ""},
      {"../evil", ""},
      {"a/../../evil", ""},
      {"a/./b", ""},
      {std::string("a\0b", 3), ""},
      {long201, ""},
      {high67, ""},
      {"ok/" + long201 + "/x", ""},
  };
  for (const auto &[name, want] : cases) {
    std::string got = "junk";
    EXPECT_EQ(outdirRelativePath("out", name, ".txt", &got), !want.empty())
        << outdirShownName(name);
    EXPECT_EQ(got, want) << outdirShownName(name);
  }
  // The whole path, DIR included, within PATH_MAX with its NUL.
  std::string deep;
  while (deep.size() + 201 < PATH_MAX - 8)
    deep += long200 + "/";
  deep += "X";
  std::string got;
  size_t fit = PATH_MAX - 1 - 1 - (deep.size() + 4); // "/" and ".txt"
  EXPECT_TRUE(outdirRelativePath(std::string(fit, 'd'), deep, ".txt", &got));
  EXPECT_FALSE(
      outdirRelativePath(std::string(fit + 1, 'd'), deep, ".txt", &got));
  EXPECT_EQ(got, "");
}

TEST(OutDir, OpenMakesTheFolderButNotItsParents) {
  Tree t;
  OutDir d;
  EXPECT_EQ(outdirOpen(t.at("new").c_str(), &d), 0);
  EXPECT_TRUE(fs::is_directory(t.at("new")));
  EXPECT_EQ(outdirOpen((t.at("new") + "//").c_str(), &d), 0);
  EXPECT_EQ(d.name, t.at("new"));
  EXPECT_EQ(outdirOpen(t.at("no/such").c_str(), &d), ENOENT);
  EXPECT_EQ(d.fd, -1);
  t.put("file", "x");
  EXPECT_EQ(outdirOpen(t.at("file").c_str(), &d), ENOTDIR);
  outdirClose(&d);
}

// Links and special files planted below DIR: nothing is written through
// them, and nothing outside DIR changes.
TEST(OutDir, CreateNeverGoesThroughWhatIsPlanted) {
  Tree t;
  t.put("outside/target", "keep");
  t.put("outside/linked", "keep");
  fs::create_directories(t.at("out"));
  fs::create_directory_symlink(t.at("outside"), t.at("out/com"));
  fs::create_symlink(t.at("outside/target"), t.at("out/Link.txt"));
  fs::create_symlink(t.at("outside/missing"), t.at("out/Dangling.txt"));
  fs::create_hard_link(t.at("outside/linked"), t.at("out/Hard.txt"));
  ASSERT_EQ(mkfifo(t.at("out/Fifo.txt").c_str(), 0600), 0);
  t.put("out/File", "a file where a folder should be");
  t.put("out/Old.txt", "from an earlier run");
  fs::create_directories(t.at("out/Dir.txt"));

  OutDir d;
  ASSERT_EQ(outdirOpen(t.at("out").c_str(), &d), 0);
  const std::pair<const char *, int> cases[] = {
      {"com/x/Foo.txt", ENOTDIR}, // O_NOFOLLOW with O_DIRECTORY {"Link.txt",
                                  // EEXIST},
      {"Dangling.txt", EEXIST},
      {"Fifo.txt", EEXIST},
      {"File/A.txt", ENOTDIR},
      {"Dir.txt", EEXIST},
      {"Hard.txt", 0},
      {"Old.txt", 0},
      {"new/deep/Foo.txt", 0},
  };
  for (const auto &[rel, error] : cases) {
    int fd = -2;
    EXPECT_EQ(outdirCreateFile(d, rel, &fd), error) << rel;
    if (error == 0) {
      ASSERT_GE(fd, 0) << rel;
      EXPECT_EQ(write(fd, "new", 3), 3);
      close(fd);
      EXPECT_EQ(vt::readFile(t.at("out/") + rel), "new") << rel;
    } else {
      EXPECT_EQ(fd, -1) << rel;
    }
  }
  outdirClose(&d);
  const std::map<std::string, std::string> untouched = {{"target", "keep"},
                                                        {"linked", "keep"}};
  EXPECT_EQ(t.files("outside"), untouched);
}

// The listings of the fixtures through -d: one file per class, named from
// its class, each the listing standard output has for it; joined with the
// empty line that separates listings they are that whole output.
TEST(OutDirDriver, FilesJoinedAreTheStandardOutputListing) {
  Tree t;
  Args names;
  for (const std::string &n : vt::fixtureNames()) {
    t.put("in/" + n, vt::readFile(vt::fixture(n)));
    names.push_back("in/" + n);
  }
  ASSERT_GE(names.size(), 5u);
  for (const Args &opts : {Args{}, Args{"-o", "jasmin"}, Args{"-a"}}) {
    SCOPED_TRACE(opts.empty() ? "default" : opts.back());
    std::string suffix = opts.size() == 2 ? ".j" : ".txt";
    std::string dir = "out" + std::to_string(opts.size()); // one per listing
    Args plain = opts, to_dir = opts;
    plain.insert(plain.end(), names.begin(), names.end());
    to_dir.insert(to_dir.end(), {"-d", dir});
    to_dir.insert(to_dir.end(), names.begin(), names.end());
    vt::Run want = t.run(plain);
    ASSERT_EQ(want.status, 0);
    vt::Run got = t.run(to_dir);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
    std::string joined;
    for (const std::string &n : names) {
      std::string cls = n.substr(3, n.size() - 3 - 6); // in/X.class
      if (!joined.empty())
        joined += "\n";
      joined += vt::readFile(t.at(dir + "/" + cls + suffix));
    }
    EXPECT_EQ(joined, want.out);
    EXPECT_EQ(t.files(dir).size(), names.size());
  }
}

TEST(OutDirDriver, HostileNamesAndDuplicatesAreRefused) {
  Tree t;
  const std::vector<std::string> classes = {
      "ok/Good",     "../evil",   "a/../../evil",
      "/abs",        "trail/",    "p%41",
      "caf\xC3\xA9", "x\x1B[31m", std::string(201, 'L'),
      "ok/Good"};
  Args args = {"-v", "-d", "out"};
  for (size_t i = 0; i < classes.size(); i++) {
    std::string file = "in/C" + std::to_string(i) + ".class";
    t.put(file, namedClass(classes[i]));
    args.push_back(file);
  }
  fs::create_directories(t.at("out"));
  fs::create_directory_symlink(t.at("outside"), t.at("out/link"));
  fs::create_directories(t.at("outside"));
  t.put("in/L.class", namedClass("link/Inside"));
  args.push_back("in/L.class");
  t.put("in/Bad.class", "not a class");
  args.push_back("in/Bad.class");

  vt::Run r = t.run(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  const std::string unsafe = "Vorpex: Error: Class name cannot be made a file "
                             "name \"";
  EXPECT_EQ(r.err,
            "Disassembling \"in/C0.class\" to \"out/ok/Good.txt\".\n" + unsafe +
                "../evil\" in \"in/C1.class\"\n" + unsafe +
                "a/../../evil\" in \"in/C2.class\"\n" + unsafe +
                "/abs\" in \"in/C3.class\"\n" + unsafe +
                "trail/\" in \"in/C4.class\"\n"
                "Disassembling \"in/C5.class\" to \"out/p%2541.txt\".\n"
                "Disassembling \"in/C6.class\" to \"out/caf%C3%A9.txt\".\n"
                "Disassembling \"in/C7.class\" to \"out/x%1B[31m.txt\".\n" +
                unsafe + std::string(201, 'L') + "\" in \"in/C8.class\"\n" +
                "Vorpex: Error: Second class of the same name \"ok/Good\" in "
                "\"in/C9.class\"\n"
                "Vorpex: Error: Can't create output file "
                "\"out/link/Inside.txt\": Not a directory\n"
                "Vorpex: Error: File is not a java class file "
                "\"in/Bad.class\"\n");
  std::map<std::string, std::string> files = t.files("out");
  std::vector<std::string> made;
  for (const auto &[name, text] : files)
    made.push_back(name);
  const std::vector<std::string> want = {"caf%C3%A9.txt", "link", "ok/Good.txt",
                                         "p%2541.txt", "x%1B[31m.txt"};
  EXPECT_EQ(made, want);
  EXPECT_EQ(files["ok/Good.txt"].rfind(";", 0), std::string::npos);
  EXPECT_EQ(files["ok/Good.txt"].rfind(">> in/C0.class <<\n", 0), 0u);
  EXPECT_TRUE(t.files("outside").empty());
  EXPECT_FALSE(fs::exists(t.at("evil.txt")));
  EXPECT_FALSE(fs::exists(t.at("../evil.txt")));
}

// The class name in the two messages of -d comes from the class file: a
// control byte, a byte above 0x7E and a backslash in it are written \xHH,
// so no name reaches the terminal as a control sequence.
TEST(OutDirDriver, ClassNamesInMessagesAreEscaped) {
  Tree t;
  const std::string name = "a/\x1B[2J\x9B\\b";
  t.put("in/A.class", namedClass(name));
  t.put("in/B.class", namedClass(name));
  t.put("in/C.class", namedClass("../\x07x"));
  vt::Run r = t.run({"-d", "out", "in/A.class", "in/B.class", "in/C.class"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Vorpex: Error: Second class of the same name "
                   "\"a/\\x1B[2J\\x9B\\x5Cb\" in \"in/B.class\"\n"
                   "Vorpex: Error: Class name cannot be made a file name "
                   "\"../\\x07x\" in \"in/C.class\"\n");
}

TEST(OutDirDriver, FolderThatCannotBeOpenedListsNothing) {
  Tree t;
  t.put("in/Hello.class", vt::readFile(vt::fixture("Hello.class")));
  t.put("file", "x");
  for (const char *dir : {"file", "no/such"}) {
    vt::Run r = t.run({"-d", dir, "in/Hello"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("Vorpex: Error: Can't open output "
                                      "folder \"") +
                              dir + "\": ",
                          0),
              0u)
        << r.err;
  }
  // A bad option, -h, --help and --version make no folder.
  for (const Args &args :
       {Args{"-d", "made", "-q", "in/Hello"}, Args{"-d", "made", "-h"},
        Args{"-d", "made", "--help"}, Args{"-d", "made", "--version"}}) {
    t.run(args);
    EXPECT_FALSE(fs::exists(t.at("made"))) << args[2];
  }
}

// A file that cannot be written (here beyond the file-size limit) is
// reported with its name, like standard output's failures, and ends the run.
TEST(OutDirDriver, WriteFailureEndsTheRun) {
  Tree t;
  t.put("in/Hello.class", vt::readFile(vt::fixture("Hello.class")));
  t.put("in/Shape.class", vt::readFile(vt::fixture("Shape.class")));
  // The limit holds for the tool alone: its messages and exit status reach
  // cat through a pipe, to which no limit applies.
  std::string cmd = "cd '" + t.path + "' && (ulimit -f 0 && trap '' XFSZ && '" +
                    VORPEX_BINARY +
                    "' -d out in/Hello in/Shape; echo exit $?) 2>&1 | "
                    "cat >messages";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(vt::readFile(t.at("messages")),
            "Vorpex: Error: Cannot write output: File too large "
            "\"out/Hello.txt\"\nexit 2\n");
  EXPECT_FALSE(fs::exists(t.at("out/Shape.txt")));
}

#ifdef VORPEX_HAVE_ZLIB
// A multi-release jar names its classes twice: the second is refused with
// the entry's name, the first written as its entry is listed; standard
// input takes -d as any file.
TEST(OutDirDriver, ArchiveEntriesAndStandardInput) {
  Tree t;
  std::string hello = vt::readFile(vt::fixture("Hello.class"));
  zipw::Bytes jar = zipw::buildZip(
      {{"Hello.class", hello}, {"META-INF/versions/9/Hello.class", hello}});
  t.put("in/app.jar", std::string(jar.begin(), jar.end()));
  // A multi-release jar's versioned class goes below the folder of its
  // version, never over the plain class.
  vt::Run r = t.run({"-d", "out", "in/app.jar"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  vt::Run want = t.run({"in/app.jar!/Hello"});
  EXPECT_EQ(vt::readFile(t.at("out/Hello.txt")), want.out);
  EXPECT_EQ(vt::readFile(t.at("out/META-INF/versions/9/Hello.txt")),
            t.run({"in/app.jar!/META-INF/versions/9/Hello"}).out);

  r = vt::runVorpex({"-o", "jasmin", "-d", "stdin", "-"}, hello, t.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(vt::readFile(t.at("stdin/Hello.j")),
            vt::runVorpex({"-o", "jasmin", "-"}, hello, t.path).out);
}
#endif

} // namespace
