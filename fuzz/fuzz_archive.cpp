// Fuzz body for archive input: arbitrary bytes opened as an archive held in
// memory, and every entry extracted. Shared by the libFuzzer driver and the
// plain replay driver.
#include "archive.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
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
    // The class entries' bytes go through the class reader and the
    // listings here once the reader reads from memory.
  }
  return 0;
}
