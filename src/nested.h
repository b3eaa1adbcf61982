// nested: archives stored as entries of archives (a Spring Boot jar's
// BOOT-INF/lib/*.jar, a war's WEB-INF/lib/*.jar), to any depth. A nested
// archive stored without compression is read where it lies in the outer
// archive's source; a deflated one is inflated into memory, charged to the
// outer archive's budget as any entry is. Every level shares the budget
// of the outermost archive.
#ifndef VORPEX_NESTED_H
#define VORPEX_NESTED_H

#include "archive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The deepest nesting read (the outermost archive is depth 0), and the
// most bytes the deflated archives of one chain may hold in memory.
constexpr unsigned NESTED_MAX_DEPTH = 16;
constexpr uint64_t NESTED_MAX_HELD = ARCHIVE_MAX_ENTRY;

struct NestedArchive {
  std::string name;           // OUTER!/ENTRY, as shown
  std::vector<uint8_t> bytes; // a deflated entry, inflated
  Archive archive;            // its directory, budget shared with the outer
};

// Opens entry e of outer as an archive into *n: its source, then its
// directory, with the budget left in outer. depth is the nested archive's
// own, held the bytes already held in memory by the chain above it.
// ARC_NESTED_DEEP beyond the limits; an archive code otherwise (from the
// entry's extraction or from openArchive).
[[nodiscard]] int openNestedArchive(Archive *outer, const ArchiveEntry &e,
                                    unsigned depth, uint64_t held,
                                    NestedArchive *n);

// The budget n has left handed back to outer.
void closeNestedArchive(Archive *outer, const NestedArchive &n);

// Where a path inside an archive goes on into a nested one:
// "lib/inner.jar!/REST" or "lib/inner.jar" naming an entry of a exactly.
// The nested entry's index and the path inside it (REST, empty for the
// whole archive) into *entry and *rest; false when path names no nested
// archive.
bool nestedPath(const Archive &a, std::string_view path, size_t *entry,
                std::string *rest);

#endif
