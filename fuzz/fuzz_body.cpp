// Fuzz body: arbitrary bytes through the reader and, when they read as a
// class, through every listing under several option words; then read again
// with every attribute decoded (-x), which must read exactly when the plain
// reader does, and listed under -x. Shared by the libFuzzer driver and the
// plain replay driver.
#include "vorpex.h"

#include <cstdio>
#include <string>

static FILE *sink;
static std::string listing;

static void openSinks() {
  if (sink != nullptr)
    return;
  // Listings go to memory and are dropped; what matters is that producing
  // them is safe.
  out_to_memory(&listing);
  sink = fopen("/dev/null", "w");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  openSinks();
  errfile = sink != nullptr ? sink : stderr;
  options = OPT_LVT | OPT_LNT | OPT_VERBOSE;
  ClassFile *cf = nullptr;
  int rc = readClassData(data, size, &cf);
  if (rc != ERR_NONE)
    return 0;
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
    listing.clear();
  }
  freeClassFile(cf);

  // An attribute decoded under -x never makes a class fail.
  options = OPT_LVT | OPT_LNT | OPT_EXTENDED | OPT_VERBOSE;
  rc = readClassData(data, size, &cf);
  if (rc != ERR_NONE)
    __builtin_trap();
  static const int extended[] = {
      OPT_EXTENDED | OPT_LVT | OPT_LNT,                   // -x
      OPT_EXTENDED | OPT_LVT | OPT_LNT | OPT_FIELDS_ONLY, // -x -f
      OPT_EXTENDED | OPT_LVT,                             // -x -n lnt
      OPT_EXTENDED | OPT_LVT | OPT_LNT | FORMAT_JASMIN,   // -x -o jasmin
      OPT_EXTENDED | OPT_LVT | OPT_LNT | OPT_ATTRIBUTES,  // -x -a
  };
  for (int word : extended) {
    options = word;
    (void)showClassFile(cf);
    (void)out_flush();
    listing.clear();
  }
  freeClassFile(cf);
  return 0;
}
