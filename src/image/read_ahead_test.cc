/*
 * Drives the read-ahead pool through its public calls, on real files in a scratch folder. The
 * fixture writes the images and lists them once; the tests then play the sweep's part, handing
 * entries in and taking results back. The workers must be stopped before the pool is destroyed,
 * since destroying a joinable std::thread ends the process.
 */
#include "image/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// A folder of small images, each naming the product "P<n>".
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / "rsv-read-ahead" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int n = 0; n < kImages; ++n) {
      // 64 bytes in all: four magic bytes, then zeros, with the product id copied in from offset
      // 36.
      std::string header = "\x27\x05\x19\x56" + std::string(60, '\0');
      const std::string id = product(n);
      std::copy(id.begin(), id.end(), header.begin() + 36);
      std::ofstream(folder / name(n), std::ios::binary) << header;
    }
    dir = platform::openDirectory(folder.string()).value;
    for (platform::DirEntry& entry : platform::listDirectory(dir).value) {
      listed.emplace(entry.name, std::move(entry));
    }
  }
  void TearDown() override {
    // A test that passes `dir` to closeWhenRead gives up the handle and resets its own copy, so
    // that it is not closed twice.
    if (dir.handle != -1) platform::closeFile(dir);
    if (!HasFailure()) fs::remove_all(folder);
  }

  // As the listing gives it: that is what the sweep hands in.
  const platform::DirEntry& entry(int n) const { return listed.at(name(n)); }

  static std::string name(int n) { return std::string("fw-").append(std::to_string(n)) + ".trx"; }
  static std::string product(int n) { return std::string("P").append(std::to_string(n)); }

  // More than twice the 256 slots of the window, so slots are reused and draining sets in: at 256
  // images outstanding, results are taken back until 128 remain.
  static constexpr int kImages = 700;
  fs::path folder;
  platform::File dir;
  std::map<std::string, platform::DirEntry> listed;
  RomConfigs romConfigs;
  CheckSettings settings;
  ReadAhead ahead;
};

TEST_F(Images, ResultsComeBackInTheOrderHandedIn) {
  startReadAhead(ahead, 16, romConfigs, settings);
  ASSERT_TRUE(readsAhead(ahead));
  std::vector<std::string> products;
  for (int n = 0; n < kImages; ++n) {
    while (mustHandBack(ahead)) products.push_back(handBack(ahead).productId);
    handIn(ahead, dir, entry(n));
  }
  while (hasResultsAhead(ahead)) products.push_back(handBack(ahead).productId);
  stopReadAhead(ahead);
  ASSERT_EQ(products.size(), std::size_t{kImages});
  for (int n = 0; n < kImages; ++n) EXPECT_EQ(products[n], product(n));
}

TEST_F(Images, DirectoryClosesOnceItsLastImageIsHandedBack) {
  startReadAhead(ahead, 4, romConfigs, settings);
  for (int n = 0; n < 10; ++n) handIn(ahead, dir, entry(n));
  // The newest image from `dir` is the tenth, so it is parked with a lastUse of 10: nine results
  // leave it open, the tenth closes it.
  closeWhenRead(ahead, dir);
  dir = {};
  for (int n = 0; n < 9; ++n) {
    handBack(ahead);
    EXPECT_EQ(ahead.parked.size(), 1u) << n;
  }
  const ImageResult last = handBack(ahead);
  EXPECT_EQ(last.productId, "P9");
  EXPECT_TRUE(ahead.parked.empty());
  stopReadAhead(ahead);
}

TEST_F(Images, StoppingDropsWhatWasNotHandedBack) {
  startReadAhead(ahead, 16, romConfigs, settings);
  for (int n = 0; n < 200; ++n) handIn(ahead, dir, entry(n));
  closeWhenRead(ahead, dir);
  dir = {};
  EXPECT_EQ(handBack(ahead).productId, "P0");
  stopReadAhead(ahead);
  EXPECT_TRUE(ahead.workers.empty());
  EXPECT_TRUE(ahead.parked.empty());
}

TEST(ReadAhead, OneThreadIsNone) {
  ReadAhead ahead;
  // The temporaries may die with this statement, because one thread returns before their addresses
  // are kept.
  startReadAhead(ahead, 1, {}, {});
  EXPECT_FALSE(readsAhead(ahead));
  stopReadAhead(ahead);
}

}  // namespace
