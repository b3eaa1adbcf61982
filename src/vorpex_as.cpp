// vorpex-as: assembles assembly listings (vorpex -o asm), Jasmin listings
// and hand-written Jasmin programs into class files, one per class, below
// a folder.
#include "asmparse.h"
#include "classwriter.h"
#include "outdir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef VORPEX_VERSION
#define VORPEX_VERSION "0"
#endif

namespace {

// The command line was wrong: returned before the output folder is opened or an input is read.
constexpr int EXIT_USAGE = 1;
// The output folder did not open, or at least one input failed; the other inputs may still have
// left their classes.
constexpr int EXIT_INPUT = 2;

const char usage_text[] =
    "Usage: vorpex-as [-d <dir>] [file... | -]\n"
    "  Assembles assembly listings (vorpex -o asm) and Jasmin sources into\n"
    "  class files, each at <dir>/<internal name>.class.\n"
    "        -d <dir>        Write the classes below <dir> (default: the\n"
    "                          current folder)\n"
    "        --help          This help on stdout\n"
    "        --version       Version on stdout\n"
    "  With no file, or '-', reads standard input.\n";

// The whole of fd into *text; false with errno set.
bool readAll(int fd, std::string *text) {
  text->clear();
  struct stat st;
  // The size only saves reallocations. A pipe has none to go by, and a file that grows meanwhile
  // is still read to its end, since the loop stops at a read of 0 bytes alone.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text->reserve(static_cast<size_t>(st.st_size) + 1);
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal arrived before any byte was read: nothing is lost, so the read is repeated.
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      return true;
    text->append(buf, static_cast<size_t>(n));
  }
}

// Writes all of bytes to fd; false with errno set. A write may take only a part, so done moves on
// by what was taken: after 4096 of 10000 bytes the next call offers the remaining 5904.
bool writeAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// One input: assembled whole, then every class written; false after a
// message.
bool assembleInput(const char *arg, OutDir *dir) {
  bool is_stdin = strcmp(arg, "-") == 0;
  std::string shown = is_stdin ? "<stdin>" : arg;
  std::string text;
  int fd = is_stdin ? 0 : open(arg, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !readAll(fd, &text)) {
    // Printed before the close below, which could change errno.
    fprintf(stderr, "vorpex-as: %s: %s\n", shown.c_str(), strerror(errno));
    // Leaves standard input open, and passes over the -1 of a failed open.
    if (fd > 0)
      close(fd);
    return false;
  }
  if (fd > 0)
    close(fd);
  std::vector<ClassImage> classes;
  AsmError error;
  if (!assembleText(text, &classes, &error)) {
    fprintf(stderr, "%s:%u:%u: %s\n", shown.c_str(), error.line, error.column,
            error.message.c_str());
    return false;
  }
  // Every path is checked before the first file is made, so that an input
  // with a fault leaves none of its classes behind.
  std::vector<std::string> paths;
  for (const ClassImage &image : classes) {
    std::string name = imageClassName(image);
    std::string path;
    if (name.empty() || !outdirRelativePath(dir->name, name, ".class", &path)) {
      fprintf(stderr, "%s: class name \"%s\" makes no file name\n",
              shown.c_str(), outdirShownName(name).c_str());
      return false;
    }
    // The set lives in dir, which main hands to every input: if two inputs both define p/A, the
    // second is refused whole and the first one's file stays.
    if (dir->claimed.count(name) != 0) {
      fprintf(stderr, "%s: class \"%s\" was already written in this run\n",
              shown.c_str(), outdirShownName(name).c_str());
      return false;
    }
    paths.push_back(std::move(path));
  }
  // Claimed only once every name has passed, so a refused input blocks no later one; names stay
  // claimed even if a write below fails.
  for (size_t i = 0; i < classes.size(); i++)
    dir->claimed.insert(imageClassName(classes[i]));
  std::string bytes;
  for (size_t i = 0; i < classes.size(); i++) {
    writeClass(classes[i], &bytes);
    int out = -1;
    if (int e = outdirCreateFile(*dir, paths[i], &out); e != 0) {
      fprintf(stderr, "vorpex-as: %s/%s: %s\n", dir->name.c_str(),
              paths[i].c_str(), strerror(e));
      return false;
    }
    bool ok = writeAll(out, bytes);
    // The close below may overwrite the errno of a failed write.
    int saved = errno;
    // Some file systems report a write error only at close, so its result counts too, unless an
    // earlier error is already held.
    if (close(out) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (!ok) {
      fprintf(stderr, "vorpex-as: %s/%s: %s\n", dir->name.c_str(),
              paths[i].c_str(), strerror(saved));
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const char *dir_name = ".";
  std::vector<const char *> inputs;
  // Cleared by "--": after it "-d" is an input's name, though "-" still means standard input.
  bool options = true;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (options && strcmp(a, "--") == 0) {
      options = false;
    } else if (options && strcmp(a, "--help") == 0) {
      fputs(usage_text, stdout);
      return 0;
    } else if (options && strcmp(a, "--version") == 0) {
      printf("vorpex-as %s\n", VORPEX_VERSION);
      return 0;
    } else if (options && strcmp(a, "-d") == 0) {
      if (i + 1 >= argc) {
        fputs(usage_text, stderr);
        return EXIT_USAGE;
      }
      // Taken as it stands, even with a leading '-'; the last -d wins.
      dir_name = argv[++i];
    } else if (options && a[0] == '-' && a[1] != '\0') {
      fprintf(stderr, "vorpex-as: unknown option \"%s\"\n", a);
      fputs(usage_text, stderr);
      return EXIT_USAGE;
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty())
    inputs.push_back("-");
  OutDir dir;
  if (int e = outdirOpen(dir_name, &dir); e != 0) {
    fprintf(stderr, "vorpex-as: can't open output folder \"%s\": %s\n",
            dir_name, strerror(e));
    return EXIT_INPUT;
  }
  int status = 0;
  // A failed input sets the status but does not stop the ones after it.
  for (const char *input : inputs)
    if (!assembleInput(input, &dir))
      status = EXIT_INPUT;
  outdirClose(&dir);
  return status;
}
