/*
 * Checks how the catalogue's path is chosen and how its records become an index by product id,
 * without opening a file. The path tests pass the path rules explicitly, so the Windows cases run
 * on every platform. The index tests build records in memory and compare the derived MaxRomSize,
 * while the last test sends catalogue text through parsing and then indexing, and expects one
 * exact message from whichever step refuses it.
 */
#include "catalogue/load_rom_configs.h"

#include <gtest/gtest.h>

#include "catalogue/bad_catalogue_fixture.h"
#include "catalogue/catalogue_json.h"

namespace {

// The partitions take 0x30000 + 3 * 0x10000 = 0x60000 of the 0x1000000 bytes, leaving 16777216 -
// 393216 = 16384000, which the tests below expect. Fields not set here stay empty and count as
// zero.
OstrelRomConfig demo() {
  return {.ProductId = "DEMO-1",
          .FlashSize = "1000000",
          .Bootloader = "30000",
          .Config = "10000",
          .Factory = "10000",
          .Storage = "10000"};
}

TEST(CataloguePaths, DefaultIsBesideTheProgram) {
  EXPECT_EQ(defaultCataloguePath("/opt/rsv/bin/rom-size-validator", PathRules::kPosix),
            "/opt/rsv/bin/products.json");
  // The root directory already ends with its separator, so no second one may be added; "C:\" below
  // is the same case.
  EXPECT_EQ(defaultCataloguePath("/rsv", PathRules::kPosix), "/products.json");
  EXPECT_EQ(defaultCataloguePath("C:\\Tools\\rsv.exe", PathRules::kWindows),
            "C:\\Tools\\products.json");
  EXPECT_EQ(defaultCataloguePath("C:\\rsv.exe", PathRules::kWindows), "C:\\products.json");
}

TEST(CataloguePaths, WorkspaceIsUnderGopathElseTheHomeGoFolder) {
  EXPECT_EQ(workspaceCataloguePath("/ws/", "/home/u", PathRules::kPosix),
            "/ws/src/ostrel-utils/products.json");
  EXPECT_EQ(workspaceCataloguePath("", "/home/u/", PathRules::kPosix),
            "/home/u/go/src/ostrel-utils/products.json");
  // With neither variable set the path comes out relative, so it depends on the working directory.
  EXPECT_EQ(workspaceCataloguePath("", "", PathRules::kPosix), "src/ostrel-utils/products.json");
  EXPECT_EQ(workspaceCataloguePath("", "C:\\Users\\u", PathRules::kWindows),
            "C:\\Users\\u\\go\\src\\ostrel-utils\\products.json");
  // Joining also resolves ".." and turns forward slashes into the Windows separator.
  EXPECT_EQ(workspaceCataloguePath("D:/ws/../go", "", PathRules::kWindows),
            "D:\\go\\src\\ostrel-utils\\products.json");
}

TEST(IndexRomConfigs, DerivesMaxRomSizeFromThePartitions) {
  OstrelRomConfig record = demo();
  record.MaxRomSize = 1;    // replaced by the derived value
  record.Kernel = "0x100";  // never used, so never checked
  record.RootFS = "not hex";
  const Result<RomConfigs> index = indexRomConfigs({record}, "products.json");
  // Stops the test here on an error, since the index is then empty and at() below would throw.
  ASSERT_FALSE(index.error) << index.error.text;
  EXPECT_EQ(index.value.at("DEMO-1").MaxRomSize, 16384000);
}

TEST(IndexRomConfigs, SubtractsEverySizeButKernelAndRootFs) {
  // The six positive partitions are distinct bits adding up to 0x3F, so leaving any of them out
  // changes the result. The negative total adds 0x40 back, giving 0x80000000, one more than a
  // signed 32-bit integer holds, so the sum needs 64 bits. Kernel and RootFS would show as 0x1000
  // each if they were subtracted. No ProductId is set, so the record is filed under the empty id.
  const OstrelRomConfig record{.FlashSize = "7FFFFFFF",
                               .Bootloader = "1",
                               .BootEnv = "2",
                               .Config = "4",
                               .Factory = "8",
                               .Kernel = "1000",
                               .RootFS = "1000",
                               .Storage = "10",
                               .RWFS = "20",
                               .OtherPartitionTotal = "-40"};
  const Result<RomConfigs> index = indexRomConfigs({record}, "products.json");
  EXPECT_EQ(index.value.at("").MaxRomSize, 0x7FFFFFFFLL - 0x3F + 0x40);
}

TEST(IndexRomConfigs, LaterRecordOfAnIdWinsAndIdsAreExactBytes) {
  const OstrelRomConfig first = demo();
  OstrelRomConfig second = demo();
  OstrelRomConfig other = demo();
  // Storage grows from 0x10000 to 0x20000, so the maximum drops by 65536 and shows which of the
  // two records was kept.
  second.Storage = "20000";
  other.ProductId = "demo-1";
  const Result<RomConfigs> index = indexRomConfigs({first, second, other}, "products.json");
  EXPECT_EQ(index.value.size(), 2u);
  EXPECT_EQ(index.value.at("DEMO-1").MaxRomSize, 16384000 - 65536);
}

// Each refusal, from reading the content to filing its records, names the
// file, the place where it can and what is wrong there.
TEST(LoadCatalogue, RefusesEachBadCatalogueNamingWhatIsWrong) {
  for (const auto& [content, message] : kBadCatalogues) {
    const Result<ParsedCatalogue> parsed = parseCatalogue(content, "products.json");
    // Indexing runs only for content that parses; its errors concern sizes, which parsing lets
    // through as text.
    const Error error =
        parsed.error ? parsed.error : indexRomConfigs(parsed.value.records, "products.json").error;
    EXPECT_EQ(error.text, message) << content;
  }
}

}  // namespace
