// Shared test helpers: capture what a renderer writes to standard output,
// run the built tool as a separate process, read fixture files.
#ifndef VORPEX_TESTS_TEST_SUPPORT_H
#define VORPEX_TESTS_TEST_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "classfile_writer.h"
#include "listing.h"
#include "output.h"
#include "vorpex.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace vt {

// The context the in-process tests list through: standard output, with
// diagnostics on standard error.
inline Listing *lc() {
  static Listing *const context = [] {
    Listing *l = new Listing;
    if (!listingOpen(l, 0, STDOUT_FILENO, stderr))
      abort();
    return l;
  }();
  return context;
}

// Runs body with the listing text collected in memory and returns
// everything it wrote.
inline std::string captureStdout(const std::function<void()> &body) {
  std::string text;
  out_to_memory(&lc()->out, &text);
  body();
  out_to_memory(&lc()->out, nullptr);
  return text;
}

// Sets the option word for the lifetime of the guard (tests change it,
// the listings read it), and restores where diagnostics go.
struct OptionsGuard {
  int saved = lc()->options;
  FILE *savedErr = lc()->out.diag_file;
  explicit OptionsGuard(int value) { lc()->options = value; }
  ~OptionsGuard() {
    lc()->options = saved;
    lc()->out.diag_file = savedErr;
  }
};

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Run {
  std::string out;
  std::string err;
  int status = -1; // exit status, or -1 when killed by a signal
};

inline std::string drainFd(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

// In a forked child: runs a built program (the tool unless named) with args
// (argv[0] excluded) in directory cwd (empty: the test's own); never
// returns.
[[noreturn]] inline void execTool(const std::vector<std::string> &args,
                                  const std::string &cwd = "",
                                  const char *program = VORPEX_BINARY) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0)
    _exit(127);
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program));
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(program, argv.data());
  _exit(127);
}

// Runs a built program with args (argv[0] excluded) in directory cwd
// (empty: the test's own), feeding stdin_data on standard input. Standard
// output and standard error go to temporary files, so large outputs cannot
// block.
inline Run runProgram(const char *program, const std::vector<std::string> &args,
                      const std::string &stdin_data = "",
                      const std::string &cwd = "") {
  FILE *out = tmpfile(), *err = tmpfile(), *in = tmpfile();
  fwrite(stdin_data.data(), 1, stdin_data.size(), in);
  fflush(in);
  rewind(in);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    execTool(args, cwd, program);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Run r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  rewind(out);
  rewind(err);
  r.out = drainFd(dup(fileno(out)));
  r.err = drainFd(dup(fileno(err)));
  fclose(out);
  fclose(err);
  fclose(in);
  return r;
}

// The same for the tool.
inline Run runVorpex(const std::vector<std::string> &args,
                     const std::string &stdin_data = "",
                     const std::string &cwd = "") {
  return runProgram(VORPEX_BINARY, args, stdin_data, cwd);
}

// A folder for one test, removed with everything in it; put() writes a
// file below it, run() runs the tool there.
struct Dir {
  std::string path = cfw::makeTempDir("vorpex_dir");
  Dir() = default;
  Dir(const Dir &) = delete;
  Dir &operator=(const Dir &) = delete;
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  void put(const std::string &name, const std::string &data) const {
    std::filesystem::path p = path + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    FILE *f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  Run run(const std::vector<std::string> &args,
          const std::string &in = "") const {
    return runVorpex(args, in, path);
  }
};

// Path of a file under the source tree, e.g. fixture("Hello.class").
inline std::string sourcePath(const std::string &relative) {
  return std::string(VORPEX_SOURCE_DIR) + "/" + relative;
}
inline std::string fixture(const std::string &name) {
  return sourcePath("tests/fixtures/classes/" + name);
}

// The names of every committed javac fixture class, sorted.
inline std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  if (DIR *d = opendir(sourcePath("tests/fixtures/classes").c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 6 && name.compare(name.size() - 6, 6, ".class") == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A parsed class file, released at the end of the scope.
struct Parsed {
  ClassFile *cf = nullptr;
  explicit Parsed(const cfw::ClassWriter &w) {
    cfw::FilePtr f = cfw::openBytes(w.bytes());
    int rc = readClassFile(vt::lc(), f.get(), &cf);
    if (rc != ERR_NONE)
      ADD_FAILURE() << "readClassFile: " << rc;
  }
  explicit Parsed(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot open " << path;
      return;
    }
    int rc = readClassFile(vt::lc(), f, &cf);
    std::fclose(f);
    if (rc != ERR_NONE)
      ADD_FAILURE() << "readClassFile: " << rc;
  }
  ~Parsed() {
    if (cf != nullptr)
      freeClassFile(vt::lc(), cf);
  }
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
  // The Code attribute of method number `method`.
  AttributeInfo *code(int method = 0) const {
    const MethodInfo &m = cf->methods[method];
    return findAttribute(cf, m.attributes, m.attributes_count, "Code");
  }
};

} // namespace vt

#endif
