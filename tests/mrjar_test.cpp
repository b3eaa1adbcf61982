// Multi-release jars: which names are versioned, what a manifest says, and
// what a JVM of a release loads (checked against java itself by
// tests/real_archives.sh).
#include <gtest/gtest.h>

#ifdef VORPEX_HAVE_ZLIB
#include "mrjar.h"

#include <cstring>
#include <string>

namespace {

TEST(MrJar, VersionedNames) {
  // A version of 0 means the name is not versioned. The number must lie in 9 to 65535 without a
  // leading zero, the prefix must stand at the very start in this exact case, and something must
  // follow the slash after the number.
  const std::pair<const char *, unsigned> cases[] = {
      {"META-INF/versions/9/a/B.class", 9},
      {"META-INF/versions/11/B.class", 11},
      {"META-INF/versions/65535/B.class", 65535},
      {"META-INF/versions/8/B.class", 0}, // below the first versioned release
      {"META-INF/versions/09/B.class", 0},
      {"META-INF/versions/65536/B.class", 0},
      {"META-INF/versions/x/B.class", 0},
      {"META-INF/versions//B.class", 0},
      {"META-INF/versions/11/", 0},
      {"META-INF/versions/11", 0},
      {"meta-inf/versions/11/B.class", 0},
      {"a/META-INF/versions/11/B.class", 0},
  };
  for (const auto &[name, version] : cases) {
    std::string_view path;
    EXPECT_EQ(mrjarVersion(name, &path), version) << name;
    // For an unversioned name the path is not looked at, so nothing here relies on its content in
    // that case.
    if (version != 0) {
      // Takes as many characters from the end of the name as path holds, so path has to be a tail
      // of the name.
      EXPECT_EQ(
          std::string(name).substr(std::string(name).size() - path.size()),
          path);
    }
  }
}

TEST(MrJar, ManifestMainSection) {
  // Header name and value match in any case, the space after the colon and the last line end may
  // be missing, but the value must be the whole word. A blank line closes the main section, so the
  // attribute under "Name: x" does not count.
  const std::pair<const char *, bool> cases[] = {
      {"Manifest-Version: 1.0\r\nMulti-Release: true\r\n", true},
      {"Manifest-Version: 1.0\nmulti-release: TRUE\n", true},
      {"Multi-Release:true", true},
      {"Multi-Release: false\n", false},
      {"Multi-Release: truely\n", false},
      {"Manifest-Version: 1.0\n\nName: x\nMulti-Release: true\n", false},
      {"X-Multi-Release: true\n", false},
      {"", false},
  };
  for (const auto &[text, multi] : cases)
    EXPECT_EQ(mrjarManifestSaysMultiRelease(
                  reinterpret_cast<const uint8_t *>(text), strlen(text)),
              multi)
        << text;
}

TEST(MrJar, WhatEachReleaseLoads) {
  Archive a{};
  // The versions of p/A.class stand as 11, 9, 17, so a pick that took the first or last match
  // instead of comparing numbers would fail. p/Only.class has no unversioned entry.
  for (const char *n :
       {"p/A.class", "META-INF/versions/11/p/A.class", "p/B.class",
        "META-INF/versions/9/p/A.class", "META-INF/versions/17/p/A.class",
        "META-INF/versions/10/p/Only.class", "META-INF/MANIFEST.MF",
        "META-INF/versions/12/p/Only.class"}) {
    // Only the name is filled in; the picks are expected to follow from names alone.
    ArchiveEntry e{};
    e.name = n;
    a.entries.push_back(e);
  }
  // Renders each pick as "class name=entry it comes from", with p.entry used as an index into
  // a.entries, so one string compare checks choice and order together.
  auto picks = [&](unsigned release, bool multi) {
    std::string shown;
    for (const ReleasePick &p : mrjarPicks(a, release, multi))
      shown += std::string(p.name) + "=" + a.entries[p.entry].name + " ";
    return shown;
  };
  // Release 8 lies below the first versioned one, so p/Only.class does not exist for it.
  EXPECT_EQ(picks(8, true), "p/A.class=p/A.class p/B.class=p/B.class ");
  // The highest version not above the release wins: for 10 that is 9, as 11 is too new.
  EXPECT_EQ(picks(10, true),
            "p/A.class=META-INF/versions/9/p/A.class p/B.class=p/B.class "
            "p/Only.class=META-INF/versions/10/p/Only.class ");
  // For 16, version 11 now serves p/A.class because 17 is still too high, and 12 replaces 10 for
  // p/Only.class.
  EXPECT_EQ(picks(16, true),
            "p/A.class=META-INF/versions/11/p/A.class p/B.class=p/B.class "
            "p/Only.class=META-INF/versions/12/p/Only.class ");
  EXPECT_EQ(picks(21, true),
            "p/A.class=META-INF/versions/17/p/A.class p/B.class=p/B.class "
            "p/Only.class=META-INF/versions/12/p/Only.class ");
  // Without the manifest's word the versions are not looked at.
  EXPECT_EQ(picks(21, false), "p/A.class=p/A.class p/B.class=p/B.class ");
}

} // namespace
#endif
