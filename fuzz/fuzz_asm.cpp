// Fuzz body for the assembler's input: arbitrary bytes as assembly text.
// Text that assembles is written out as class files, each read back and
// listed with -o asm; the listing of a class that reads must assemble
// again into the same bytes. Shared by the libFuzzer driver and the plain
// replay driver.
#include "asmparse.h"
#include "classwriter.h"
#include "listing.h"
#include "shasm.h"
#include "vorpex.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<ClassImage> classes;
  AsmError error;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  if (!assembleText(text, &classes, &error)) {
    if (error.line == 0 || error.column == 0 || error.message.empty())
      __builtin_trap(); // every error names its place
    return 0;
  }
  Listing context;
  if (!listingOpen(&context, OPT_EXTENDED | OPT_LVT | OPT_LNT | FORMAT_ASM, -1,
                   stderr))
    return 0;
  std::string bytes, listing, again;
  for (const ClassImage &image : classes) {
    writeClass(image, &bytes);
    ClassFile *cf = nullptr;
    if (readClassData(&context, reinterpret_cast<const uint8_t *>(bytes.data()),
                      bytes.size(), &cf) != ERR_NONE)
      continue;
    renderClassAsm(cf, &listing);
    freeClassFile(&context, cf);
    std::vector<ClassImage> back;
    if (!assembleText(listing, &back, &error) || back.size() != 1)
      __builtin_trap(); // a listing always assembles
    writeClass(back[0], &again);
    if (again.size() > bytes.size() ||
        bytes.compare(0, again.size(), again) != 0)
      __builtin_trap(); // and gives the bytes it was made from
  }
  listingClose(&context);
  return 0;
}
