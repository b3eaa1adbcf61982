// Fuzz body: arbitrary bytes through the reader and, when they read as a
// class, through every listing under several option words. Shared by the
// libFuzzer driver and the plain replay driver.
#include "printable.h"
#include "vorpex.h"

#include <cstdio>
#include <string>

static FILE *sink;
static DiagnosticSink diagnostics;
static std::string listing;

static void openSinks() {
  if (sink != nullptr)
    return;
  // Listings and diagnostics go to memory, are checked to be printable and
  // are dropped; what matters is that producing them is safe.
  out_to_memory(&listing);
  sink = diagnostics.open();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  openSinks();
  errfile = sink != nullptr ? sink : stderr;
  options = OPT_LVT | OPT_LNT | OPT_VERBOSE;
  ClassFile *cf = nullptr;
  int rc = readClassData(data, size, &cf);
  if (rc != ERR_NONE) {
    diagnostics.check();
    return 0;
  }
  static const int words[] = {
      OPT_LVT | OPT_LNT,                               // default listing
      OPT_LVT | OPT_LNT | OPT_FIELDS_ONLY,             // -f
      OPT_LNT | OPT_VERBOSE,                           // -n lvt -v
      OPT_LVT,                                         // -n lnt
      OPT_LVT | OPT_LNT | FORMAT_JASMIN | OPT_VERBOSE, // -o jasmin -v
      OPT_LNT | FORMAT_JASMIN,                         // -o jasmin -n lvt
      FORMAT_JASMIN,                                   // -o jasmin, no tables
      OPT_LVT | OPT_LNT | OPT_ATTRIBUTES,              // -a
  };
  for (int word : words) {
    options = word;
    (void)showClassFile(cf);
    (void)out_flush();
    requirePrintable(listing);
    listing.clear();
  }
  freeClassFile(cf);
  diagnostics.check();
  return 0;
}
