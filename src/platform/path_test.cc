/*
 * Checks each path function against literal results, with the rule set passed in by hand so that
 * Windows paths are tested on POSIX systems too. Many rows give the same or nearly the same path
 * under both rule sets, to show that a backslash or a "C:" means something under one only. Nothing
 * here touches a file.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace {

// The trailing "/" of "/a/b/" is dropped before the cut, or the name would be empty.
// "//host/share" does give an empty name, because all of it is the volume.
TEST(BaseName, FollowsEachPlatformsSeparators) {
  const std::tuple<std::string_view, PathRules, std::string_view> cases[] = {
      {"fw.trx", PathRules::kPosix, "fw.trx"},
      {"roms/fw.trx", PathRules::kPosix, "fw.trx"},
      {"/a/b/", PathRules::kPosix, "b"},
      {"roms\\fw.trx", PathRules::kPosix, "roms\\fw.trx"},
      {"C:fw.trx", PathRules::kPosix, "C:fw.trx"},
      {"roms\\fw.trx", PathRules::kWindows, "fw.trx"},
      {"roms/fw.trx", PathRules::kWindows, "fw.trx"},
      {"C:fw.trx", PathRules::kWindows, "fw.trx"},
      {"C:\\roms\\fw.trx", PathRules::kWindows, "fw.trx"},
      {R"(\\host\share\fw.trx)", PathRules::kWindows, "fw.trx"},
      {"//host/share", PathRules::kWindows, ""},
  };
  for (const auto& [path, rules, expected] : cases)
    EXPECT_EQ(baseName(path, rules), expected) << path;
}

// The root rows keep their last separator, and "C:rsv.exe" gives "C:" without one, since adding it
// would point at the drive's root and not at its current directory.
TEST(DirectoryPart, KeepsTheRootAndTheDrive) {
  const std::tuple<std::string_view, PathRules, std::string_view> cases[] = {
      {"/opt/bin/rsv", PathRules::kPosix, "/opt/bin"},
      {"/rsv", PathRules::kPosix, "/"},
      {"rsv", PathRules::kPosix, ""},
      {"C:\\bin\\rsv.exe", PathRules::kWindows, "C:\\bin"},
      {"C:\\rsv.exe", PathRules::kWindows, "C:\\"},
      {"C:rsv.exe", PathRules::kWindows, "C:"},
      {R"(\\host\share\rsv.exe)", PathRules::kWindows, R"(\\host\share\)"},
  };
  for (const auto& [path, rules, expected] : cases) {
    EXPECT_EQ(directoryPart(path, rules), expected) << path;
  }
}

// Roots come with and without a closing separator, and in mixed spellings, because the root is cut
// off as text and whatever separators follow it are dropped after that.
TEST(RelativePath, SeparatesWithSlashesBelowTheRootAsSpelled) {
  const std::tuple<std::string_view, std::string_view, PathRules, std::string_view> cases[] = {
      {"r", "r/a/fw.trx", PathRules::kPosix, "a/fw.trx"},
      {"./r/", "./r/a/fw.trx", PathRules::kPosix, "a/fw.trx"},
      {"/", "/fw.trx", PathRules::kPosix, "fw.trx"},
      {"r", "r/a\\b.trx", PathRules::kPosix, "a\\b.trx"},  // a name of its own there
      {"r", "r\\a\\fw.trx", PathRules::kWindows, "a/fw.trx"},
      {".\\r/", ".\\r/a\\fw.trx", PathRules::kWindows, "a/fw.trx"},
      {"C:", "C:fw.trx", PathRules::kWindows, "fw.trx"},
      {"C:\\", "C:\\a\\fw.trx", PathRules::kWindows, "a/fw.trx"},
  };
  for (const auto& [root, path, rules, expected] : cases) {
    // Starts out filled, so that a function which appended to the string, or left part of it,
    // would fail.
    std::string relative = "left from the image before";
    assignRelativePath(relative, root, path, rules);
    EXPECT_EQ(relative, expected) << path;
  }
}

// "../fw.img" and ".hidden/fw.img" also begin with a dot, but no separator comes second, so
// nothing is dropped from them.
TEST(ListedRelativePath, DropsLeadingDotFoldersAndSeparatesWithSlashes) {
  const std::tuple<std::string_view, PathRules, std::string_view> cases[] = {
      {"./a/fw.img", PathRules::kPosix, "a/fw.img"},
      {".//./a/fw.img", PathRules::kPosix, "a/fw.img"},
      {"a/fw.img", PathRules::kPosix, "a/fw.img"},
      {"fw.img", PathRules::kPosix, "fw.img"},
      {"../fw.img", PathRules::kPosix, "../fw.img"},
      {"/abs/fw.img", PathRules::kPosix, "/abs/fw.img"},
      {".hidden/fw.img", PathRules::kPosix, ".hidden/fw.img"},
      {".\\a\\fw.img", PathRules::kPosix, ".\\a\\fw.img"},  // one name there
      {".\\a\\fw.img", PathRules::kWindows, "a/fw.img"},
      {"C:\\a\\fw.img", PathRules::kWindows, "C:/a/fw.img"},
  };
  for (const auto& [path, rules, expected] : cases) {
    EXPECT_EQ(listedRelativePath(path, rules), expected) << path;
  }
}

TEST(JoinClean, SkipsEmptyPartsAndCleans) {
  // An empty part adds no separator; otherwise the result would start with "/" and become
  // absolute.
  EXPECT_EQ(joinClean({"", "src", "x"}, PathRules::kPosix), "src/x");
  // The "." is skipped, the ".." takes away "b", and the doubled separators, including the one
  // made by joining "c/" to "d", yield no element.
  EXPECT_EQ(joinClean({"/a//b/./../c/", "d"}, PathRules::kPosix), "/a/c/d");
  // The last ".." cancels "a"; the two in front have no name before them and stay.
  EXPECT_EQ(joinClean({"../../a", ".."}, PathRules::kPosix), "../..");
  // At the root ".." has nowhere to go and is dropped.
  EXPECT_EQ(joinClean({"/..", "a"}, PathRules::kPosix), "/a");
  // No element is left and the path is relative, so the result is "." and not an empty string.
  EXPECT_EQ(joinClean({"./"}, PathRules::kPosix), ".");
  EXPECT_EQ(joinClean({"C:/Users/u/", "go"}, PathRules::kWindows), "C:\\Users\\u\\go");
  // The share counts as the volume, so ".." cannot climb out of it and only "x" is left below.
  EXPECT_EQ(joinClean({"//host/share/../x"}, PathRules::kWindows), R"(\\host\share\x)");
}

// The same `dir` can need a separator under one rule set and not the other: "roms\" ends in a
// plain character under POSIX rules, and "C:" is an ordinary folder name there.
TEST(JoinedPath, AddsOneSeparatorWhereNoneEnds) {
  const struct {
    std::string_view dir;
    PathRules rules;
    std::string_view expected;
  } cases[] = {
      {"roms", PathRules::kPosix, "roms/fw.trx"},
      {"/", PathRules::kPosix, "/fw.trx"},
      {"roms\\", PathRules::kPosix, "roms\\/fw.trx"},
      {"C:", PathRules::kPosix, "C:/fw.trx"},
      {"", PathRules::kPosix, "fw.trx"},
      {"roms", PathRules::kWindows, "roms\\fw.trx"},
      {"roms/", PathRules::kWindows, "roms/fw.trx"},
      {"C:\\", PathRules::kWindows, "C:\\fw.trx"},
      {"C:", PathRules::kWindows, "C:fw.trx"},
      {"", PathRules::kWindows, "fw.trx"},
  };
  for (const auto& [dir, rules, expected] : cases) {
    EXPECT_EQ(joinedPath(dir, "fw.trx", rules), expected) << dir;
  }
}

TEST(TemporaryNameBeside, StaysInTheFolderAndFitsANameLimit) {
  // 250 bytes fit a file system by themselves, but with the 21 of the suffix they make 271, over
  // the limit of 255, so the last row expects the short name.
  const std::string longName(250, 'r');
  const struct {
    std::string path;
    PathRules rules;
    std::string expected;
  } cases[] = {
      {"report.json", PathRules::kPosix, "report.json.tmp-00000000000000ab"},
      {"out/r.json", PathRules::kPosix, "out/r.json.tmp-00000000000000ab"},
      {"/r.json", PathRules::kPosix, "/r.json.tmp-00000000000000ab"},
      {"out\\r.json", PathRules::kPosix, "out\\r.json.tmp-00000000000000ab"},
      {"out\\r.json", PathRules::kWindows, "out\\r.json.tmp-00000000000000ab"},
      {"C:r.json", PathRules::kWindows, "C:r.json.tmp-00000000000000ab"},
      {"out/" + longName, PathRules::kPosix, "out/rom-size-validator.tmp-00000000000000ab"},
  };
  for (const auto& [path, rules, expected] : cases) {
    // The fixed number makes the result predictable, and being small it shows that the digits are
    // padded with zeros to sixteen.
    EXPECT_EQ(temporaryNameBeside(path, 0xab, rules), expected) << path;
  }
}

}  // namespace
