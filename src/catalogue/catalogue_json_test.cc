/*
 * Feeds short pieces of JSON to parseCatalogue and compares the records, layouts and error texts
 * that come back. Tests of accepted input go through parsedWithLayouts, which also checks that
 * there is one layout for each record; tests of refused input go through errorOf, which keeps the
 * error text alone. Many inputs are built from escapes and raw strings together, so that exact
 * bytes, such as invalid UTF-8 or a zero byte, reach the parser. The expected positions count
 * bytes in the input as written, so editing an input usually means recounting them.
 */
#include "catalogue/catalogue_json.h"

#include <gtest/gtest.h>

namespace {

// An unexpected error is noted but does not stop the helper, which still returns the value.
// Callers therefore check the number of records with ASSERT_EQ before they index, where the count
// is in question.
ParsedCatalogue parsedWithLayouts(std::string_view content) {
  Result<ParsedCatalogue> catalogue = parseCatalogue(content, "products.json");
  EXPECT_FALSE(catalogue.error) << content << ": " << catalogue.error.text;
  EXPECT_EQ(catalogue.value.records.size(), catalogue.value.layouts.size());
  return catalogue.value;
}

std::vector<OstrelRomConfig> parsed(std::string_view content) {
  return parsedWithLayouts(content).records;
}

std::string errorOf(std::string_view content) {
  return parseCatalogue(content, "products.json").error.text;
}

TEST(ParseCatalogue, ReadsEveryKeyIntoItsField) {
  // Extra holds an array with an object inside, so the parser must skip nested containers and
  // still come out at the right depth to close the record.
  const auto records = parsed(R"([{"ProductId":"P","FlashSize":"1","MaxRomSize":2,"RomSize":3,
      "FreeSize":-4,"Bootloader":"5","BootEnv":"6","Config":"7","Factory":"8","Kernel":"9",
      "RootFS":"a","Storage":"b","RWFS":"c","OtherPartitionTotal":"d","Extra":{"x":[1,{}]}}])");
  ASSERT_EQ(records.size(), 1u);
  const OstrelRomConfig& r = records[0];
  EXPECT_EQ(r.ProductId, "P");
  EXPECT_EQ(r.FlashSize, "1");
  EXPECT_EQ(r.MaxRomSize, 2);
  EXPECT_EQ(r.RomSize, 3);
  EXPECT_EQ(r.FreeSize, -4);
  // Each of these nine text fields was given a different character, so two fields swapped in the
  // key table would change the joined string.
  EXPECT_EQ(r.Bootloader + r.BootEnv + r.Config + r.Factory + r.Kernel + r.RootFS + r.Storage +
                r.RWFS + r.OtherPartitionTotal,
            "56789abcd");
}

TEST(ParseCatalogue, MatchesKeysWithoutRegardToCaseAndLetsTheLaterOneWin) {
  // The third record's first key starts with the Kelvin sign. Its literal ends before "ernel"
  // because "e" is a hexadecimal digit and would be read as part of the \xAA escape.
  const auto records = parsed(
      R"([{"productid":"lower"},{"PRODUCTID":"upper","ProductId":"exact","productId":"last"},)"
      "{\"\xE2\x84\xAA"
      R"(ernel":"kelvin", "ſtorage":"long s", "KERNEL ":"not a key"}])");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].ProductId, "lower");
  // The exact spelling "ProductId" comes second of three, so this shows that order decides and not
  // how well a key matches.
  EXPECT_EQ(records[1].ProductId, "last");
  // "KERNEL " with its trailing space comes later in the record; were keys trimmed, it would
  // replace this value.
  EXPECT_EQ(records[2].Kernel, "kelvin");
  EXPECT_EQ(records[2].Storage, "long s");
}

TEST(ParseCatalogue, NullLeavesFieldsAsTheyAre) {
  // A null in place of the whole array gives no records, while a null inside the array, as below,
  // stands for one record with its fields unset.
  EXPECT_TRUE(parsed("null").empty());
  EXPECT_TRUE(parsed(" [ ] ").empty());
  const auto records = parsed(R"([null, {"ProductId":"A","ProductId":null,"RomSize":null}])");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].ProductId, "");
  EXPECT_EQ(records[1].ProductId, "A");
  EXPECT_EQ(records[1].RomSize, 0);
}

TEST(ParseCatalogue, NotesWhereEachRecordAndEachOfItsKeysAndValuesStart) {
  // A number is read one byte past its end; nested keys are not the record's.
  const ParsedCatalogue catalogue = parsedWithLayouts(
      "[ {\"RomSize\":7,\"Notes\" : {\"Config\":[1,2]},\n"
      "\t\"productid\":\r\n  \"A\",\"RomSize\":null}\n"
      ", null,{}\n"
      "]");
  ASSERT_EQ(catalogue.layouts.size(), 3u);
  const RecordLayout& first = catalogue.layouts[0];
  EXPECT_EQ(first.start, (TextPosition{1, 3}));
  ASSERT_EQ(first.keys.size(), 4u);
  const struct {
    std::string_view name;
    std::optional<Field> field;
    TextPosition key;
    TextPosition value;
    bool null;
  } expected[] = {
      {"RomSize", &OstrelRomConfig::RomSize, {1, 4}, {1, 14}, false},
      {"Notes", std::nullopt, {1, 16}, {1, 26}, false},
      {"productid", &OstrelRomConfig::ProductId, {2, 2}, {3, 3}, false},
      {"RomSize", &OstrelRomConfig::RomSize, {3, 7}, {3, 17}, true},
  };
  for (std::size_t i = 0; i < first.keys.size(); ++i) {
    const KeyEntry& key = first.keys[i];
    EXPECT_EQ(key.name, expected[i].name);
    EXPECT_EQ(key.field, expected[i].field) << key.name;
    EXPECT_EQ(key.key, expected[i].key) << key.name;
    EXPECT_EQ(key.value, expected[i].value) << key.name;
    EXPECT_EQ(key.null, expected[i].null) << key.name;
  }
  // The second RomSize is null, so the 7 stays even though the layout lists both keys.
  EXPECT_EQ(catalogue.records[0].RomSize, 7);
  EXPECT_EQ(catalogue.layouts[1].start, (TextPosition{4, 3}));
  EXPECT_EQ(catalogue.layouts[2].start, (TextPosition{4, 8}));
  // A null record and an empty object both have a start but no keys.
  EXPECT_TRUE(catalogue.layouts[1].keys.empty() && catalogue.layouts[2].keys.empty());
}

TEST(ParseCatalogue, TakesIntegersWithinSignedSixtyFourBits) {
  // The two limits take different routes: the parser hands a positive number to number_unsigned,
  // which compares it with the signed maximum, and a negative one to number_integer.
  const auto records =
      parsed(R"([{"RomSize":9223372036854775807,"FreeSize":-9223372036854775808}])");
  EXPECT_EQ(records[0].RomSize, INT64_MAX);
  EXPECT_EQ(records[0].FreeSize, INT64_MIN);
}

TEST(ParseCatalogue, EmptyOrTruncatedContentIsTheEndOfInput) {
  // In "[1," the 1 is also a value of the wrong kind; that problem is noted first, yet the cut-off
  // end must win. The expected text has no file name, unlike the other errors.
  for (const char* content :
       {"", "  \n", "[", "[{", R"([{"ProductId")", R"([{"ProductId":"A)", "[tru", "[1,"}) {
    EXPECT_EQ(errorOf(content), "unexpected end of JSON input") << content;
  }
}

// Text from an editor that saved in a legacy code page, or an escape of half
// a character, reads as U+FFFD: such an id then matches no image.
TEST(ParseCatalogue, ReadsWhatIsNotUtf8AsReplacementCharacters) {
  const auto records = parsed(
      "[{\"ProductId\":\"DEMO-\xE9\",\"Comment\":\"Ger\xE4t\"},"
      R"({"ProductId":"A\ud800B","Storage":"\udc00"}])");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].ProductId, "DEMO-\xEF\xBF\xBD");
  // The literal is split before "B", which would otherwise count as another digit of the \xBD
  // escape.
  EXPECT_EQ(records[1].ProductId,
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(records[1].Storage, "\xEF\xBF\xBD");
}

// Each pair differs only in two bytes of a string, which the reader takes as
// six; what it finds later, errors and keys alike, is where the content has
// it all the same.
TEST(ParseCatalogue, CountsPlacesInTheContentsOwnBytes) {
  // The first and last pairs end in a value of the wrong kind, the middle two in a syntax error,
  // because the two sorts of error work out their offsets separately.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[{\"Note\":\"\xE9\xE9\",\"FlashSize\":1}]", R"([{"Note":"ab","FlashSize":1}])"},
      {"[{\"Note\":\"\xE9\xE9\"} x]", R"([{"Note":"ab"} x])"},
      {"[{\"Note\":\"\xE9\xE9\"}\n, x]", "[{\"Note\":\"ab\"}\n, x]"},
      {"[{\"Note\":\"\xE9\xE9\"}, \"\xE9\"]", R"([{"Note":"ab"}, "a"])"},
  };
  // The message up to the position, without the text last read.
  const auto where = [](const std::string& error) {
    // Searching from "column" passes over the colon after the file name. Without a "column" the
    // whole text would come back.
    return error.substr(0, error.find(':', error.find("column")));
  };
  for (const auto& [replaced, plain] : cases) {
    // Proves that the plain error names a position at all; otherwise the next line would compare
    // whole messages.
    EXPECT_NE(where(errorOf(plain)), errorOf(plain)) << plain;
    EXPECT_EQ(where(errorOf(replaced)), where(errorOf(plain))) << plain;
  }
  const ParsedCatalogue replaced =
      parsedWithLayouts("[{\"Note\":\"\xE9\xE9\",\"FlashSize\":\"1\"},{\"Note\":\"\xE9\"}]");
  const ParsedCatalogue plain =
      parsedWithLayouts(R"([{"Note":"ab","FlashSize":"1"},{"Note":"a"}])");
  ASSERT_EQ(replaced.layouts.size(), 2u);
  ASSERT_EQ(replaced.layouts[0].keys.size(), 2u);
  // The key stands at column 15 in both. Counted in the reader's bytes it would be at 19 in the
  // first, as each replaced byte grows by two.
  EXPECT_EQ(replaced.layouts[0].keys[1].key, plain.layouts[0].keys[1].key);
  EXPECT_EQ(replaced.layouts[0].keys[1].value, plain.layouts[0].keys[1].value);
  EXPECT_EQ(replaced.layouts[1].start, plain.layouts[1].start);
}

// The reader would take a zero byte for the end of the content, and accept
// whatever follows a complete array.
TEST(ParseCatalogue, RejectsAZeroByteAnywhere) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes after a zero byte, which a conversion from a plain literal would
  // cut off. In the fifth case an earlier syntax error wins over the zero byte; in the last, the
  // zero byte wins over a RomSize of the wrong kind.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]\0[{\"ProductId\":\"DEMO-1\"}]"sv,
       "line 1, column 3: syntax error - unexpected zero byte"},
      {"[]\n\0"sv, "line 2, column 1: syntax error - unexpected zero byte"},
      {"[{\"ProductId\":\"DE\0\"}]"sv, "line 1, column 18: syntax error - unexpected zero byte"},
      {"\0"sv, "line 1, column 1: syntax error - unexpected zero byte"},
      {"[\xE9\0"sv, "line 1, column 2: syntax error while parsing value - invalid literal"},
      {"[{\"RomSize\":\"1\"}]\0"sv, "line 1, column 18: syntax error - unexpected zero byte"},
  };
  for (const auto& [content, expected] : cases) {
    // Compares the start alone, since the parser's own message goes on after "invalid literal"
    // with the text it last read.
    EXPECT_TRUE(
        errorOf(content).starts_with("products.json: parse error at " + std::string(expected)))
        << errorOf(content);
  }
}

}  // namespace
