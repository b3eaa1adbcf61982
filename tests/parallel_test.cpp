// -j through the built tool: the classes of all arguments are listed side
// by side, and everything a run writes (standard output, the diagnostics
// stream, the -e log, the -d files, the exit status) is byte for byte what
// -j 1 writes, errors of every kind among the listings included.
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

#ifdef VORPEX_HAVE_ZLIB
#include "listing.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The sanitizers' own memory (shadow, quarantine) would hide what the
// resident set says about the tool's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORPEX_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORPEX_SANITIZED 1
#endif

// A jar of many classes (several batches of work), with a manifest, a
// folder, a stored entry, an entry whose CRC is wrong and one that is no
// class between them.
std::string manyJar() {
  std::vector<std::string> names = vt::fixtureNames();
  std::vector<zipw::ZEntry> entries;
  entries.emplace_back("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n");
  entries.emplace_back("p/", "", 0);
  for (int i = 0; i < 60; i++) {
    const std::string &name = names[static_cast<size_t>(i) % names.size()];
    entries.emplace_back("p/" + std::to_string(i) + "/" + name,
                         vt::readFile(vt::fixture(name)), i % 7 == 0 ? 0 : 8);
    if (i == 17) {
      entries.emplace_back("p/Bad.class", "not a class at all");
      entries.back().crc_xor = 0;
    }
    if (i == 33) {
      entries.emplace_back("p/Crc.class", vt::readFile(vt::fixture(names[0])));
      entries.back().crc_xor = 1;
    }
  }
  zipw::Bytes bytes = zipw::buildZip(entries);
  return std::string(bytes.begin(), bytes.end());
}

// A folder with every kind of argument: archives whole, a folder and an
// entry of one, class files, and names that fail in each way.
struct Inputs : vt::Dir {
  Args args;
  Inputs() {
    put("many.jar", manyJar());
    put("hello.jar",
        vt::readFile(vt::sourcePath("fuzz/archive_corpus/hello.jar")));
    put("broken.jar", "PK\3\4 and then nothing of an archive");
    put("Text.class", "not a class");
    for (const char *name : {"Hello.class", "Switches.class"})
      put(name, vt::readFile(vt::fixture(name)));
    args = {"Hello.class",
            "many.jar",
            "missing.class",
            "broken.jar",
            "Text.class",
            "many.jar!/p/3/",
            "many.jar!/p/nothing",
            "hello.jar",
            "Switches",
            "many.jar!/p/5/Exceptions.class",
            "many.jar!/p/5/Hello.class"};
  }
};

Args with(const Args &front, const Args &back) {
  Args all = front;
  all.insert(all.end(), back.begin(), back.end());
  return all;
}

// Every file below root, by path, with its bytes.
std::map<std::string, std::string> tree(const std::string &root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file())
      files[fs::relative(it->path(), root).string()] =
          vt::readFile(it->path().string());
  return files;
}

void expectSame(const vt::Run &one, const vt::Run &many,
                const std::string &at) {
  EXPECT_EQ(one.status, many.status) << at;
  EXPECT_TRUE(one.out == many.out) << at << ": standard output differs";
  EXPECT_EQ(one.err, many.err) << at;
}

TEST(Parallel, EveryListingAndMessageAsOnOneThread) {
  Inputs in;
  const std::vector<Args> option_sets = {{},
                                         {"-o", "jasmin"},
                                         {"-a"},
                                         {"-f"},
                                         {"-x"},
                                         {"-x", "-o", "jasmin", "-v"},
                                         {"-n", "lvt", "-n", "lnt"},
                                         {"-v"}};
  for (const Args &options : option_sets) {
    vt::Run one = in.run(with(with({"-j", "1"}, options), in.args));
    std::string shown;
    for (const std::string &o : options)
      shown += o + " ";
    ASSERT_EQ(one.status, 2) << shown;
    ASSERT_NE(one.err.find("missing.class"), std::string::npos) << shown;
    for (const char *workers : {"2", "5", "16"})
      expectSame(one, in.run(with(with({"-j", workers}, options), in.args)),
                 shown + "-j " + workers);
  }
  // Without -j: as many workers as cores.
  expectSame(in.run(with({"-j", "1", "-v"}, in.args)),
             in.run(with({"-v"}, in.args)), "no -j");
}

// Nested archives (stored and deflated, with -r), a folder argument, an
// archive known by its content, and --diff of two of them: as -j 1 has it.
TEST(Parallel, NestedFoldersAndDiffAsOnOneThread) {
  Inputs in;
  std::string many = manyJar();
  in.put("tree/lib/boot.jar", [&] {
    zipw::Bytes b =
        zipw::buildZip({{"BOOT-INF/lib/s.jar", many, 0},
                        {"BOOT-INF/lib/d.jar", many, 8},
                        {"A.class", vt::readFile(vt::fixture("Hello.class"))}});
    return std::string(b.begin(), b.end());
  }());
  in.put("tree/launch", "#!/bin/sh\n" + many);
  in.put("tree/Hello.class", vt::readFile(vt::fixture("Hello.class")));
  const Args runs[] = {
      {"-r", "tree"},
      {"-r", "-v", "-d", "out", "tree"},
      {"tree/lib/boot.jar!/BOOT-INF/lib/d.jar!/p/3/"},
      {"--diff", "many.jar", "tree/launch"},
      {"--diff", "many.jar", "hello.jar"},
  };
  for (const Args &args : runs) {
    vt::Run one = in.run(with({"-j", "1"}, args));
    auto files = tree(in.path + "/out");
    for (const char *j : {"2", "5"}) {
      fs::remove_all(in.path + "/out");
      vt::Run many_run = in.run(with({"-j", j}, args));
      expectSame(one, many_run, args.back() + " -j " + j);
      EXPECT_TRUE(files == tree(in.path + "/out")) << args.back();
    }
    fs::remove_all(in.path + "/out");
  }
}

TEST(Parallel, LogAndFoldersAsOnOneThread) {
  Inputs in;
  // The log's third line is the time it was opened.
  auto logOf = [&](const std::string &name) {
    std::string text = vt::readFile(in.path + "/" + name);
    size_t third = text.find('\n', text.find('\n') + 1);
    size_t fourth = text.find('\n', third + 1);
    return text.substr(0, third) + text.substr(fourth);
  };
  vt::Run one = in.run(with({"-j", "1", "-v", "-e", "one.log"}, in.args));
  vt::Run many = in.run(with({"-j", "4", "-v", "-e", "many.log"}, in.args));
  expectSame(one, many, "-e");
  EXPECT_EQ(logOf("one.log"), logOf("many.log"));
  EXPECT_NE(logOf("many.log").find("Disassembling"), std::string::npos);

  // many.jar lists the same classes under several names: the second class
  // of a name is refused in run order.
  for (const Args &options : std::vector<Args>{{}, {"-o", "jasmin", "-v"}}) {
    one = in.run(with(with({"-j", "1", "-d", "out"}, options), in.args));
    fs::rename(in.path + "/out", in.path + "/one");
    many = in.run(with(with({"-j", "6", "-d", "out"}, options), in.args));
    expectSame(one, many, "-d");
    EXPECT_NE(many.err.find("Second class of the same name"),
              std::string::npos);
    std::map<std::string, std::string> a = tree(in.path + "/one");
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == tree(in.path + "/out"));
    fs::remove_all(in.path + "/one");
    fs::remove_all(in.path + "/out");
  }
}

// Runs the tool in dir with standard output on out_fd and standard error
// on err_fd (-1: the same as out_fd); the exit status, or -1 after a
// signal. SIGPIPE has its default disposition.
int runOn(const Args &args, const std::string &dir, int out_fd, int err_fd) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(out_fd, 1);
    dup2(err_fd < 0 ? out_fd : err_fd, 2);
    vt::execTool(args, dir);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(Parallel, OneStreamForBothAndOutputThatFails) {
  Inputs in;
  Args lots = in.args;
  for (int i = 0; i < 6; i++)
    lots.push_back("many.jar");
  for (const Args &options :
       std::vector<Args>{{"-v"}, {"-x", "-v", "-o", "jasmin"}}) {
    // Standard output and standard error into one file: the order of the
    // messages among the listing text shows.
    std::string shared[2];
    int status[2];
    int i = 0;
    for (const char *workers : {"1", "8"}) {
      std::string path = in.path + "/shared" + workers;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      status[i] =
          runOn(with(with({"-j", workers}, options), lots), in.path, fd, -1);
      close(fd);
      shared[i++] = vt::readFile(path);
    }
    EXPECT_EQ(status[0], status[1]);
    EXPECT_TRUE(shared[0] == shared[1]) << "interleaving differs";

    // A full disk: the same messages up to the failure, the same status.
    std::string err[2];
    i = 0;
    for (const char *workers : {"1", "8"}) {
      int full = open("/dev/full", O_WRONLY);
      ASSERT_GE(full, 0);
      std::string path = in.path + "/err" + workers;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      status[i] =
          runOn(with(with({"-j", workers}, options), lots), in.path, full, fd);
      close(full);
      close(fd);
      err[i++] = vt::readFile(path);
    }
    EXPECT_EQ(status[0], 2);
    EXPECT_EQ(status[1], 2);
    EXPECT_NE(err[1].find("No space left on device"), std::string::npos);
    EXPECT_EQ(err[0], err[1]);

    // A pipe nobody reads: ended by SIGPIPE at the same point.
    i = 0;
    for (const char *workers : {"1", "8"}) {
      int p[2];
      ASSERT_EQ(pipe(p), 0);
      close(p[0]);
      std::string path = in.path + "/pipe" + workers;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      status[i] =
          runOn(with(with({"-j", workers}, options), lots), in.path, p[1], fd);
      close(p[1]);
      close(fd);
      err[i++] = vt::readFile(path);
    }
    EXPECT_EQ(status[0], -1);
    EXPECT_EQ(status[1], -1);
    EXPECT_EQ(err[0], err[1]);
  }
}

// A class of 64 KiB whose default listing is about 60 MB: one long string
// loaded again and again.
std::string amplifyingClass(const std::string &name) {
  cfw::ClassWriter w;
  w.thisClass = w.cls(name);
  w.superClass = w.cls("java/lang/Object");
  uint16_t text = w.string(std::string(60000, 'x'));
  cfw::Bytes code;
  for (int i = 0; i < 1000; i++) {
    code.push_back(0x13); // ldc_w
    code.push_back(static_cast<uint8_t>(text >> 8));
    code.push_back(static_cast<uint8_t>(text));
    code.push_back(0x57); // pop
  }
  code.push_back(0xB1);
  w.methods.push_back(
      {0x0009, w.utf8("f"), w.utf8("()V"), {w.code(1, 0, code)}});
  cfw::Bytes bytes = w.bytes();
  return std::string(bytes.begin(), bytes.end());
}

// The exit status and the peak resident set (KiB) of a run with standard
// output to out_path.
std::pair<int, long> measured(const Args &args, const std::string &dir,
                              const std::string &out_path) {
  int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    vt::execTool(args, dir);
  }
  close(fd);
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, usage.ru_maxrss};
}

// A listing far larger than its class is not held in memory: it is written
// in its turn as one thread writes it, among listings that are held.
TEST(Parallel, LargeListingsAreNotHeld) {
  Inputs in;
  in.put("Big1.class", amplifyingClass("Big1"));
  in.put("Big2.class", amplifyingClass("Big2"));
  Args args = {"Hello.class", "Big1.class", "many.jar", "Big2.class",
               "Switches.class"};
  Args small = {"Hello.class", "many.jar", "Switches.class"};
  auto one = measured(with({"-j", "1"}, args), in.path, in.path + "/one");
  auto many = measured(with({"-j", "3"}, args), in.path, in.path + "/many");
  auto few = measured(with({"-j", "3"}, small), in.path, in.path + "/few");
  EXPECT_EQ(one.first, 2); // many.jar holds entries that fail
  EXPECT_EQ(many.first, 2);
  std::string a = vt::readFile(in.path + "/one");
  EXPECT_GT(a.size(), size_t{100} << 20);
  EXPECT_TRUE(a == vt::readFile(in.path + "/many"));
  // Held whole, a 60 MB listing would add at least that much to what the
  // same workers take for the small classes alone; a text dropped at its
  // limit adds at most twice the limit per worker.
#ifndef VORPEX_SANITIZED
  EXPECT_LT(many.second, few.second + 40 * 1024)
      << "peak resident set in KiB, with the large listings and without";
#else
  (void)few;
#endif
}

TEST(Parallel, WorkerCounts) {
  Inputs in;
  for (const char *bad : {"0", "65", "x", "", "1x", "-1", "99999999999"}) {
    vt::Run r = in.run({"-j", bad, "Hello.class"});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << bad;
  }
  vt::Run one = in.run({"-j", "1", "Hello.class", "many.jar"});
  for (const char *good : {"64", "3"})
    expectSame(one, in.run({"-j", good, "Hello.class", "many.jar"}), good);
}

} // namespace
#endif
