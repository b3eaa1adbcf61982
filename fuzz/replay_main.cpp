// Replays files (crash reproducers, corpus entries) through the fuzz body,
// for builds without libFuzzer. Each argument is a file or a directory.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// Hands the whole content of each named file, or of each file directly inside a named directory,
// to the fuzz body, one after another in one process, so the body's static state carries over
// between inputs. A failed check in the body ends the run at that input; exit status 1 reports a
// missing path or an unopenable file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool replayFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    fprintf(stderr, "cannot open %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
    data.insert(data.end(), chunk, chunk + n);
  fclose(f);
  // An empty file is replayed too, with size 0 and a pointer that may be null.
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

int main(int argc, char **argv) {
  int replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; i++) {
    struct stat st;
    if (stat(argv[i], &st) != 0) {
      fprintf(stderr, "no such file: %s\n", argv[i]);
      ok = false;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      // The call stands before ok, since && would otherwise skip every file after the first
      // failure.
      ok = replayFile(argv[i]) && ok;
      replayed++;
      continue;
    }
    DIR *d = opendir(argv[i]);
    if (d == nullptr)
      continue;
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || name[0] == '.')
        continue;
      ok = replayFile(std::string(argv[i]) + "/" + name) && ok;
      replayed++;
    }
    closedir(d);
  }
  fprintf(stderr, "replayed %d inputs\n", replayed);
  return ok ? 0 : 1;
}
