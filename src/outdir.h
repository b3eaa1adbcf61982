// outdir: one listing file per class below a folder named on the command
// line (-d DIR). A class's file is named from its own class name, which
// comes from the class file and so is hostile input: every component is
// checked and escaped (outdirRelativePath), and the file is made only
// below DIR, never through a symbolic link (outdirCreateFile).
#ifndef VORPEX_OUTDIR_H
#define VORPEX_OUTDIR_H

#include <string>
#include <string_view>
#include <unordered_set>

// The most bytes of one escaped component, the file suffix not counted
// (well inside the 255 bytes file systems allow).
constexpr size_t OUTDIR_MAX_COMPONENT = 200;

struct OutDir {
  int fd = -1;                             // DIR, open; -1 when -d is not given
  std::string name;                        // DIR as given on the command line
  std::unordered_set<std::string> claimed; // class names met in this run
};

// Opens DIR (following a symbolic link the user named), making it when it
// does not exist; its parent must. 0, or the errno of the failure.
[[nodiscard]] int outdirOpen(const char *name, OutDir *out);
void outdirClose(OutDir *d);

// The path below DIR of the file of the class named class_name (internal
// form, '/' between components) with suffix appended, into *out. Every byte
// outside 0x21-0x7E, and '%', is written %HH (upper-case hex), so distinct
// names get distinct paths. False, with *out empty, when the name cannot be
// made safe: an empty, "." or ".." component, a NUL, a component longer
// than OUTDIR_MAX_COMPONENT once escaped, or DIR/path beyond PATH_MAX.
bool outdirRelativePath(std::string_view dir, std::string_view class_name,
                        const char *suffix, std::string *out);

// Makes the folders of relative (a path outdirRelativePath made) below d
// as needed and creates its file for writing, replacing a regular file
// left there by an earlier run. Every folder is opened relative to its
// parent with O_NOFOLLOW, and the file is created with O_EXCL, so nothing
// is written through a symbolic link, a hard link or a special file planted
// in DIR. The descriptor into *fd, and 0; or the errno of the failure.
[[nodiscard]] int outdirCreateFile(const OutDir &d, const std::string &relative,
                                   int *fd);

// A class name for messages: bytes 0x20-0x7E but '\' as they stand, every
// other byte as \xHH.
std::string outdirShownName(std::string_view raw);

#endif
