// walk: the files below a folder named on the command line, in byte order
// of their paths. Symbolic links to files are taken, symbolic links to
// folders are not followed, so a walk ends and visits each folder once.
#ifndef VORPEX_WALK_H
#define VORPEX_WALK_H

#include <string>
#include <vector>

struct WalkResult {
  // Every regular file (or link to one) below the folder, as root + "/" +
  // the path below it, in byte order.
  std::vector<std::string> files;
  // Folders below it that could not be read, each with its errno.
  std::vector<std::pair<std::string, int>> faults;
};

// Walks root (which is a folder, or a link to one). 0, or the errno of
// opening root itself.
[[nodiscard]] int walkFolder(const std::string &root, WalkResult *out);

#endif
