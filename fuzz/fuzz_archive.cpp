// Fuzz body for archive input: arbitrary bytes opened as an archive held in
// memory, every entry extracted, and every class entry read and listed (the
// default and the Jasmin listing, into memory) as the tool lists it. Shared by
// the libFuzzer driver and the plain replay driver.
#include "archive.h"
#include "printable.h"
#include "vorpex.h"

#include <cstdio>
#include <string>

#include <cstdint>
#include <vector>

static FILE *sink;
static DiagnosticSink diagnostics;
static std::string listing;

// One class entry's bytes through the reader and two listings.
static void listEntry(const std::vector<uint8_t> &bytes) {
  ClassFile *cf = nullptr;
  if (readClassData(bytes.data(), bytes.size(), &cf) != ERR_NONE)
    return;
  for (int word : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | FORMAT_JASMIN}) {
    options = word;
    (void)showClassFile(cf);
    (void)out_flush();
    requirePrintable(listing);
    listing.clear();
  }
  freeClassFile(cf);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (sink == nullptr) {
    out_to_memory(&listing);
    sink = diagnostics.open();
  }
  errfile = sink != nullptr ? sink : stderr;
  Archive a;
  if (openArchive(archiveSourceFromMemory(data, size), &a) != ARC_NONE) {
    // The name the message of a faulty directory would carry.
    if (a.has_fault_name)
      requirePrintable(archiveEntryLabel("fuzz.jar", a.fault_name));
    return 0;
  }
  std::vector<uint8_t> bytes;
  std::string label;
  for (const ArchiveEntry &e : a.entries) {
    label = archiveEntryLabel("fuzz.jar", e.name);
    requirePrintable(label); // the header line and the entry's messages
    int rc = extractArchiveEntry(&a, e, &bytes);
    if (rc != ARC_NONE && archive_error[rc].ends_archive)
      break;
    if (rc == ARC_NONE && bytes.size() != e.size)
      __builtin_trap();
    if (rc == ARC_NONE && archiveEntryIsClass(e))
      listEntry(bytes);
  }
  diagnostics.check();
  return 0;
}
