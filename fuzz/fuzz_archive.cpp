// Fuzz body for archive input: arbitrary bytes opened as an archive held in
// memory, every entry extracted, and every class entry read and listed (the
// default and the Jasmin listing, into memory) as the tool lists it; every
// nested archive opened as -r opens it, to the nesting limit, on the
// outer archive's budget; and the release view of a multi-release jar
// made. Shared by the libFuzzer driver and the plain replay driver.
#include "archive.h"
#include "archname.h"
#include "listing.h"
#include "mrjar.h"
#include "nested.h"
#include "output.h"
#include "printable.h"
#include "vorpex.h"

#include <cstdio>
#include <string>

#include <cstdint>
#include <vector>

static FILE *sink;
static DiagnosticSink diagnostics;
static std::string listing;

// One class entry's bytes through the reader and two listings, then read
// again with every attribute decoded and listed under -x.
static void listEntry(Listing *lc, const std::vector<uint8_t> &bytes) {
  ClassFile *cf = nullptr;
  lc->options = OPT_LVT | OPT_LNT;
  if (readClassData(lc, bytes.data(), bytes.size(), &cf) != ERR_NONE)
    return;
  for (int word : {OPT_LVT | OPT_LNT, OPT_LVT | OPT_LNT | FORMAT_JASMIN}) {
    lc->options = word;
    (void)showClassFile(lc, cf);
    (void)out_flush(&lc->out);
    requirePrintable(listing);
    listing.clear();
  }
  freeClassFile(lc, cf);
  const int extended = OPT_EXTENDED | OPT_LVT | OPT_LNT;
  lc->options = extended;
  if (readClassData(lc, bytes.data(), bytes.size(), &cf) != ERR_NONE)
    __builtin_trap(); // -x never makes a class fail
  for (int word : {extended, extended | FORMAT_JASMIN}) {
    lc->options = word;
    (void)showClassFile(lc, cf);
    (void)out_flush(&lc->out);
    listing.clear();
  }
  freeClassFile(lc, cf);
}

// The names a user could type for an entry resolve without fault: an
// entry's own name with ".class" dropped selects that entry, and its
// folder without the '/' a folder or an entry of that name.
static void checkSelections(const Archive &a) {
  for (size_t i = 0; i < a.entries.size() && i < 4; i++) {
    const std::string &name = a.entries[i].name;
    // A stem that ends in '/' names a folder, one that ends in ".class"
    // the entry of that very name.
    std::string stem = name.substr(0, name.size() > 6 ? name.size() - 6 : 0);
    if (archiveEntryIsClass(a.entries[i]) && !stem.empty() &&
        stem.back() != '/' &&
        (stem.size() < 6 || stem.compare(stem.size() - 6, 6, ".class") != 0)) {
      ArchiveSelection sel = resolveArchiveSelection(a, stem);
      if (sel.kind != ArchiveSelection::ENTRY || sel.path.empty() ||
          !archiveSelected(sel, a.entries[i]))
        __builtin_trap();
    }
    size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      ArchiveSelection sel = resolveArchiveSelection(a, name.substr(0, slash));
      if (sel.kind == ArchiveSelection::WHOLE)
        __builtin_trap();
    }
  }
}

// The release views of a: every pick an entry of a class, named by a
// plain path no longer than the entry's own name.
static void checkReleases(const Archive &a) {
  for (unsigned release : {8u, 11u, 65535u})
    for (const ReleasePick &p : mrjarPicks(a, release, true)) {
      if (p.entry >= a.entries.size() ||
          !archiveEntryIsClass(a.entries[p.entry]) ||
          p.name.size() > a.entries[p.entry].name.size())
        __builtin_trap();
    }
}

// Every entry of a (named label) extracted and its classes listed; nested
// archives opened and walked the same way at depth + 1.
static void walkArchive(Listing *lc, Archive *a, const std::string &label,
                        unsigned depth, uint64_t held) {
  checkSelections(*a);
  checkReleases(*a);
  std::vector<uint8_t> bytes;
  for (const ArchiveEntry &e : a->entries) {
    std::string name = archiveEntryLabel(label, e.name);
    requirePrintable(name); // the header line and the entry's messages
    if (isArchiveName(e.name)) {
      NestedArchive n;
      uint64_t budget = a->budget_left;
      int rc = openNestedArchive(a, e, depth + 1, held, &n);
      if (n.bytes.size() > NESTED_MAX_HELD || a->budget_left > budget)
        __builtin_trap();
      if (rc == ARC_NONE) {
        walkArchive(lc, &n.archive, name, depth + 1, held + n.bytes.size());
        if (n.archive.budget_left > budget)
          __builtin_trap(); // the budget is shared, never renewed
        closeNestedArchive(a, n);
      }
      if (a->budget_left == 0)
        break;
      continue;
    }
    int rc = extractArchiveEntry(a, e, &bytes);
    if (rc != ARC_NONE && archive_error[rc].ends_archive)
      break;
    if (rc == ARC_NONE && bytes.size() != e.size)
      __builtin_trap();
    if (rc == ARC_NONE && archiveEntryIsClass(e))
      listEntry(lc, bytes);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (sink == nullptr)
    sink = diagnostics.open();
  Archive a;
  ArchiveSource src = archiveSourceFromMemory(data, size);
  int opened = openArchive(src, &a);
  // A file is taken for an archive by its content exactly when openArchive
  // finds an end record.
  if (archiveEndRecordFound(src) != (opened != ARC_NOT_ARCHIVE))
    __builtin_trap();
  if (opened != ARC_NONE) {
    // The name the message of a faulty directory would carry.
    if (a.has_fault_name)
      requirePrintable(archiveEntryLabel("fuzz.jar", a.fault_name));
    return 0;
  }
  // Each input gets a context of its own, as each worker of a run has.
  Listing context;
  Listing *lc = &context;
  if (!listingOpen(lc, OPT_LVT | OPT_LNT, -1, sink != nullptr ? sink : stderr))
    return 0;
  out_to_memory(&lc->out, &listing);
  walkArchive(lc, &a, "fuzz.jar", 0, 0);
  listingClose(lc);
  diagnostics.check();
  return 0;
}
