// The folder walk: every file below a folder in byte order of its path,
// links to files taken, links to folders (a loop among them) not
// followed, unreadable folders noted, and the root's own failure returned.
#include "classfile_writer.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Tree {
  std::string path = cfw::makeTempDir("vorpex_walk");
  ~Tree() {
    std::error_code ec;
    fs::permissions(path + "/locked", fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  void put(const std::string &rel) const {
    fs::create_directories(fs::path(path + "/" + rel).parent_path());
    std::ofstream(path + "/" + rel) << "x";
  }
};

TEST(Walk, FilesInByteOrderWithoutFollowingFolderLinks) {
  Tree t;
  // '.' sorts before '/', and upper case before lower case: the whole
  // path's bytes decide, not one folder at a time.
  for (const char *f : {"a/b.class", "a.b/c.jar", "a/B.class", "Z.class",
                        "a/deep/er/x.class", "\xc3\xa9.class"})
    t.put(f);
  ASSERT_EQ(symlink("a/b.class", (t.path + "/link.class").c_str()), 0);
  ASSERT_EQ(symlink("a", (t.path + "/a/loop").c_str()), 0);
  ASSERT_EQ(symlink("..", (t.path + "/a/deep/up").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t.path + "/dangling.class").c_str()), 0);
  ASSERT_EQ(mkfifo((t.path + "/fifo.class").c_str(), 0600), 0);
  WalkResult w;
  ASSERT_EQ(walkFolder(t.path + "//", &w), 0);
  std::vector<std::string> want;
  for (const char *f : {"Z.class", "a.b/c.jar", "a/B.class", "a/b.class",
                        "a/deep/er/x.class", "link.class", "\xc3\xa9.class"})
    want.push_back(t.path + "/" + f);
  EXPECT_EQ(w.files, want);
  EXPECT_TRUE(w.faults.empty());
  EXPECT_EQ(walkFolder(t.path + "/none", &w), ENOENT);
  EXPECT_EQ(walkFolder(t.path + "/Z.class", &w), ENOTDIR);
}

TEST(Walk, UnreadableFoldersAreNoted) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads every folder";
  Tree t;
  t.put("locked/x.class");
  t.put("open/y.class");
  fs::permissions(t.path + "/locked", fs::perms::none);
  WalkResult w;
  ASSERT_EQ(walkFolder(t.path, &w), 0);
  EXPECT_EQ(w.files, std::vector<std::string>{t.path + "/open/y.class"});
  ASSERT_EQ(w.faults.size(), 1u);
  EXPECT_EQ(w.faults[0].first, t.path + "/locked");
  EXPECT_EQ(w.faults[0].second, EACCES);
}

} // namespace
