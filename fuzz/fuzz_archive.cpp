// Fuzz body for archive input: arbitrary bytes opened as an archive held in
// memory, every entry extracted, and every class entry read and listed (the
// default and the Jasmin listing, into memory) as the tool lists it. Shared by
// the libFuzzer driver and the plain replay driver.
#include "archive.h"
#include "vorpex.h"

#include <cstdio>
#include <string>

#include <cstdint>
#include <vector>

static FILE *sink;
static std::string listing;

// One class entry's bytes through the reader and two listings, then read
// again with every attribute decoded and listed under -x.
static void listEntry(const std::vector<uint8_t> &bytes) {
  ClassFile *cf = nullptr;
  options = OPT_LVT | OPT_LNT;
  if (readClassData(bytes.data(), bytes.size(), &cf) != ERR_NONE)
    return;
  for (int word : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | FORMAT_JASMIN}) {
    options = word;
    (void)showClassFile(cf);
    (void)out_flush();
    listing.clear();
  }
  freeClassFile(cf);
  const int extended = OPT_EXTENDED | OPT_LVT | OPT_LNT;
  options = extended;
  if (readClassData(bytes.data(), bytes.size(), &cf) != ERR_NONE)
    __builtin_trap(); // -x never makes a class fail
  for (int word : {extended, extended | FORMAT_JASMIN}) {
    options = word;
    (void)showClassFile(cf);
    (void)out_flush();
    listing.clear();
  }
  freeClassFile(cf);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (sink == nullptr) {
    out_to_memory(&listing);
    sink = fopen("/dev/null", "w");
  }
  errfile = sink != nullptr ? sink : stderr;
  Archive a;
  if (openArchive(archiveSourceFromMemory(data, size), &a) != ARC_NONE)
    return 0;
  std::vector<uint8_t> bytes;
  std::string label;
  for (const ArchiveEntry &e : a.entries) {
    label = archiveEntryLabel("fuzz.jar", e.name);
    int rc = extractArchiveEntry(&a, e, &bytes);
    if (rc != ARC_NONE && archive_error[rc].ends_archive)
      break;
    if (rc == ARC_NONE && bytes.size() != e.size)
      __builtin_trap();
    if (rc == ARC_NONE && archiveEntryIsClass(e))
      listEntry(bytes);
  }
  return 0;
}
