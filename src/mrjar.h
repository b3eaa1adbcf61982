// mrjar: multi-release jars. An entry META-INF/versions/N/PATH (N a
// version number from 9 on) is the version of PATH that a JVM of release N
// or later loads from a jar whose manifest says "Multi-Release: true".
#ifndef VORPEX_MRJAR_H
#define VORPEX_MRJAR_H

#include "archive.h"

#include <cstdint>
#include <string_view>
#include <vector>

// "META-INF/versions/".
extern const std::string_view mrjar_versions;

// The version N of an entry named META-INF/versions/N/PATH (N in decimal
// without leading zeros, 9 to 65535) with PATH into *path; 0 when the name
// is not a versioned one.
unsigned mrjarVersion(std::string_view name, std::string_view *path);

// The manifest's main section says "Multi-Release: true" (the name and
// the value in any case).
bool mrjarManifestSaysMultiRelease(const uint8_t *text, size_t size);

// The manifest's name, and whether a's manifest says the archive is a
// multi-release jar (a manifest above 1 MiB does not), read through a's
// budget: ARC_NONE, or the code of the manifest's extraction.
extern const std::string_view mrjar_manifest;
[[nodiscard]] int mrjarReadManifest(Archive *a, bool *multi);

// What a JVM of the given release loads from the class entries of a: for
// every class it can load, in the directory order of its plain entry (or,
// for a class only in versions, of its first versioned entry), the entry
// read and the plain path it is loaded under. With multi false (no
// Multi-Release manifest) the plain class entries only.
struct ReleasePick {
  size_t entry;          // index in a.entries
  std::string_view name; // the plain path (points into a.entries)
};
std::vector<ReleasePick> mrjarPicks(const Archive &a, unsigned release,
                                    bool multi);

#endif
