// Archive arguments as users type them: the suffix test in any case, where
// the archive's name ends, and the entries a path selects in a zip and in a
// jmod.
#include <gtest/gtest.h>

#ifdef VORPEX_HAVE_ZLIB
#include "archname.h"

namespace {

// Table-driven checks of how an archive argument is read. The first test feeds plain strings to
// isArchiveName and archiveSplit. The second builds in-memory archives with archiveOf and compares
// the kind and path that resolveArchiveSelection returns for each row, so no archive file is
// opened.
TEST(ArchName, SuffixesInAnyCase) {
  for (const char *name : {"a.jar", "A.JAR", "x/app.Jar", "b.zip", "c.ZIP",
                           "java.base.jmod", "m.JMod", "w.war", "e.EAR"})
    EXPECT_TRUE(isArchiveName(name)) << name;
  for (const char *name :
       {"jar", "a.jar.class", "a.jarx", "a.ja", "", ".tar", "a.jmo"})
    EXPECT_FALSE(isArchiveName(name)) << name;
  // The expected number is the offset of the '!', which equals the length of the archive's name:
  // "a.jar!/X" gives 5. With nested archives the first one counts, so "d/b.Zip!/c.jar!/X" gives 7.
  const std::pair<const char *, size_t> splits[] = {
      {"a.jar!/X", 5},
      {"A.JAR!/X", 5},
      {"d/b.Zip!/c.jar!/X", 7},
      {"x.JMOD!/", 6},
      {"a.jar", std::string::npos},
      {"a.jar!X", std::string::npos},
      {"a.jarx!/X", std::string::npos},
  };
  for (const auto &[arg, at] : splits)
    EXPECT_EQ(archiveSplit(arg), at) << arg;
}

// Fills in just the names and the jmod flag; the other fields keep their value-initialized state,
// so such an archive suits name lookups, not reading contents.
Archive archiveOf(std::initializer_list<const char *> names, bool jmod) {
  Archive a{};
  a.jmod = jmod;
  for (const char *n : names) {
    ArchiveEntry e{};
    e.name = n;
    a.entries.push_back(e);
  }
  return a;
}

TEST(ArchName, WhatAPathSelects) {
  // com/x.class sits beside the folder com/x/ so that the path "com/x" could mean either.
  const Archive zip =
      archiveOf({"com/x.class", "com/x/A.class", "com/y/B.class", "Top.class",
                 "classes/C.class"},
                false);
  // L.class exists both under lib/ and under classes/lib/, which makes the lookup order visible.
  const Archive jmod = archiveOf(
      {"classes/java/lang/String.class", "classes/java/lang/ref/R.class",
       "lib/L.class", "classes/lib/L.class", "conf/x"},
      true);
  using S = ArchiveSelection;
  struct Case {
    // A reference, so both archives must outlive the table.
    const Archive &a;
    const char *path;
    int kind;
    const char *selected;
  };
  // A trailing slash yields a folder even when nothing matches. A miss without one yields an entry
  // with .class added, and in a jmod it gets no classes/ prefix.
  const Case cases[] = {
      {zip, "", S::FOLDER, ""},
      {zip, "com/", S::FOLDER, "com/"},
      {zip, "com/x", S::ENTRY, "com/x.class"}, // the entry wins
      {zip, "com/y", S::FOLDER, "com/y/"},
      {zip, "com/y/B", S::ENTRY, "com/y/B.class"},
      {zip, "Top.class", S::ENTRY, "Top.class"},
      {zip, "Top.class/", S::FOLDER, "Top.class/"},
      {zip, "com/z", S::ENTRY, "com/z.class"}, // matches nothing
      {zip, "C", S::ENTRY, "C.class"},         // no classes/ in a zip
      {jmod, "java/lang/String", S::ENTRY, "classes/java/lang/String.class"},
      {jmod, "java/lang/String.class", S::ENTRY,
       "classes/java/lang/String.class"},
      {jmod, "java/lang", S::FOLDER, "classes/java/lang/"},
      {jmod, "java/lang/", S::FOLDER, "classes/java/lang/"},
      {jmod, "lib/L", S::ENTRY, "lib/L.class"}, // the plain name first
      {jmod, "lib/", S::FOLDER, "lib/"},
      {jmod, "conf", S::FOLDER, "conf/"},
      {jmod, "java/util/Nope", S::ENTRY, "java/util/Nope.class"},
      {jmod, "java/util/", S::FOLDER, "java/util/"},
  };
  for (const Case &c : cases) {
    ArchiveSelection sel = resolveArchiveSelection(c.a, c.path);
    EXPECT_EQ(sel.kind, c.kind) << c.path;
    EXPECT_EQ(sel.path, c.selected) << c.path;
  }
}

} // namespace
#endif
