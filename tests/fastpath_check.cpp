// Checks that every fast path of the reader and the text writers agrees
// with the plain path beside it, on real classes: for each class file below
// the folders given (every Nth with --every N), read with every attribute
// decoded,
//   - the model read with the reader's fast paths and with every number
//     read and checked one by one (Listing::plain_reads): the same result,
//     and the same extended listing, which shows the whole model;
//   - the default, extended and Jasmin listings (line numbers and local
//     variables on) made with the writers' fast paths from the first model
//     and made the plain way (Listing::plain_text) from the second: the
//     same text;
//   - the attribute kind of every pool index, looked up through the model's
//     kept kinds (in file order, then backwards, so that slots are reused)
//     and in the table alone;
//   - every Utf8 constant written by the text writer with its block copies
//     and one byte or run at a time, in both forms (display form on and
//     off) and both escape styles (the default and the Jasmin listing):
//     whole, and, when it holds a byte the writer escapes, also from each
//     of its next 15 bytes on, so that the blocks meet that byte at every
//     place.
// Prints one line per disagreement and a summary; exit status 1 when any.
//
// Usage: fastpath_check [--every N] FOLDER...
#include "attributes.h"
#include "listing.h"
#include "output.h"
#include "vorpex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string written(Listing *lc,
                    void (*write)(Listing *, const char *, uint16_t, uint16_t),
                    const char *text, uint16_t count, uint16_t form) {
  std::string sink;
  out_to_memory(&lc->out, &sink);
  write(lc, text, count, form);
  out_to_memory(&lc->out, nullptr);
  return sink;
}

struct Totals {
  size_t classes = 0, unread = 0, listings = 0, kinds = 0, texts = 0, bad = 0;
};

int readModel(Listing *lc, const std::string &data, bool plain,
              ClassFile **cf) {
  lc->options = OPT_LVT | OPT_LNT | OPT_EXTENDED;
  lc->plain_reads = plain;
  int rc = readClassData(lc, reinterpret_cast<const uint8_t *>(data.data()),
                         data.size(), cf);
  lc->plain_reads = false;
  return rc;
}

std::string extendedListing(Listing *lc, ClassFile *cf) {
  std::string sink;
  lc->options = OPT_LVT | OPT_LNT | OPT_EXTENDED;
  out_to_memory(&lc->out, &sink);
  (void)showClassFile(lc, cf);
  out_to_memory(&lc->out, nullptr);
  return sink;
}

// The listing under opts, made the plain way when plain.
std::string listing(Listing *lc, ClassFile *cf, int opts, bool plain) {
  std::string sink;
  lc->options = opts;
  lc->plain_text = plain;
  out_to_memory(&lc->out, &sink);
  (void)showClassFile(lc, cf);
  out_to_memory(&lc->out, nullptr);
  lc->plain_text = false;
  return sink;
}

void checkClass(Listing *lc, const std::string &path, const ClassFile *cf,
                Totals *t) {
  uint32_t count = cf->constant_pool_count;
  // Past the pool's end too: such an index names no constant.
  for (int pass = 0; pass < 2; pass++)
    for (uint32_t k = 0; k <= count + 1; k++) {
      uint32_t i = pass == 0 ? k : count + 1 - k;
      auto index = static_cast<uint16_t>(i);
      AttributeKind kept = attributeKindOf(cf, index);
      AttributeKind plain = attributeKindOfUncached(cf, index);
      t->kinds++;
      if (kept != plain) {
        t->bad++;
        std::printf("%s: pool index %u: kept kind %d, table %d\n", path.c_str(),
                    i, kept, plain);
      }
    }
  const int styles[2] = {FORMAT_DEFAULT, FORMAT_JASMIN};
  for (uint32_t i = 1; i < count; i++) {
    const ConstantPoolEntry *e = &cf->constant_pool[i];
    if (e->tag != CONSTANT_Utf8 || e->bytes == nullptr)
      continue;
    const char *text = reinterpret_cast<const char *>(e->bytes);
    bool escapes = false;
    for (uint16_t k = 0; k < e->length && !escapes; k++)
      escapes = e->bytes[k] < 0x20 || e->bytes[k] >= 0x7F ||
                std::strchr("\"'\\/", e->bytes[k]) != nullptr;
    uint16_t last = escapes ? 15 : 0;
    for (int style : styles)
      for (uint16_t form = 0; form < 2; form++)
        for (uint16_t from = 0; from <= last && from <= e->length; from++) {
          lc->options = style;
          auto n = static_cast<uint16_t>(e->length - from);
          std::string fast = written(lc, showStoredUtf8, text + from, n, form);
          std::string plain = written(lc, _showUtf8, text + from, n, form);
          t->texts++;
          if (fast != plain) {
            t->bad++;
            std::printf("%s: Utf8 #%u from byte %u (form %u, style %d): "
                        "the block copies write %zu bytes, the plain path "
                        "%zu\n",
                        path.c_str(), i, from, form, style, fast.size(),
                        plain.size());
          }
        }
  }
}

} // namespace

int main(int argc, char **argv) {
  size_t every = 1;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc)
      every = std::max<size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    else
      folders.push_back(argv[i]);
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: fastpath_check [--every N] FOLDER...\n");
    return 2;
  }
  std::vector<std::string> files;
  for (const std::string &folder : folders) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".class")
        files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  Listing lc;
  if (!listingOpen(&lc, OPT_EXTENDED, STDOUT_FILENO, stderr))
    return 2;
  Totals t;
  for (size_t f = 0; f < files.size(); f += every) {
    std::ifstream in(files[f], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    ClassFile *cf = nullptr, *plain = nullptr;
    int rc = readModel(&lc, data, false, &cf);
    int plain_rc = readModel(&lc, data, true, &plain);
    if (rc != plain_rc) {
      t.bad++;
      std::printf("%s: read with the fast paths: %d, one by one: %d\n",
                  files[f].c_str(), rc, plain_rc);
    }
    if (rc != ERR_NONE || plain_rc != ERR_NONE) {
      freeClassFile(&lc, cf);
      freeClassFile(&lc, plain);
      t.unread++;
      continue;
    }
    t.classes++;
    if (extendedListing(&lc, cf) != extendedListing(&lc, plain)) {
      t.bad++;
      std::printf("%s: the models read both ways list differently\n",
                  files[f].c_str());
    }
    for (int opts : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | OPT_EXTENDED,
                     FORMAT_JASMIN | OPT_LVT | OPT_LNT}) {
      t.listings++;
      if (listing(&lc, cf, opts, false) != listing(&lc, plain, opts, true)) {
        t.bad++;
        std::printf("%s: options %d: the fast paths and the plain ways list "
                    "differently\n",
                    files[f].c_str(), opts);
      }
    }
    freeClassFile(&lc, plain);
    checkClass(&lc, files[f], cf, &t);
    freeClassFile(&lc, cf);
  }
  listingClose(&lc);
  std::printf("fastpath_check: %zu classes (%zu unreadable skipped), %zu "
              "listings, %zu attribute kinds, %zu texts: %zu disagreements\n",
              t.classes, t.unread, t.listings, t.kinds, t.texts, t.bad);
  if (t.classes == 0) {
    std::printf("fastpath_check: no class file below the folders given\n");
    return 77;
  }
  return t.bad == 0 ? 0 : 1;
}
