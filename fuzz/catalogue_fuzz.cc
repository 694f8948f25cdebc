// Catalogue content as a hand edit or a broken copy may leave it: it is read
// into records and indexed, or refused with a message that says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_bytes.h"
#include "catalogue/catalogue_json.h"
#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "invariant.h"

namespace {

constexpr std::string_view kFileName = "products.json";

// Only content that JSON allows, once text that is not UTF-8 reads as U+FFFD,
// can give records, and then one per element.
void checkAgainstJsonReader(std::string_view content, const Result<ParsedCatalogue>& catalogue) {
  // A refusal proves nothing about the JSON, since valid content such as {} or a value of the
  // wrong kind is refused too. The comparison therefore runs one way only, from accepted content
  // to the JSON reader.
  if (catalogue.error) return;
  const std::vector<OstrelRomConfig>& records = catalogue.value.records;
  invariant(!content.starts_with("\xEF\xBB\xBF"), "a byte-order mark is refused");
  invariant(content.find('\0') == std::string_view::npos, "a zero byte is refused");
  // nlohmann's parser refuses bytes that are not UTF-8, so without this replacement a stray byte
  // inside an accepted string would look like invalid JSON below.
  const std::string text = readableContent(content).text;
  // The final false turns exceptions off: a syntax error comes back as a discarded value, which
  // the next line tests.
  const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  invariant(!document.is_discarded(), "records come only from valid JSON");
  invariant(document.is_null() || document.is_array(), "records come only from an array or null");
  invariant(document.is_null() ? records.empty() : document.size() == records.size(),
            "one record per element");
}

void checkError(const Error& error) {
  invariant(error.text == "unexpected end of JSON input" ||
                error.text.starts_with(std::string(kFileName) + ": "),
            "a catalogue error names the file, unless the content ended early");
}

// Each id is filed once, under the last record that has it, with a maximum
// that its sizes can give.
void checkIndex(const std::vector<OstrelRomConfig>& records, const RomConfigs& index) {
  // Duplicate ids make the index smaller than the list: records with ids A, B, A give two
  // products.
  invariant(index.size() <= records.size(), "no more products than records");
  for (const OstrelRomConfig& record : records) {
    const auto filed = index.find(record.ProductId);
    invariant(filed != index.end(), "every record's id is filed");
    invariant(filed->first == filed->second.ProductId, "filed under its own id");
    // The bounds work out to -17179869177 and 17179869183, so a valid maximum can be negative or
    // too large for 32 bits.
    invariant(filed->second.MaxRomSize >= kLowestMaxRomSize &&
                  filed->second.MaxRomSize <= kHighestMaxRomSize,
              "the maximum lies within what the sizes can give");
  }
  // The loop above shows that no record's id is lost; this one shows that no product was made up.
  // Searching from the end makes the first match the last record with the id, the third of A, B,
  // A.
  for (const auto& filed : index) {
    const auto last = std::find_if(records.rbegin(), records.rend(), [&](const OstrelRomConfig& r) {
      return r.ProductId == filed.first;
    });
    const OstrelRomConfig& product = filed.second;
    invariant(last != records.rend() && last->FlashSize == product.FlashSize &&
                  last->Storage == product.Storage && last->RomSize == product.RomSize,
              "the later record with an id wins");
  }
}

// Each finding points into the content, and they come in file order.
void checkFindings(std::string_view content, const std::vector<Finding>& findings) {
  // Starts with one line of length 0, so that empty content has a line too. Newlines are not
  // counted: "ab\n" gives the lengths 2 and 0, and a finding may point neither at a newline nor
  // into an empty line.
  std::vector<std::size_t> lineLengths{0};
  for (const char c : content) {
    if (c == '\n') {
      lineLengths.push_back(0);
    } else {
      ++lineLengths.back();
    }
  }
  // The lowest position there is, so the first finding passes the order check. Two findings may
  // share a position.
  TextPosition previous{1, 1};
  for (const Finding& finding : findings) {
    const TextPosition at = finding.at;
    // The line is checked before the column because it indexes lineLengths, and && stops at the
    // first condition that fails.
    invariant(at.line >= 1 && at.line <= lineLengths.size() && at.column >= 1 &&
                  at.column <= lineLengths[at.line - 1],
              "a finding points at a byte of the content");
    invariant(at.line > previous.line || (at.line == previous.line && at.column >= previous.column),
              "findings come in file order");
    previous = at;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const Result<ParsedCatalogue> catalogue = parseCatalogue(content, kFileName);
  checkAgainstJsonReader(content, catalogue);
  if (catalogue.error) {
    checkError(catalogue.error);
    return 0;
  }
  const std::vector<OstrelRomConfig>& parsed = catalogue.value.records;
  const Result<RomConfigs> index = indexRomConfigs(parsed, kFileName);
  // Lint runs before the index error is looked at, because the findings are needed whether or not
  // indexing succeeded.
  const std::vector<Finding> findings = lintCatalogue(catalogue.value);
  checkFindings(content, findings);
  if (index.error) {
    invariant(index.error.text.starts_with(std::string(kFileName) + ": product \"") &&
                  index.error.text.ends_with("\" is not a hexadecimal size"),
              "an index error names the product, the key and the text");
    // Holds the two readers of size texts together: what indexing refuses, lint must report. The
    // reverse is not asked for here.
    invariant(std::ranges::any_of(findings,
                                  [](const Finding& finding) {
                                    return finding.message.find(" is not a hexadecimal size; ") !=
                                           std::string::npos;
                                  }),
              "-lint points at a size that keeps the catalogue from loading");
    return 0;
  }
  checkIndex(parsed, index.value);
  return 0;
}
