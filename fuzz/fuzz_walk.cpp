// Fuzz body for folder arguments: the input is a program that builds a
// small tree in a fresh temporary folder (folders, files, symbolic links
// to anything, loops and dangling ones included), which is then walked.
// The walk must end, name every regular file once, in byte order, each
// reached without passing a link to a folder, and nothing else. Shared by
// the libFuzzer driver and the plain replay driver.
#include "walk.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Removes path and everything below it, links not followed.
void removeTree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR *d = opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
          names.push_back(n);
      }
      closedir(d);
      for (const std::string &n : names)
        removeTree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// The regular files below root reached through real folders only.
void expected(const std::string &dir, std::set<std::string> *files) {
  DIR *d = opendir(dir.c_str());
  if (d == nullptr)
    return;
  std::vector<std::string> names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..")
      names.push_back(n);
  }
  closedir(d);
  for (const std::string &n : names) {
    std::string p = dir + "/" + n;
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      expected(p, files);
    else if ((S_ISLNK(st.st_mode) && stat(p.c_str(), &st) == 0 &&
              S_ISREG(st.st_mode)) ||
             S_ISREG(st.st_mode))
      files->insert(p);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char pattern[] = "/tmp/vorpex_fuzz_walk_XXXXXX";
  if (mkdtemp(pattern) == nullptr)
    return 0;
  const std::string root = pattern;
  // Each op is three bytes: what, where (one of the folders made so far)
  // and a name from a small alphabet, so that names meet and sort closely.
  std::vector<std::string> folders = {root};
  static const char *const names[] = {"a",   "b",        "a.b",   "B",
                                      "a-1", "\xc3\xa9", "x.jar", "y.class"};
  for (size_t i = 0; i + 3 <= size && i < 3 * 64; i += 3) {
    const std::string &at = folders[data[i + 1] % folders.size()];
    std::string path = at + "/" + names[data[i + 2] % 8];
    switch (data[i] % 4) {
    case 0:
      if (mkdir(path.c_str(), 0700) == 0)
        folders.push_back(path);
      break;
    case 1: {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd >= 0)
        close(fd);
      break;
    }
    default: {
      // A link to a folder made so far (relative or absolute), or to a
      // name that may not exist.
      const std::string &to = folders[data[i + 2] % folders.size()];
      std::string target = data[i] % 4 == 2 ? to : std::string("..");
      (void)symlink(target.c_str(), path.c_str());
      break;
    }
    }
  }
  WalkResult w;
  if (walkFolder(root, &w) != 0)
    __builtin_trap();
  std::set<std::string> want;
  expected(root, &want);
  if (w.files.size() != want.size() || !w.faults.empty())
    __builtin_trap();
  for (size_t i = 0; i < w.files.size(); i++)
    if (want.count(w.files[i]) == 0 ||
        (i > 0 && !(w.files[i - 1] < w.files[i])))
      __builtin_trap();
  removeTree(root);
  return 0;
}
