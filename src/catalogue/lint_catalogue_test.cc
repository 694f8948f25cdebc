#include "catalogue/lint_catalogue.h"

#include <gtest/gtest.h>

#include "catalogue/lint_catalogue_fixture.h"

namespace {

std::string lintLines(std::string_view content) {
  const Result<ParsedCatalogue> catalogue = parseCatalogue(content, "products.json");
  EXPECT_FALSE(catalogue.error) << catalogue.error.text;
  return findingLines("products.json", lintCatalogue(catalogue.value));
}

TEST(LintCatalogue, FindsEveryMistakeInFileOrder) {
  EXPECT_EQ(lintLines(kFaultyCatalogue), kFaultyCatalogueFindings);
  EXPECT_EQ(lintLines(kMendedCatalogue), "");
}

TEST(LintCatalogue, NamesTheProblemOfEachRule) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Decimal digits alone: both sides of the 64 KiB and the 4 KiB rule.
      {R"([{"ProductId":"A","FlashSize":"1048576"}])",
       R"(products.json:1:31: product "A": FlashSize "1048576" is read as hexadecimal )"
       R"((0x1048576 = 17073526 bytes); as decimal it would be 1 MiB)"},
      {R"([{"ProductId":"A","FlashSize":"8192000","Storage":"+65536","Config":"0"}])", ""},
      {R"([{"ProductId":"A","FlashSize":"1000000","Config":"1000"}])", ""},
      // Sizes that do not load, each with how to mend it, Kernel and RootFS
      // too, which loading never reads.
      {R"([{"ProductId":"A","FlashSize":"0x2000000","Storage":"1 000","Config":"-0X80000001"},)"
       "\n"
       R"({"ProductId":"B","FlashSize":"80000000","Kernel":"0x10","RootFS":"16M"}])",
       R"(products.json:1:31: product "A": FlashSize "0x2000000" is not a hexadecimal size; drop )"
       R"(the 0x prefix)"
       "\n"
       R"(products.json:1:53: product "A": Storage "1 000" is not a hexadecimal size; write it )"
       R"(without spaces or separators)"
       "\n"
       R"(products.json:1:70: product "A": Config "-0X80000001" is not a hexadecimal size; drop )"
       R"(the 0x prefix; it lies outside the signed 32-bit range, -80000000 to 7FFFFFFF)"
       "\n"
       R"(products.json:2:30: product "B": FlashSize "80000000" is not a hexadecimal size; it )"
       R"(lies outside the signed 32-bit range, -80000000 to 7FFFFFFF)"
       "\n"
       R"(products.json:2:50: product "B": Kernel "0x10" is not a hexadecimal size; drop the 0x )"
       R"(prefix)"
       "\n"
       R"(products.json:2:66: product "B": RootFS "16M" is not a hexadecimal size; write )"
       R"(hexadecimal digits alone, such as 1000000 for 16 MiB)"},
      {R"([{"ProductId":"A","FlashSize":"-80000000","Storage":"7FFFFFFF"}])",
       R"(products.json:1:31: product "A": FlashSize "-80000000" is a negative size )"
       R"((-2147483648 bytes))"
       "\n"
       R"(products.json:1:31: product "A": the partitions outside the image add up to )"
       R"(2147483647 bytes, while the flash holds -2147483648, so MaxRomSize is -4294967295)"},
      // Unknown keys: the nearest key within two edits, case ignored, or none.
      {R"([{"ProductId":"A","FlashSize":"1000000","kernal":"1","RWFS ":"1","Flash":"1"}])",
       R"(products.json:1:41: product "A": unknown key "kernal" is ignored; did you mean "Kernel"?)"
       "\n"
       R"(products.json:1:54: product "A": unknown key "RWFS " is ignored; did you mean "RWFS"?)"
       "\n"
       R"(products.json:1:66: product "A": unknown key "Flash" is ignored)"},
      // Ids: twelve bytes fit, thirteen do not, however few the characters.
      {R"([{"ProductId":"TWELVE-CHARS","FlashSize":"1000000"},)"
       R"({"ProductId":"A B","FlashSize":"1000000"}])",
       ""},
      {R"([{"ProductId":"Prüfgerät-1","FlashSize":"1000000"}])",
       R"(products.json:1:15: product "Prüfgerät-1": ProductId is 13 bytes long; an image )"
       R"(header holds 12, so no image can match it)"},
      // Bytes of UTF-8 sequences are no control characters; DEL is one.
      {R"([{"ProductId":"Gerät-1","FlashSize":"1000000"}])", ""},
      {R"([{"ProductId":"A\u007fB","FlashSize":"1000000"}])",
       "products.json:1:15: product \"A\x7f"
       "B\": ProductId holds a control character: it "
       R"(matches only an image id with the same one)"},
      {R"([{"ProductId":"A\u0000B","FlashSize":"1000000"}])",
       R"(products.json:1:15: product "A\u0000B": ProductId holds a zero byte, where an image's )"
       R"(id ends, so no image can match it)"},
      {R"([{"ProductId":null,"FlashSize":"1000000"}])",
       R"(products.json:1:15: product "": ProductId is null: only an image without a product id )"
       R"(matches it)"},
      // A later null leaves the value; a later value replaces a null.
      {R"([{"ProductId":"A","FlashSize":"1000000","FlashSize":null}])",
       R"(products.json:1:41: product "A": "FlashSize" sets FlashSize again (first on line 1); )"
       R"(its null leaves the value as it was)"},
      {R"([{"ProductId":"A","FlashSize":null,"flashsize":"1000000"}])",
       R"(products.json:1:36: product "A": "flashsize" sets FlashSize again (first on line 1); )"
       R"(this later value counts)"},
      // A negative flash: the size, then the maximum it leaves.
      {R"([{"ProductId":"A","FlashSize":"-1000"}])",
       R"(products.json:1:31: product "A": FlashSize "-1000" is a negative size (-4096 bytes))"
       "\n"
       R"(products.json:1:31: product "A": the partitions outside the image add up to 0 bytes, )"
       R"(while the flash holds -4096, so MaxRomSize is -4096)"},
      // Kernel and RootFS: exactly the maximum fits; one alone is not checked.
      {R"([{"ProductId":"A","FlashSize":"1000000","Kernel":"400000","RootFS":"C00000"},)"
       R"({"ProductId":"B","FlashSize":"1000","Kernel":"2000"}])",
       ""},
      // A MaxRomSize of null or of the derived value is only ignored.
      {R"([{"ProductId":"A","FlashSize":"1000","MaxRomSize":null,"RomSize":4096}])",
       R"(products.json:1:38: product "A": MaxRomSize is ignored: the maximum is always derived )"
       R"(from the sizes)"
       "\n"
       R"(products.json:1:56: product "A": RomSize is ignored: nothing uses it)"},
      // Each repeat names the record it replaces, the one just before it.
      {"[{\"ProductId\":\"A\",\"FlashSize\":\"1000\"},\n{\"ProductId\":\"A\",\"FlashSize\":"
       "\"1000\"},"
       "\n{\"FlashSize\":\"1000\",\"ProductId\":\"A\"}]",
       R"(products.json:2:14: product "A": ProductId repeats the one on line 1, whose record this )"
       R"(one replaces)"
       "\n"
       R"(products.json:3:33: product "A": ProductId repeats the one on line 2, whose record this )"
       R"(one replaces)"},
  };
  for (const auto& [content, expected] : cases) {
    const std::string lines = lintLines(content);
    EXPECT_EQ(lines, expected.empty() ? "" : std::string(expected) + "\n") << content;
  }
}

}  // namespace
