// pooltags: sorts class files by the tags of their constant pool.
//
//   pooltags FILE...
//
// Prints one line per file, "VERDICT<TAB>FILE", in the order given:
//   classic     every pool entry has tag 1 or 3 to 12
//   later       every entry has a tag of those or 15 to 20, and at least
//               one has 15 to 20
//   unreadable  the file cannot be read, is not a class file (magic), its
//               pool is cut off, or an entry has any other tag
// Only the header and the constant pool are looked at; what follows the
// pool is not checked. Exit status 0, or 2 without arguments.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

enum Verdict { kClassic, kLater, kUnreadable };

const char *const kWords[] = {"classic", "later", "unreadable"};

// Bytes after the tag byte of an entry with that tag; 0 for tags that are
// not defined (Utf8, tag 1, has its own length).
const unsigned kBodySize[21] = {
    0, 0, 0, 4, 4, 8, 8, 2, 2, 4, 4, 4, 4, 0, 0,
    3, // 15 MethodHandle: reference_kind, reference_index
    2, // 16 MethodType
    4, // 17 Dynamic
    4, // 18 InvokeDynamic
    2, // 19 Module
    2, // 20 Package
};

bool readAll(const char *path, std::vector<unsigned char> &data) {
  data.clear();
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr)
    return false;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    data.insert(data.end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

Verdict scan(const std::vector<unsigned char> &b) {
  const size_t n = b.size();
  if (n < 10 || b[0] != 0xCA || b[1] != 0xFE || b[2] != 0xBA || b[3] != 0xBE)
    return kUnreadable;
  const unsigned count = b[8] << 8 | b[9];
  size_t p = 10;
  bool later = false;
  for (unsigned k = 1; k < count; k++) {
    if (p >= n)
      return kUnreadable;
    const unsigned tag = b[p];
    size_t body;
    if (tag == 1) {
      if (p + 3 > n)
        return kUnreadable;
      body = 2 + (size_t(b[p + 1]) << 8 | b[p + 2]);
    } else if (tag <= 20 && kBodySize[tag] != 0) {
      body = kBodySize[tag];
    } else {
      return kUnreadable;
    }
    if (tag >= 15)
      later = true;
    if (tag == 5 || tag == 6)
      k++; // a long or a double takes two slots
    p += 1 + body;
    if (p > n)
      return kUnreadable;
  }
  return later ? kLater : kClassic;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: pooltags FILE...\n", stderr);
    return 2;
  }
  std::vector<unsigned char> data;
  for (int i = 1; i < argc; i++) {
    const Verdict v = readAll(argv[i], data) ? scan(data) : kUnreadable;
    std::printf("%s\t%s\n", kWords[v], argv[i]);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
