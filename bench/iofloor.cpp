// The I/O floor of a listing run: reads every named file to its end and
// writes a given number of bytes to standard output, with nothing in
// between. Whatever a listing run costs beyond this is the tool's own work.
//
// Usage: iofloor OUTPUT_BYTES FILE...
//        iofloor OUTPUT_BYTES -0 < LIST   (names separated by NULs, for a
//                                          list longer than ARG_MAX allows)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

static char buf[1 << 16];
static unsigned long long in;

static bool readAll(const char *name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) {
    fprintf(stderr, "iofloor: %s: %s\n", name, strerror(errno));
    return false;
  }
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    in += static_cast<unsigned long long>(n);
  close(fd);
  return true;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fputs("usage: iofloor OUTPUT_BYTES FILE...\n", stderr);
    return 2;
  }
  unsigned long long out = strtoull(argv[1], nullptr, 10);
  if (argc == 3 && strcmp(argv[2], "-0") == 0) {
    std::string name;
    for (int c; (c = getchar()) != EOF;) {
      if (c != '\0') {
        name += static_cast<char>(c);
        continue;
      }
      if (!readAll(name.c_str()))
        return 1;
      name.clear();
    }
    if (!name.empty() && !readAll(name.c_str()))
      return 1;
  } else {
    for (int i = 2; i < argc; i++)
      if (!readAll(argv[i]))
        return 1;
  }
  memset(buf, 'x', sizeof buf);
  while (out > 0) {
    size_t want = out < sizeof buf ? static_cast<size_t>(out) : sizeof buf;
    ssize_t n = write(1, buf, want);
    if (n <= 0) {
      fprintf(stderr, "iofloor: write: %s\n", strerror(errno));
      return 1;
    }
    out -= static_cast<unsigned long long>(n);
  }
  // Touches the count so that the reads cannot be left out.
  return in == ~0ull ? 3 : 0;
}
