// Fuzz body for --diff: the input is two class files (the first's length
// in the first two bytes, big-endian), each read and listed as --diff
// lists it (default and Jasmin listing, banner left out), and the two
// listings compared by the line diff with pool indices left out. The diff
// must be printable, empty for a class against itself, and its hunks must
// account for every line of both listings they cover. Shared by the
// libFuzzer driver and the plain replay driver.
#include "linediff.h"
#include "listing.h"
#include "output.h"
#include "printable.h"
#include "vorpex.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static FILE *sink;
static DiagnosticSink diagnostics;

// The listing of the class in bytes under options, or false.
static bool listed(Listing *lc, int options, const uint8_t *data, size_t size,
                   std::string *text) {
  ClassFile *cf = nullptr;
  lc->options = options;
  if (readClassData(lc, data, size, &cf) != ERR_NONE)
    return false;
  out_to_memory(&lc->out, text);
  (void)showClassFile(lc, cf);
  (void)out_flush(&lc->out);
  out_to_memory(&lc->out, nullptr);
  freeClassFile(lc, cf);
  return true;
}

static std::string diffOf(const std::string &a, const std::string &b) {
  std::vector<std::string_view> la = splitLines(a), lb = splitLines(b);
  std::vector<std::string> ka, kb;
  for (std::string_view l : la)
    ka.push_back(poolIndexFree(l));
  for (std::string_view l : lb)
    kb.push_back(poolIndexFree(l));
  std::string out;
  // A small edit limit, so that the fallback is reached as well.
  if (unifiedDiff(la, lb, ka, kb, 3, &out, la.size() % 2 ? 8 : 2000) !=
      !out.empty())
    __builtin_trap();
  return out;
}

// Every hunk's header agrees with its lines.
static void checkHunks(const std::string &d) {
  size_t at = 0;
  long old_left = 0, new_left = 0;
  while (at < d.size()) {
    size_t end = d.find('\n', at);
    if (end == std::string::npos)
      __builtin_trap(); // every line ends
    std::string line = d.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 4, "@@ -") == 0) {
      if (old_left != 0 || new_left != 0)
        __builtin_trap();
      long a0 = 0, an = 1, b0 = 0, bn = 1;
      if (sscanf(line.c_str(), "@@ -%ld,%ld +%ld,%ld @@", &a0, &an, &b0, &bn) !=
          4) {
        an = bn = 1;
        if (sscanf(line.c_str(), "@@ -%ld,%ld +%ld @@", &a0, &an, &b0) != 3 &&
            sscanf(line.c_str(), "@@ -%ld +%ld,%ld @@", &a0, &b0, &bn) != 3)
          sscanf(line.c_str(), "@@ -%ld +%ld @@", &a0, &b0);
      }
      old_left = an;
      new_left = bn;
      continue;
    }
    char kind = line.empty() ? '?' : line[0];
    if (kind == ' ' || kind == '-')
      old_left--;
    if (kind == ' ' || kind == '+')
      new_left--;
    if ((kind != ' ' && kind != '-' && kind != '+') || old_left < 0 ||
        new_left < 0)
      __builtin_trap();
  }
  if (old_left != 0 || new_left != 0)
    __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  if (sink == nullptr)
    sink = diagnostics.open();
  size_t first = static_cast<size_t>(data[0]) << 8 | data[1];
  if (first > size - 2)
    first = size - 2;
  const uint8_t *a = data + 2, *b = data + 2 + first;
  size_t an = first, bn = size - 2 - first;
  Listing context;
  if (!listingOpen(&context, OPT_LVT | OPT_LNT, -1,
                   sink != nullptr ? sink : stderr))
    return 0;
  for (int options : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | FORMAT_JASMIN}) {
    std::string la, lb;
    if (!listed(&context, options, a, an, &la) ||
        !listed(&context, options, b, bn, &lb))
      continue;
    if (!diffOf(la, la).empty())
      __builtin_trap();
    std::string d = diffOf(la, lb);
    requirePrintable(d);
    checkHunks(d);
  }
  listingClose(&context);
  diagnostics.check();
  return 0;
}
