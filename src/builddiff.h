// builddiff: --diff OLD NEW, two builds compared class by class. Each side
// is a class file, an archive (ARCHIVE!/PATH as well) or a folder; its
// classes are paired by their internal names (a multi-release jar's
// versioned classes by version too: META-INF/versions/N/NAME), and for
// each pair the two listings (the run's options) are compared without
// their banners and with constant-pool indices left out. The output, in
// byte order of the names: "Only in SIDE: NAME.class" for a class on one
// side only, and for a class that differs a unified diff with three lines
// of context headed "--- OLD!/NAME.class" and "+++ NEW!/NAME.class".
#ifndef VORPEX_BUILDDIFF_H
#define VORPEX_BUILDDIFF_H

#include "listing.h"

// Compares the builds through options.workers threads, writing through lc's
// output (diagnostics as the driver's). The exit status as diff gives it:
// 0 when nothing differs, 1 when something does, 2 on trouble (a side or
// a class that cannot be read or listed).
struct BuildDiffOptions {
  unsigned workers = 1;
  // Not 0: a multi-release jar's classes are what a JVM of that release
  // loads, paired by their plain names (--release).
  unsigned release = 0;
  // The classes of nested archives too, paired by name as any (-r).
  bool nested = false;
};
int runBuildDiff(Listing *lc, const BuildDiffOptions &options,
                 const char *old_side, const char *new_side);

#endif
