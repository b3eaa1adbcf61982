// walk: the files below a folder, without following symbolic links to
// folders.
#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirCloser {
  void operator()(DIR *d) const { closedir(d); }
};

// The names in folder path (not "." and ".."), or the errno of opening it.
int readFolder(const std::string &path, std::vector<std::string> *names) {
  std::unique_ptr<DIR, DirCloser> d(opendir(path.c_str()));
  if (d == nullptr)
    return errno;
  errno = 0;
  while (dirent *e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name != "." && name != "..")
      names->push_back(std::move(name));
    errno = 0;
  }
  return errno;
}

} // namespace

int walkFolder(const std::string &root, WalkResult *out) {
  *out = WalkResult{};
  std::string top = root;
  while (top.size() > 1 && top.back() == '/')
    top.pop_back();
  // The folders still to read (an explicit stack, so that no depth of
  // folders can exhaust the call stack); the root's own failure is the
  // walk's.
  std::vector<std::string> folders = {top};
  bool first = true;
  while (!folders.empty()) {
    std::string folder = std::move(folders.back());
    folders.pop_back();
    std::vector<std::string> names;
    if (int error = readFolder(folder, &names); error != 0) {
      if (first)
        return error;
      out->faults.emplace_back(folder, error);
      continue;
    }
    first = false;
    const std::string lead = folder == "/" ? "/" : folder + "/";
    for (const std::string &name : names) {
      std::string path = lead + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0)
        continue;
      if (S_ISDIR(st.st_mode)) {
        folders.push_back(std::move(path));
        continue;
      }
      // A link is taken when it leads to a file, never into a folder.
      if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0)
        continue;
      if (S_ISREG(st.st_mode))
        out->files.push_back(std::move(path));
    }
  }
  std::sort(out->files.begin(), out->files.end());
  std::sort(out->faults.begin(), out->faults.end());
  return 0;
}
