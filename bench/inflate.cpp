// The inflation floor of the archive route: opens every archive named on
// the command line with the archive reader (read with pread, as the tool
// reads it) and extracts every class entry, listing nothing. Prints the
// number of entries and bytes inflated; exit status 1 if any archive or
// entry fails.
#include "archive.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
  int status = 0;
  unsigned long long entries = 0, bytes = 0;
  std::vector<uint8_t> data;
  for (int i = 1; i < argc; i++) {
    int fd = open(argv[i], O_RDONLY);
    ArchiveSource src;
    Archive a;
    if (fd < 0 || archiveSourceFromFd(fd, &src) != ARC_NONE ||
        openArchive(src, &a) != ARC_NONE) {
      fprintf(stderr, "inflate: cannot open %s\n", argv[i]);
      status = 1;
      if (fd >= 0)
        close(fd);
      continue;
    }
    for (const ArchiveEntry &e : a.entries) {
      if (!archiveEntryIsClass(e))
        continue;
      if (extractArchiveEntry(&a, e, &data) != ARC_NONE) {
        status = 1;
        continue;
      }
      entries++;
      bytes += data.size();
    }
    close(fd);
  }
  printf("%llu %llu\n", entries, bytes);
  return status;
}
