/*
 * Walks real nested directories in the temporary folder to test how SweepPath opens, shuts and
 * reopens its levels. A test builds its tree first, because a level is listed once, when entered,
 * and then goes down with enterTop and enter. Going back up takes leave and then holdDeepest,
 * which may have to reopen what the walk shut. The tests look at the handles held, the order of
 * the listings, and the errors for a replaced directory and for a link that loops.
 */
#include "image/sweep_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A chain of directories "d", one in the other, under a scratch folder.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has a folder of its own name, so different tests can run at once. Clearing it
    // first removes what a failed run left behind.
    top = fs::temp_directory_path() / "rsv-sweep-path" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(top);
    fs::create_directories(top);
  }
  void TearDown() override {
    // The handles go before the tree does, as some systems refuse to remove a directory that is
    // still open. After a failure the tree stays for a look.
    closeAll();
    if (!HasFailure()) fs::remove_all(top);
  }

  // Depth 0 is the top itself, so a depth is also the index of that directory in path.levels.
  fs::path level(std::size_t depth) const {
    fs::path dir = top;
    for (std::size_t i = 0; i < depth; ++i) dir /= "d";
    return dir;
  }

  void make(std::size_t depth) { fs::create_directories(level(depth)); }

  // Walks down to `depth`, closing what the path gives up as it goes.
  void descend(std::size_t depth) {
    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_FALSE(enterTop(path, top.string()));
    for (std::size_t i = 0; i < depth; ++i) {
      ASSERT_FALSE(enter(path, listed("d"), false)) << i;
      ASSERT_LE(heldHandles(), kMaxHeldDirectories) << i;
    }
  }

  // The entry of the deepest level as its listing gives it.
  platform::DirEntry listed(const std::string& name) const {
    for (const platform::DirEntry& entry : path.levels.back().entries) {
      if (entry.name == name) return entry;
    }
    // Not fatal, since a fatal assertion cannot be used in a function that returns a value.
    ADD_FAILURE() << name << " is not listed";
    return {};
  }

  std::size_t heldHandles() const {
    return static_cast<std::size_t>(std::count_if(path.levels.begin(), path.levels.end(),
                                                  [](const Level& l) { return l.dir != nullptr; }));
  }

  void closeAll() {
    while (!path.levels.empty()) leave(path);
  }

  fs::path top;
  SweepPath path;
};

TEST_F(Chain, DeepWalkHoldsFewHandlesAndReopensWhatWasListed) {
  constexpr std::size_t kDepth = 40;  // within MAX_PATH, for Windows
  make(kDepth);
  ASSERT_NO_FATAL_FAILURE(descend(kDepth));
  // At depth 40 the offset below the shallow levels is 32, whose low bits clear only to 0. Levels
  // 0 to 7, 8 and 40 are thus open: 10 handles for 41 levels.
  EXPECT_LT(heldHandles(), path.levels.size() / 2);
  // The first step back, to level 39, has to reopen everything from level 9 down. The top is never
  // left here, because holdDeepest needs at least one level.
  while (path.levels.size() > 1) {
    leave(path);
    const Error error = holdDeepest(path);
    ASSERT_FALSE(error) << error.text;
    EXPECT_LE(heldHandles(), kMaxHeldDirectories);
    const platform::File& dir = *path.levels.back().dir;
    EXPECT_EQ(dir.path, level(path.levels.size() - 1).string());
    EXPECT_EQ(platform::fileId(dir).value, path.levels.back().id);
  }
}

TEST_F(Chain, LevelReplacedWhileClosedIsAnError) {
  make(12);
  ASSERT_NO_FATAL_FAILURE(descend(12));
  leave(path);
  leave(path);
  leave(path);
  const std::size_t closed = path.levels.size() - 1;
  // Entering level 10 kept levels 8 and 10 and shut level 9, the one the walk now stands on.
  ASSERT_EQ(path.levels[closed].dir, nullptr) << "pick a level that the path closed";
  // Moved rather than deleted, so the old directory keeps its id and the new one of the same name
  // cannot be given it.
  fs::rename(level(closed), top / "moved");
  fs::create_directory(level(closed));
  EXPECT_EQ(holdDeepest(path).text,
            "directory replaced during the sweep: " + level(closed).string());
}

// Byte order, whatever the names share: a first 16 bytes alike, a name the
// start of another, letter case, and bytes past ASCII after every ASCII one.
TEST_F(Chain, LevelListsItsEntriesInByteOrderOfTheirNames) {
  // The "fw-" names share their first 16 bytes, so both sort keys tie and the whole names decide,
  // as they do for "1234567890abcdef" and the same with a 0 added. "12345678" and "123456789"
  // differ only in the second key.
  std::vector<std::string> names = {"fw-0000000000000002.trx",
                                    "fw-0000000000000005.trx",
                                    "fw-0000000000000001.trx",
                                    "fw-0000000000000004.trx",
                                    "fw-0000000000000000.trx",
                                    "fw-0000000000000003.trx",
                                    "1234567890abcdef0",
                                    "1234567890abcdeg",
                                    "1234567890abcdef",
                                    "123456789",
                                    "12345678",
                                    "a.img",
                                    "ab",
                                    "a",
                                    "B",
                                    "z.trx",
                                    "\xc3\xa9.trx"};
  for (const std::string& name : names) {
    // Passing the name as UTF-8 keeps its bytes from being read in the system's own encoding.
    std::ofstream(top / fs::path(std::u8string(name.begin(), name.end())));
  }
  ASSERT_FALSE(enterTop(path, top.string()));
  std::vector<std::string> listed;
  for (const platform::DirEntry& entry : path.levels.back().entries) listed.push_back(entry.name);
  // std::string compares its characters as unsigned bytes, which gives the expected order without
  // the sort keys.
  std::ranges::sort(names);
  EXPECT_EQ(listed, names);
}

TEST_F(Chain, LinkBackUpIsALoopNamingBothEnds) {
  make(2);
  std::error_code unsupported;
  // The link must exist before the descent, or the listing of level 2 would not have it.
  fs::create_directory_symlink(level(1), level(2) / "up", unsupported);
  if (unsupported) GTEST_SKIP() << "no directory links here";
  ASSERT_NO_FATAL_FAILURE(descend(2));
  // The link opens as the directory of level 1, whose id is already on the path, so enter fails
  // and adds no level.
  const Error error = enter(path, listed("up"), false);
  EXPECT_EQ(error.text, "directory loop: " + (level(2) / "up").string() + " leads back to " +
                            level(1).string());
}

}  // namespace
