// archname: archive arguments as users type them.
#include "archname.h"

// Kept in lower case because both users compare them with lowered text; a suffix added here in
// upper case would match nothing.
static const char *const archive_suffixes[] = {".jar", ".zip", ".jmod", ".war",
                                               ".ear"};

// Maps A to Z only, whatever the locale, and leaves bytes above 0x7F alone. Lowering therefore
// keeps the length, and a position found in the lowered copy is also right in the caller's text.
static char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

static std::string lowered(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = lowerAscii(c);
  return out;
}

bool isArchiveName(std::string_view name) {
  std::string lower = lowered(name);
  for (std::string_view suffix : archive_suffixes)
    if (lower.size() >= suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  return false;
}

// With "a.zip!/b.jar!/C", the .jar mark gives 12 and the .zip mark gives 5, so 5 is returned and
// the rest is the path inside a.zip.
size_t archiveSplit(std::string_view arg) {
  std::string lower = lowered(arg);
  size_t best = std::string::npos;
  for (const char *suffix : archive_suffixes) {
    std::string mark = std::string(suffix) + "!/";
    size_t at = lower.find(mark);
    // The mark's size less 2 steps over the suffix to its '!'. The '!' positions are compared, not
    // the starts of the marks, since suffixes differ in length.
    if (at != std::string::npos &&
        (best == std::string::npos || at + mark.size() - 2 < best))
      best = at + mark.size() - 2;
  }
  return best;
}

static bool hasEntry(const Archive &a, std::string_view name) {
  for (const ArchiveEntry &e : a.entries)
    if (archiveEntryNameIs(e, name))
      return true;
  return false;
}

static bool hasFolder(const Archive &a, std::string_view folder) {
  for (const ArchiveEntry &e : a.entries)
    if (archiveEntryInFolder(e, folder))
      return true;
  return false;
}

ArchiveSelection resolveArchiveSelection(const Archive &a,
                                         std::string_view path) {
  // The classes of a jmod live under "classes/"; its other folders hold
  // the module's native libraries, commands and configuration.
  static constexpr std::string_view jmod_classes = "classes/";
  bool in_jmod = a.jmod;
  if (path.empty() || path.back() == '/') {
    std::string folder(path);
    // An empty path is never prefixed, so it stays the folder that holds every entry, in a jmod
    // too.
    if (in_jmod && !folder.empty() && !hasFolder(a, folder) &&
        hasFolder(a, std::string(jmod_classes) + folder))
      folder.insert(0, jmod_classes);
    return {ArchiveSelection::FOLDER, folder};
  }
  static constexpr std::string_view class_suffix = ".class";
  bool has_suffix = path.size() >= class_suffix.size() &&
                    path.compare(path.size() - class_suffix.size(),
                                 class_suffix.size(), class_suffix) == 0;
  std::string entry(path);
  if (!has_suffix)
    entry += class_suffix;
  std::string folder = std::string(path) + "/";
  // In a jmod, "java/lang/String" is tried as java/lang/String.class, then java/lang/String/, then
  // both again behind "classes/". In other archives the loop ends after the unprefixed round.
  for (std::string_view prefix : {std::string_view(), jmod_classes}) {
    if (!prefix.empty() && !in_jmod)
      break;
    std::string name = std::string(prefix) + entry;
    if (hasEntry(a, name))
      return {ArchiveSelection::ENTRY, name};
    name = std::string(prefix) + folder;
    // A path already ending in ".class" names only an entry, so no folder of that name is looked
    // for.
    if (!has_suffix && hasFolder(a, name))
      return {ArchiveSelection::FOLDER, name};
  }
  return {ArchiveSelection::ENTRY, entry};
}

// The folder test alone would let resources through, so both wider selections also ask for a class
// name. An ENTRY is matched by exact bytes, and entries that share a name are all selected.
bool archiveSelected(const ArchiveSelection &sel, const ArchiveEntry &e) {
  switch (sel.kind) {
  case ArchiveSelection::WHOLE: return archiveEntryIsClass(e);
  case ArchiveSelection::FOLDER:
    return archiveEntryInFolder(e, sel.path) && archiveEntryIsClass(e);
  case ArchiveSelection::ENTRY: return archiveEntryNameIs(e, sel.path);
  }
  return false;
}
