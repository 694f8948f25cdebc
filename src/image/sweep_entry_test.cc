#include "image/sweep_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// Entries of a scratch folder as a file system would list them that does not
// say what kind each is: the sweep must look, and then judge as it would by
// the listing.
TEST(VisitOf, EntryOfUnknownKindIsJudgedByWhatItIs) {
  const fs::path folder = fs::temp_directory_path() / "rsv-sweep-entry";
  fs::remove_all(folder);
  fs::create_directories(folder / "old.trx");
  for (const char* name : {"FW.TRX", "image.trx", "notes.txt"}) std::ofstream(folder / name) << "x";
  platform::File dir = platform::openDirectory(folder.string()).value;
  std::map<std::string, platform::DirEntry> unknown;
  for (platform::DirEntry& entry : platform::listDirectory(dir).value) {
    entry.kind = platform::EntryKind::kUnknown;
    unknown.emplace(entry.name, std::move(entry));
  }
  struct Case {
    const char* name;
    bool strict;
    Visit visit;
  };
  const Case cases[] = {
      {"FW.TRX", true, Visit::kMiscased},       {"FW.TRX", false, Visit::kSkip},
      {"image.trx", true, Visit::kCheckInTurn}, {"old.trx", true, Visit::kEnter},
      {"notes.txt", true, Visit::kSkip},
  };
  for (const Case& c : cases) {
    const CheckSettings settings{.strict = c.strict};
    EXPECT_FALSE(visitByListing(unknown.at(c.name), settings)) << c.name;
    const Result<Visit> visit = visitOf(dir, unknown.at(c.name), settings);
    EXPECT_FALSE(visit.error) << c.name << ": " << visit.error.text;
    EXPECT_EQ(visit.value, c.visit) << c.name << (c.strict ? " -strict" : "");
  }
  EXPECT_TRUE(
      visitOf(dir, {"gone.trx", platform::EntryKind::kUnknown, L"gone.trx"}, {.strict = true})
          .error);
  dir = {};
  fs::remove_all(folder);
}

}  // namespace
