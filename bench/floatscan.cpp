// Every float bit pattern through the text of a Float constant: each text
// must read back to the same bits both as a float (strtof) and as a double
// narrowed to float (strtod, then a cast: the assembler's way). Counts the
// texts of each rule (the "%f" text, the shortest digits, the shortest
// digits with digits added) and names every pattern of the last kind and
// every failure.
//
// Usage: floatscan [-t THREADS] [-o LISTFILE] [FIRST LAST]
// scans the patterns FIRST..LAST (hexadecimal, default 0 and FFFFFFFF) in
// THREADS threads (default and at most 8). LISTFILE gets one line per
// pattern that needed added digits: its bits, its shortest text, the text
// written. Exit status 0 when every text read back, 1 otherwise.
#include "floattext.h"
#include "vorpex.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Counts {
  uint64_t nan = 0, percent_f = 0, shortest = 0, added = 0, failed = 0;
};

struct Found {
  uint32_t bits;
  std::string shortest, written;
  bool failed;
};

std::mutex found_lock;
std::vector<Found> found;

bool sameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

bool readsBack(const char *text, float f) {
  return sameBits(strtof(text, nullptr), f) &&
         sameBits(static_cast<float>(strtod(text, nullptr)), f);
}

// Patterns first, first + step, ... up to last.
void scan(uint64_t first, uint64_t last, uint64_t step, Counts *out) {
  Counts c;
  char text[FLOAT_TEXT_SIZE];
  char f_text[F_TEXT_SIZE + 1];
  char shortest[40];
  for (uint64_t b = first; b <= last; b += step) {
    uint32_t bits = static_cast<uint32_t>(b);
    float f;
    memcpy(&f, &bits, sizeof f);
    if (f != f) {
      c.nan++;
      continue;
    }
    formatFloat(f, text);
    bool ok = readsBack(text, f);
    *format_f(static_cast<double>(f), f_text) = '\0';
    if (strcmp(text, f_text) == 0) {
      c.percent_f++;
    } else {
      auto r = std::to_chars(shortest, shortest + sizeof shortest - 1, f,
                             std::chars_format::scientific);
      *r.ptr = '\0';
      // Digits are added where the shortest ones fail as a narrowed double.
      bool more = !readsBack(shortest, f);
      if (more)
        c.added++;
      else
        c.shortest++;
      if (more || !ok) {
        std::lock_guard<std::mutex> hold(found_lock);
        found.push_back({bits, shortest, text, !ok});
      }
    }
    if (!ok) {
      c.failed++;
      if (strcmp(text, f_text) == 0) {
        std::lock_guard<std::mutex> hold(found_lock);
        found.push_back({bits, "", text, true});
      }
    }
  }
  *out = c;
}

} // namespace

int main(int argc, char **argv) {
  unsigned threads = 8;
  const char *list = nullptr;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (strcmp(argv[i], "-t") == 0)
      threads = static_cast<unsigned>(atoi(argv[i + 1]));
    else if (strcmp(argv[i], "-o") == 0)
      list = argv[i + 1];
    else
      break;
  }
  if (threads < 1 || threads > 8)
    threads = 8;
  uint64_t first = 0, last = 0xFFFFFFFFu;
  if (i + 2 == argc) {
    first = strtoull(argv[i], nullptr, 16);
    last = strtoull(argv[i + 1], nullptr, 16);
  } else if (i != argc) {
    fprintf(stderr, "usage: floatscan [-t THREADS] [-o LISTFILE] [FIRST "
                    "LAST]\n");
    return 2;
  }
  if (last > 0xFFFFFFFFu || first > last) {
    fprintf(stderr, "floatscan: bad range\n");
    return 2;
  }
  if (last - first + 1 < threads)
    threads = static_cast<unsigned>(last - first + 1);
  // Interleaved, so every thread gets its share of the costly large values.
  std::vector<Counts> counts(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; t++)
    pool.emplace_back(scan, first + t, last, uint64_t{threads}, &counts[t]);
  Counts total;
  for (unsigned t = 0; t < threads; t++) {
    pool[t].join();
    total.nan += counts[t].nan;
    total.percent_f += counts[t].percent_f;
    total.shortest += counts[t].shortest;
    total.added += counts[t].added;
    total.failed += counts[t].failed;
  }
  std::sort(found.begin(), found.end(),
            [](const Found &a, const Found &b) { return a.bits < b.bits; });
  printf("patterns %08" PRIX64 "..%08" PRIX64 " in %u threads\n", first, last,
         threads);
  printf("NaN (written NaN, not scanned): %" PRIu64 "\n", total.nan);
  printf("%%f text: %" PRIu64 "\n", total.percent_f);
  printf("shortest digits: %" PRIu64 "\n", total.shortest);
  printf("shortest digits with digits added: %" PRIu64 "\n", total.added);
  printf("texts that do not read back both ways: %" PRIu64 "\n", total.failed);
  FILE *out = list != nullptr ? fopen(list, "w") : nullptr;
  if (list != nullptr && out == nullptr)
    perror(list);
  for (const Found &f : found) {
    if (f.failed)
      printf("FAILED %08" PRIX32 " %s\n", f.bits, f.written.c_str());
    if (out != nullptr)
      fprintf(out, "%08" PRIX32 " %s %s%s\n", f.bits, f.shortest.c_str(),
              f.written.c_str(), f.failed ? " FAILED" : "");
  }
  if (out != nullptr)
    fclose(out);
  return total.failed == 0 ? 0 : 1;
}
