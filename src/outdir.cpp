// outdir: the files of -d DIR, one per class, named from the class name
// and made only below DIR.
#include "outdir.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char hex_digits[] = "0123456789ABCDEF";

int outdirOpen(const char *name, OutDir *out) {
  outdirClose(out);
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mkdir(name, 0777) == 0)
    fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  out->fd = fd;
  // Paths in messages are NAME/PATH: "out/" reads as "out".
  out->name = name;
  while (out->name.size() > 1 && out->name.back() == '/')
    out->name.pop_back();
  return 0;
}

void outdirClose(OutDir *d) {
  if (d->fd >= 0)
    close(d->fd);
  d->fd = -1;
  d->claimed.clear();
}

bool outdirRelativePath(std::string_view dir, std::string_view class_name,
                        const char *suffix, std::string *out) {
  out->clear();
  size_t start = 0;
  for (;;) {
    size_t end = class_name.find('/', start);
    if (end == std::string_view::npos)
      end = class_name.size();
    std::string_view part = class_name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      break;
    size_t before = out->size();
    bool nul = false;
    for (char ch : part) {
      unsigned char b = static_cast<unsigned char>(ch);
      nul |= b == 0;
      if (b >= 0x21 && b <= 0x7E && b != '%') {
        out->push_back(ch);
      } else {
        out->push_back('%');
        out->push_back(hex_digits[b >> 4]);
        out->push_back(hex_digits[b & 15]);
      }
    }
    if (nul || out->size() - before > OUTDIR_MAX_COMPONENT)
      break;
    if (end == class_name.size()) {
      *out += suffix;
      // DIR, '/', the path and the terminating NUL.
      if (dir.size() + 1 + out->size() + 1 > PATH_MAX)
        break;
      return true;
    }
    out->push_back('/');
    start = end + 1;
  }
  out->clear();
  return false;
}

int outdirCreateFile(const OutDir &d, const std::string &relative, int *fd) {
  *fd = -1;
  int folder = d.fd;
  size_t start = 0;
  int error = 0;
  for (size_t slash; (slash = relative.find('/', start)) != std::string::npos;
       start = slash + 1) {
    std::string part = relative.substr(start, slash - start);
    if (mkdirat(folder, part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = errno;
      break;
    }
    // A symbolic link where a folder should be is not followed (ELOOP).
    int next = openat(folder, part.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
      error = errno;
    if (folder != d.fd)
      close(folder);
    folder = next;
    if (next < 0)
      break;
  }
  if (error == 0) {
    const char *file = relative.c_str() + start;
    // Only a regular file of an earlier run is removed; a symbolic link or
    // anything else in its place makes the O_EXCL create fail (EEXIST).
    struct stat st;
    if (fstatat(folder, file, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && unlinkat(folder, file, 0) != 0 &&
        errno != ENOENT)
      error = errno;
    if (error == 0) {
      *fd = openat(folder, file,
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (*fd < 0)
        error = errno;
    }
  }
  if (folder >= 0 && folder != d.fd)
    close(folder);
  return error;
}

std::string outdirShownName(std::string_view raw) {
  std::string shown;
  for (char ch : raw) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      shown.push_back(ch);
    } else {
      shown += "\\x";
      shown.push_back(hex_digits[b >> 4]);
      shown.push_back(hex_digits[b & 15]);
    }
  }
  return shown;
}
