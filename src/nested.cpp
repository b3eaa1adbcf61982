// nested: archives inside archives.
#include "nested.h"
#include "archname.h"

#include <new>

// Opens an archive held as an entry of another, and resolves paths leading into one. nestedPath
// finds the entry, openNestedArchive reads its directory and copies the outer budget into it, and
// closeNestedArchive carries the spending back, so it belongs after the last read from n.
int openNestedArchive(Archive *outer, const ArchiveEntry &e, unsigned depth,
                      uint64_t held, NestedArchive *n) {
  if (depth > NESTED_MAX_DEPTH)
    return ARC_NESTED_DEEP;
  ArchiveSource src;
  if (e.method == 0 && (e.fault == ARC_NONE || e.fault == ARC_TOO_LARGE)) {
    // Stored: nothing is inflated, so an archive of any size is read in
    // place.
    if (e.compressed_size != e.size)
      return ARC_SIZE_MISMATCH;
    src = archiveSourcePart(outer->source, e.data_offset, e.size);
  } else {
    // If held is above the limit the unsigned subtraction wraps, and the second test catches that
    // case.
    if (e.size > NESTED_MAX_HELD - held || held > NESTED_MAX_HELD)
      return ARC_NESTED_DEEP;
    if (int rc = extractArchiveEntry(outer, e, &n->bytes))
      return rc;
    src = archiveSourceFromMemory(n->bytes.data(), n->bytes.size());
  }
  int rc = openArchive(src, &n->archive);
  n->archive.budget_left = outer->budget_left;
  return rc;
}

void closeNestedArchive(Archive *outer, const NestedArchive &n) {
  // The budget only goes down: outer 100 and n 60 gives 60.
  if (n.archive.budget_left < outer->budget_left)
    outer->budget_left = n.archive.budget_left;
}

static bool findEntry(const Archive &a, std::string_view name, size_t *at) {
  for (size_t i = 0; i < a.entries.size(); i++)
    if (archiveEntryNameIs(a.entries[i], name)) {
      *at = i;
      return true;
    }
  return false;
}

bool nestedPath(const Archive &a, std::string_view path, size_t *entry,
                std::string *rest) {
  // "lib/a.jar!/x/B.class" splits into entry "lib/a.jar" and rest "x/B.class".
  size_t bang = archiveSplit(path);
  if (bang != std::string::npos) {
    if (!findEntry(a, path.substr(0, bang), entry))
      return false;
    *rest = std::string(path.substr(bang + 2));
    return true;
  }
  if (!isArchiveName(path) || !findEntry(a, path, entry))
    return false;
  rest->clear();
  return true;
}
