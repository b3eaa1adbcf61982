// archname: archive arguments as users type them. Which arguments name an
// archive (the suffixes in any case), where an archive's name ends in
// ARCHIVE!/PATH, and which entries PATH selects once the archive's
// directory is known: an entry (".class" appended), a folder with or
// without its trailing '/', and in a jmod the same under "classes/".
#ifndef VORPEX_ARCHNAME_H
#define VORPEX_ARCHNAME_H

#include "archive.h"

#include <string>
#include <string_view>

// The name ends in .jar, .zip, .jmod, .war or .ear, in any case.
bool isArchiveName(std::string_view name);

// Where the '!' of the first "SUFFIX!/" in arg is (suffix in any case), or
// npos.
size_t archiveSplit(std::string_view arg);

// What of an archive is listed: every class (whole), the classes under a
// folder at any depth, or one entry by its exact name.
struct ArchiveSelection {
  enum { WHOLE, FOLDER, ENTRY } kind;
  std::string path; // the folder (ends in '/', or is empty) or the entry
};

// The selection PATH (the text after "!/") makes in the archive a, tried in
// this order: PATH ending in '/' (or empty) is that folder; otherwise the
// entry PATH (".class" appended unless it ends so); the folder PATH/ when
// some entry lies under it; and, in a jmod, each of these under
// "classes/" when the plain name finds nothing. A name that finds nothing
// is left as the plain entry or folder, which then matches no entry.
ArchiveSelection resolveArchiveSelection(const Archive &a,
                                         std::string_view path);

// The entry e is one the selection lists.
bool archiveSelected(const ArchiveSelection &sel, const ArchiveEntry &e);

#endif
