// Archives through the built tool: a jar, one folder, one entry and a jar on
// standard input list each class entry byte for byte as its unpacked file
// is listed (header line aside); names that match nothing, hostile archives
// and hostile entry names end in a message, exit status 2, and the run goes
// on with the next argument.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef VORPEX_HAVE_ZLIB
#include "archive.h"
#include "listing.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The test's folder, which also takes an archive's bytes.
struct Dir : vt::Dir {
  using vt::Dir::put;
  void put(const std::string &name, const zipw::Bytes &data) const {
    put(name, std::string(data.begin(), data.end()));
  }
};

std::string fixtureClass(const std::string &name) {
  return vt::readFile(vt::fixture(name));
}

// The class entries of app.jar, in directory order (not name order), with
// a manifest, a folder entry and a nested jar that are not listed.
const std::vector<std::string> app_classes = {
    "com/x/Hello.class", "com/x/deep/Shape.class", "com/x/Hello$Counter.class",
    "Switches.class"};

zipw::Bytes appJar() {
  std::vector<zipw::ZEntry> entries;
  entries.emplace_back("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n");
  entries.emplace_back("com/x/", "", 0);
  for (const std::string &name : app_classes) {
    std::string base = name.substr(name.rfind('/') + 1);
    // One stored entry among the deflated ones.
    entries.emplace_back(name, fixtureClass(base),
                         name == "Switches.class" ? 0 : 8);
  }
  entries.emplace_back("lib/inner.jar", "PK\5\6");
  return zipw::buildZip(entries);
}

// The listing of the unpacked files, with each header's name as the
// archive route names the entry.
std::string unpackedListing(const Dir &d, const Args &opts,
                            const std::vector<std::string> &names,
                            const std::string &prefix) {
  for (const std::string &n : names)
    d.put("x/" + n, fixtureClass(n.substr(n.rfind('/') + 1)));
  Args args = opts;
  for (const std::string &n : names)
    args.push_back("x/" + n);
  vt::Run r = d.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = r.out;
  for (const std::string &n : names) {
    std::string from = ">> x/" + n + " <<", to = ">> " + prefix + n + " <<";
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << n;
    if (at != std::string::npos)
      text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ArchiveDriver, EveryRouteListsEntriesAsTheUnpackedFiles) {
  Dir d;
  d.put("app.jar", appJar());
  std::string jar = vt::readFile(d.path + "/app.jar");
  const std::vector<std::string> folder = {"com/x/Hello.class",
                                           "com/x/deep/Shape.class",
                                           "com/x/Hello$Counter.class"};
  for (const Args &opts : {Args{}, Args{"-o", "jasmin"}, Args{"-a"}}) {
    SCOPED_TRACE(opts.empty() ? "default" : opts.back());
    struct Case {
      Args args;
      std::vector<std::string> names;
      std::string prefix;
      std::string in;
    };
    const Case cases[] = {
        {{"app.jar"}, app_classes, "app.jar!/", ""},
        {{"app.jar!/com/x/"}, folder, "app.jar!/", ""},
        {{"app.jar!/"}, app_classes, "app.jar!/", ""},
        {{"app.jar!/com/x/Hello"}, {"com/x/Hello.class"}, "app.jar!/", ""},
        {{"app.jar!/com/x/deep/Shape.class"},
         {"com/x/deep/Shape.class"},
         "app.jar!/",
         ""},
        {{"-"}, app_classes, "stdin!/", jar},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.args[0]);
      Args args = opts;
      args.insert(args.end(), c.args.begin(), c.args.end());
      vt::Run r = d.run(args, c.in);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, unpackedListing(d, opts, c.names, c.prefix));
    }
  }
}

TEST(ArchiveDriver, VerboseCountsWhatWasSkipped) {
  Dir d;
  d.put("app.jar", appJar());
  vt::Run r = d.run({"-v", "-f", "app.jar"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Disassembling \"app.jar!/com/x/Hello.class\""),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Archive \"app.jar\": 4 class entries, 2 other "
                       "entries skipped, 1 nested archives not opened\n"),
            std::string::npos)
      << r.err;
}

TEST(ArchiveDriver, NamesThatMatchNothingAreMissingFiles) {
  Dir d;
  d.put("app.jar", appJar());
  d.put("Hello.class", fixtureClass("Hello.class"));
  const std::pair<std::string, std::string> cases[] = {
      {"app.jar!/com/x/Nope", "app.jar!/com/x/Nope.class"},
      {"app.jar!/com/y/", "app.jar!/com/y/"},
      {"app.jar!/com/z", "app.jar!/com/z.class"},
      {"app.jar!/META-INF/", "app.jar!/META-INF/"}, // holds no class
      {"app.jar!/META-INF", "app.jar!/META-INF/"},
      {"app.jar!/com/x/Hello.class/", "app.jar!/com/x/Hello.class/"},
      {"none.jar", "none.jar"},
      {"none.jar!/A", "none.jar"},
  };
  for (const auto &[arg, named] : cases) {
    vt::Run r = d.run({arg, "Hello"});
    EXPECT_EQ(r.status, 2) << arg;
    // An archive that does not open gets the system's reason; an entry or
    // folder that matches nothing is named alone.
    const std::string reason = named.find("!/") == std::string::npos
                                   ? " (No such file or directory)"
                                   : "";
    EXPECT_EQ(r.err, "Vorpex: Error: Can't open file \"" + named + "\"" +
                         reason + "\n");
    EXPECT_EQ(r.out.rfind(">> Hello.class <<\n", 0), 0u) << arg;
  }
}

// One hostile archive, then a sound class: the message, status 2, and the
// class still listed.
TEST(ArchiveDriver, HostileArchivesEndInAMessageAndTheRunGoesOn) {
  using zipw::ZEntry;
  std::string hello = fixtureClass("Hello.class");
  auto entry = [&](std::string name, std::string data = "") {
    return ZEntry(std::move(name), data.empty() ? hello : data);
  };
  auto bad = [&](ZEntry e, auto bend) {
    bend(e);
    return e;
  };
  struct Case {
    const char *what;
    zipw::Bytes archive;
    std::string err;         // the whole of standard error
    std::string listed = ""; // a header the archive still lists
  };
  std::string big(1 << 20, 'A');
  const Case cases[] = {
      {"not a zip", zipw::Bytes(100, 'x'),
       "Vorpex: Error: Not a zip archive \"a.jar\"\n"},
      {"bad crc",
       zipw::buildZip(
           {bad(entry("B\a.class"), [](ZEntry &e) { e.crc_xor = 1; }),
            entry("C.class")}),
       "Vorpex: Error: Archive entry CRC mismatch \"a.jar!/B\\x07.class\"\n",
       ">> a.jar!/C.class <<"},
      {"encrypted",
       zipw::buildZip({bad(entry("B.class"), [](ZEntry &e) { e.flags = 1; }),
                       entry("C.class")}),
       "Vorpex: Error: Encrypted archive entry \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"local header naming the entry otherwise",
       zipw::buildZip(
           {bad(entry("B.class"), [](ZEntry &e) { e.local_name = "X.class"; }),
            entry("C.class")}),
       "Vorpex: Error: Corrupt archive entry header \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"not a class",
       zipw::buildZip({entry("B.class", "garbage"), entry("C.class")}),
       "Vorpex: Error: File is not a java class file \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"huge declared size",
       zipw::buildZip({bad(entry("B.class"),
                           [](ZEntry &e) {
                             e.size = 1ll << 40;
                             e.zip64 = true;
                           }),
                       entry("C.class")}),
       "Vorpex: Error: Archive entry too large \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"declared larger",
       zipw::buildZip({bad(entry("B.class"),
                           [](ZEntry &e) { e.size = e.data.size() + 9; }),
                       entry("C.class")}),
       "Vorpex: Error: Archive entry size mismatch \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"declared smaller",
       zipw::buildZip({bad(entry("B.class"), [](ZEntry &e) { e.size = 10; }),
                       entry("C.class")}),
       "Vorpex: Error: Archive entry size mismatch \"a.jar!/B.class\"\n",
       ">> a.jar!/C.class <<"},
      {"bomb: entries overlap",
       zipw::buildZip(
           {entry("A.class", big),
            bad(entry("B.class", big), [](ZEntry &e) { e.points_at = 0; })}),
       "Vorpex: Error: Overlapping archive entries \"a.jar!/B.class\"\n"},
      {"directory outside the file",
       zipw::buildZip({entry("B.class")}, zipw::directoryAt(1 << 20)),
       "Vorpex: Error: Corrupt archive directory \"a.jar\"\n"},
      {"zip64 with a huge count",
       zipw::buildZip({entry("B.class")}, zipw::zip64Shape(1ll << 40)),
       "Vorpex: Error: Corrupt archive directory \"a.jar\"\n"},
      {"control bytes and ../ in names",
       zipw::buildZip({entry(std::string("../\x1b[2J\\\0\xff.class", 16))}), "",
       ">> a.jar!/../\\x1B[2J\\x5C\\x00\\xFF.class <<"},
      {"empty archive", zipw::buildZip({}), ""},
      {"launcher script in front",
       zipw::buildZip({entry("B.class")}, zipw::stubShape()), "",
       ">> a.jar!/B.class <<"},
      {"jmod", zipw::buildZip({entry("classes/B.class")}, zipw::jmodShape()),
       "", ">> a.jar!/classes/B.class <<"},
  };
  Dir d;
  d.put("Hello.class", hello);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    d.put("a.jar", c.archive);
    vt::Run r = d.run({"a.jar", "Hello"});
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find(">> Hello.class <<\n"), std::string::npos);
    if (!c.listed.empty()) {
      EXPECT_NE(r.out.find(c.listed + "\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  }
}

// Names as users type them: suffixes in any case, a folder without its
// '/', a jmod's classes without "classes/"; an exact entry still wins.
TEST(ArchiveDriver, ArchiveNamesAsUsersTypeThem) {
  Dir d;
  d.put("APP.JAR", appJar());
  d.put("b.Zip", zipw::buildZip({
                     {"com/x.class", fixtureClass("Shape.class")},
                     {"com/x/Hello.class", fixtureClass("Hello.class")},
                 }));
  d.put("m.JMOD",
        zipw::buildZip(
            {
                {"classes/module-info.class", fixtureClass("Shape.class")},
                {"classes/java/lang/Hello.class", fixtureClass("Hello.class")},
                {"classes/java/lang/deep/Shape.class",
                 fixtureClass("Shape.class")},
                {"lib/Switches.class", fixtureClass("Switches.class")},
            },
            zipw::jmodShape()));
  struct Case {
    std::string arg;
    std::vector<std::string> headers; // the entries listed, in order
  };
  const Case cases[] = {
      {"APP.JAR",
       {"com/x/Hello.class", "com/x/deep/Shape.class",
        "com/x/Hello$Counter.class", "Switches.class"}},
      {"APP.JAR!/com/x",
       {"com/x/Hello.class", "com/x/deep/Shape.class",
        "com/x/Hello$Counter.class"}},
      {"APP.JAR!/com/x/deep", {"com/x/deep/Shape.class"}},
      {"b.Zip!/com/x", {"com/x.class"}}, // the entry wins over the folder
      {"b.Zip!/com/x/", {"com/x/Hello.class"}},
      {"m.JMOD!/java/lang/Hello", {"classes/java/lang/Hello.class"}},
      {"m.JMOD!/java/lang/Hello.class", {"classes/java/lang/Hello.class"}},
      {"m.JMOD!/java/lang",
       {"classes/java/lang/Hello.class", "classes/java/lang/deep/Shape.class"}},
      {"m.JMOD!/java/lang/deep/", {"classes/java/lang/deep/Shape.class"}},
      {"m.JMOD!/lib/Switches", {"lib/Switches.class"}}, // the plain name first
      {"m.JMOD!/classes/java/lang/Hello", {"classes/java/lang/Hello.class"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    vt::Run r = d.run({"-a", c.arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string archive = c.arg.substr(0, c.arg.find('!'));
    std::vector<std::string> headers;
    for (size_t at = 0; (at = r.out.find(">> ", at)) != std::string::npos;) {
      size_t end = r.out.find(" <<\n", at);
      headers.push_back(r.out.substr(at + 3, end - at - 3));
      at = end;
    }
    std::vector<std::string> want;
    for (const std::string &h : c.headers)
      want.push_back(archive + "!/" + h);
    EXPECT_EQ(headers, want);
  }
  // What the fallbacks do not find is reported as the plain name.
  for (const auto &[arg, named] :
       std::vector<std::pair<std::string, std::string>>{
           {"m.JMOD!/java/util/Nope", "m.JMOD!/java/util/Nope.class"},
           {"m.JMOD!/java/util/", "m.JMOD!/java/util/"},
           {"app.JAR!/x", "app.JAR"}}) {
    vt::Run r = d.run({arg});
    EXPECT_EQ(r.status, 2);
    const std::string reason = named.find("!/") == std::string::npos
                                   ? " (No such file or directory)"
                                   : "";
    EXPECT_EQ(r.err, "Vorpex: Error: Can't open file \"" + named + "\"" +
                         reason + "\n");
  }
}

// A fault that ends the archive ends it in the driver too: sixteen entries
// that each declare 64 MiB (and fail to inflate) spend the budget of 1 GiB,
// the next entry is refused for it, and no entry after that is tried.
TEST(ArchiveDriver, SpentBudgetEndsTheArchive) {
  using zipw::ZEntry;
  std::string hello = fixtureClass("Hello.class");
  std::vector<ZEntry> entries;
  std::string err;
  for (int i = 0; i < 16; i++) {
    ZEntry e("B" + std::to_string(i) + ".class", hello);
    e.size = ARCHIVE_MAX_ENTRY;
    e.payload = std::string(ARCHIVE_MAX_ENTRY / 1024, '\xff');
    entries.push_back(e);
    err +=
        "Vorpex: Error: Corrupt archive entry data \"a.jar!/" + e.name + "\"\n";
  }
  entries.emplace_back("C.class", hello);
  entries.emplace_back("D.class", hello);
  err += "Vorpex: Error: Archive inflation budget exhausted "
         "\"a.jar!/C.class\"\n";
  Dir d;
  d.put("a.jar", zipw::buildZip(entries));
  d.put("Hello.class", hello);
  vt::Run r = d.run({"a.jar", "Hello"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.out.rfind(">> Hello.class <<\n", 0), 0u);
}

// The archive's name ends at the first mark: the rest names an entry, even
// one whose name holds a mark of its own.
TEST(ArchiveDriver, TheFirstMarkEndsTheArchiveName) {
  std::string hello = fixtureClass("Hello.class");
  Dir d;
  d.put("a.jar", zipw::buildZip({zipw::ZEntry("lib.zip!/X.class", hello),
                                 zipw::ZEntry("lib.jar!/X.class", hello)}));
  for (const std::string entry : {"lib.zip!/X", "lib.jar!/X"}) {
    vt::Run r = d.run({"a.jar!/" + entry});
    EXPECT_EQ(r.status, 0) << entry;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(">> a.jar!/" + entry + ".class <<\n", 0), 0u);
  }
}

// Control bytes in an archive's name (the user's own text) and in its
// entries' names (the archive's): escaped as \xHH in the header lines, the
// progress notes and the messages, whatever the listing.
TEST(ArchiveDriver, ControlBytesInArchiveAndEntryNames) {
  std::string hello = fixtureClass("Hello.class");
  Dir d;
  d.put("j\x1b[1m.jar", zipw::buildZip({{"p/\x1b[31mX.class", hello},
                                        {"q\a/Y\x7f.class", "not a class"},
                                        {"r\x01.txt", "text"}}));
  for (const Args &opts : {Args{}, Args{"-o", "jasmin"}, Args{"-a"}}) {
    Args args = opts;
    args.insert(args.begin(), "-v");
    args.push_back("j\x1b[1m.jar");
    args.push_back("j\x1b[1m.jar!/p/\x1b[32mZ");
    vt::Run r = d.run(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(">> j\\x1B[1m.jar!/p/\\x1B[31mX.class <<\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("Disassembling \"j\\x1B[1m.jar!/p/\\x1B[31mX.class\""),
              std::string::npos);
    EXPECT_NE(r.err.find("Vorpex: Error: File is not a java class file "
                         "\"j\\x1B[1m.jar!/q\\x07/Y\\x7F.class\"\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("Archive \"j\\x1B[1m.jar\": 2 class entries"),
              std::string::npos);
    EXPECT_NE(r.err.find("Vorpex: Error: Can't open file "
                         "\"j\\x1B[1m.jar!/p/\\x1B[32mZ.class\"\n"),
              std::string::npos);
    for (const std::string *text : {&r.out, &r.err})
      for (char ch : *text) {
        unsigned char c = static_cast<unsigned char>(ch);
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
      }
  }
}

TEST(ArchiveDriver, StandardInputTellsArchivesFromClasses) {
  Dir d;
  std::string jar;
  {
    zipw::Bytes b =
        zipw::buildZip({zipw::ZEntry("B.class", fixtureClass("Hello.class"))},
                       zipw::jmodShape());
    jar.assign(b.begin(), b.end());
  }
  vt::Run r = d.run({"-"}, jar);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(">> stdin!/B.class <<\n", 0), 0u);
  r = d.run({"-"}, fixtureClass("Hello.class"));
  EXPECT_EQ(r.out.rfind(">> stdin <<\n", 0), 0u);
  // A cut archive is still an archive: its message names standard input.
  r = d.run({"-"}, jar.substr(0, 40));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Vorpex: Error: Not a zip archive \"stdin\"\n");
}

} // namespace

#else

// Without zlib an archive's name follows the class-file rule.
TEST(ArchiveDriver, WithoutZlibArchiveNamesAreClassNames) {
  std::string dir = cfw::makeTempDir("vorpex_jar");
  vt::Run r = vt::runVorpex({"app.jar", "app.jar!/A"}, "", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Vorpex: Error: Can't open file \"app.jar.class\"\n"
                   "Vorpex: Error: Can't open file \"app.jar!/A.class\"\n");
  std::filesystem::remove_all(dir);
}

#endif
