// Fuzz body: arbitrary bytes through the reader and, when they read as a
// class, through every listing under several option words; then read again
// with every attribute decoded (-x), which must read exactly when the plain
// reader does, and listed under -x. Shared by the libFuzzer driver and the
// plain replay driver.
#include "asmparse.h"
#include "classwriter.h"
#include "listing.h"
#include "outdir.h"
#include "output.h"
#include "printable.h"
#include "shasm.h"
#include "unescape.h"
#include "vorpex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static FILE *sink;
static DiagnosticSink diagnostics;
static std::string listing;

// Listings and diagnostics go to memory, are checked to be printable and
// are dropped; what matters is that producing them is safe.
static void openSinks() {
  if (sink == nullptr)
    sink = diagnostics.open();
}

// The path -d would give the class stays below its folder: components
// that are neither empty nor "." or "..", of printable bytes other than
// '/', none too long.
static void checkOutdirPath(const ClassFile *cf) {
  const ConstantPoolEntry *c = cp_entry(cf, cf->this_class, CONSTANT_Class);
  const ConstantPoolEntry *u =
      c != nullptr ? cp_entry(cf, c->name_index, CONSTANT_Utf8) : nullptr;
  if (u == nullptr)
    return;
  std::string path;
  if (!outdirRelativePath(
          "d",
          std::string_view(reinterpret_cast<const char *>(u->bytes), u->length),
          ".txt", &path))
    return;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." ||
        part.size() > OUTDIR_MAX_COMPONENT + 4)
      abort();
    for (char ch : part)
      if (ch < 0x21 || ch > 0x7E)
        abort();
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
}

// The text of every Utf8 entry, in the default and the Jasmin form,
// unescaped, is the entry's bytes: no byte is lost or changed.
static void checkUtf8Texts(Listing *lc, ClassFile *cf) {
  std::string back;
  for (int word : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | FORMAT_JASMIN}) {
    lc->options = word;
    for (uint32_t i = 1; i < cf->constant_pool_count; i++) {
      const ConstantPoolEntry *e = &cf->constant_pool[i];
      if (e->tag != CONSTANT_Utf8)
        continue;
      showConstantUtf8(lc, cf, static_cast<uint16_t>(i), 0);
      (void)out_flush(&lc->out);
      if (!unescapeListingText(listing, &back) ||
          back != std::string_view(reinterpret_cast<const char *>(e->bytes),
                                   e->length))
        __builtin_trap();
      listing.clear();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  openSinks();
  // Each input gets a context of its own, as each worker of a run has.
  Listing context;
  Listing *lc = &context;
  if (!listingOpen(lc, OPT_LVT | OPT_LNT | OPT_VERBOSE, -1,
                   sink != nullptr ? sink : stderr))
    return 0;
  out_to_memory(&lc->out, &listing);
  ClassFile *cf = nullptr;
  int rc = readClassData(lc, data, size, &cf);
  if (rc != ERR_NONE) {
    listingClose(lc);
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
    lc->options = word;
    (void)showClassFile(lc, cf);
    (void)out_flush(&lc->out);
    requirePrintable(listing);
    listing.clear();
  }
  checkOutdirPath(cf);
  checkUtf8Texts(lc, cf);
  freeClassFile(lc, cf);

  // An attribute decoded under -x never makes a class fail.
  lc->options = OPT_LVT | OPT_LNT | OPT_EXTENDED | OPT_VERBOSE;
  rc = readClassData(lc, data, size, &cf);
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
    lc->options = word;
    (void)showClassFile(lc, cf);
    (void)out_flush(&lc->out);
    requirePrintable(listing);
    listing.clear();
  }
  // The assembly listing assembles into the bytes the class was read from
  // (what follows the class's attributes is not part of it).
  // (Unless the listing says that it cannot carry an attribute.)
  std::string text, again;
  bool exact = true;
  renderClassAsm(cf, &text, &exact);
  requirePrintable(text);
  std::vector<ClassImage> classes;
  AsmError error;
  if (!assembleText(text, &classes, &error) || classes.size() != 1)
    __builtin_trap();
  writeClass(classes[0], &again);
  if (exact &&
      (again.size() > size || memcmp(again.data(), data, again.size()) != 0))
    __builtin_trap();
  freeClassFile(lc, cf);
  listingClose(lc);
  diagnostics.check();
  return 0;
}
