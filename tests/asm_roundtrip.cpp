// asm_roundtrip: the assembly listing and the assembler as a pair, in one
// process. For every class file named (as arguments, or one path a line on
// standard input): read it with every attribute decoded, list it with
// -o asm, assemble the text, and require the same bytes; then list the
// assembled class again and require the same text. Prints a line per class
// that fails ("FAIL PATH: why") and "asm round trip: N identical of M"
// (classes that do not read are not counted); exit status 1 on a failure.
#include "asmparse.h"
#include "classwriter.h"
#include "listing.h"
#include "shasm.h"
#include "vorpex.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

struct Counts {
  unsigned total = 0, identical = 0;
};

bool readBytes(const std::string &path, std::string *bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  return true;
}

// The listing of bytes into *text; false when they do not read as a class.
bool listing(Listing *lc, const std::string &bytes, std::string *text) {
  ClassFile *cf = nullptr;
  if (readClassData(lc, reinterpret_cast<const uint8_t *>(bytes.data()),
                    bytes.size(), &cf) != ERR_NONE)
    return false;
  renderClassAsm(cf, text);
  freeClassFile(lc, cf);
  return true;
}

void check(Listing *lc, const std::string &path, Counts *counts) {
  std::string bytes, text, again, second;
  if (!readBytes(path, &bytes)) {
    printf("FAIL %s: cannot read\n", path.c_str());
    counts->total++;
    return;
  }
  if (!listing(lc, bytes, &text))
    return;
  counts->total++;
  std::vector<ClassImage> classes;
  AsmError error;
  if (!assembleText(text, &classes, &error)) {
    printf("FAIL %s: %u:%u: %s\n", path.c_str(), error.line, error.column,
           error.message.c_str());
    return;
  }
  if (classes.size() != 1) {
    printf("FAIL %s: %zu classes\n", path.c_str(), classes.size());
    return;
  }
  writeClass(classes[0], &again);
  if (again != bytes) {
    size_t at = 0;
    while (at < again.size() && at < bytes.size() && again[at] == bytes[at])
      at++;
    printf("FAIL %s: bytes differ at offset %zu (%zu against %zu bytes)\n",
           path.c_str(), at, again.size(), bytes.size());
    return;
  }
  if (!listing(lc, again, &second) || second != text) {
    printf("FAIL %s: the listing of the assembled class differs\n",
           path.c_str());
    return;
  }
  counts->identical++;
}

} // namespace

int main(int argc, char **argv) {
  Listing context;
  if (!listingOpen(&context, OPT_EXTENDED | OPT_LVT | OPT_LNT | FORMAT_ASM, -1,
                   stderr))
    return 2;
  Counts counts;
  if (argc > 1) {
    for (int i = 1; i < argc; i++)
      check(&context, argv[i], &counts);
  } else {
    std::string path;
    while (std::getline(std::cin, path))
      if (!path.empty())
        check(&context, path, &counts);
  }
  listingClose(&context);
  printf("asm round trip: %u identical of %u\n", counts.identical,
         counts.total);
  return counts.identical == counts.total ? 0 : 1;
}
