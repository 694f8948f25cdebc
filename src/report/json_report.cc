/*
 * Streams a run's JSON report to a file: a head with the tool and catalogue, then the images one
 * by one, then an ending with counts and verdict. The head goes out with the first image, or at
 * the finish when there was none, so the catalogue has to be noted before that or it stays `null`.
 * Flags in `JsonReport` remember whether the head and an image were written, and `bodyEnd` marks
 * where the ending starts. A second finish copies the bytes before that mark and writes a new
 * ending after them. `JsonWriter` passes the run's events on to these functions.
 */
#include "report/json_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/utf8.h"
#include "report/byte_words.h"
#include "report/json_keys.h"
#include "report/json_text.h"
#include "report/name_hex.h"
#include "report/record_writer.h"
#include "report/version.h"
#include "report/wording.h"

namespace {

// A name as it reads, and beside it, when it is not UTF-8 and so reads with
// U+FFFD, its exact bytes: a later run matches those.
void addName(Json& object, const JsonNameKeys& keys, const std::string& name) {
  object[keys.text] = name;
  if (!isUtf8(name)) object[keys.hex] = hexOf(name);
}

// The last enumerator leaves the switch for the final return, so a value outside the enumeration
// would also read as "workspace".
const char* sourceName(CatalogueSource source) {
  switch (source) {
    case CatalogueSource::kOption:
      return "option";
    case CatalogueSource::kBesideProgram:
      return "beside-program";
    case CatalogueSource::kWorkspace:
      break;
  }
  return "workspace";
}

const char* outcomeName(ImageOutcome outcome) {
  switch (outcome) {
    case ImageOutcome::kFits:
      return "fits";
    case ImageOutcome::kTooLarge:
      return "too-large";
    case ImageOutcome::kUnknownProduct:
      return "unknown-product";
    case ImageOutcome::kCorrupt:
      return "corrupt";
    case ImageOutcome::kLowHeadroom:
      return "low-headroom";
    case ImageOutcome::kGrewTooMuch:
      return "grew-too-much";
    case ImageOutcome::kNotChecked:
      break;
  }
  return kJsonNotChecked;
}

// The longest 64-bit value is -9223372036854775808: a sign and 19 digits. With this much room
// `std::to_chars` cannot run out.
constexpr std::size_t kLongestNumber = 20;

// Of eight bytes at once, whether nlohmann writes them all as they are:
// none below 0x20 or above 0x7E, none '"' nor '\\'. A byte at a time took
// fifteen instructions, as much as the rest of an image's object.
bool wordWrittenAsIs(std::uint64_t word) {
  // A byte below 0x20 borrows into its top bit: 0x1F - 0x20 gives 0xFF. `~word` drops bytes whose
  // top bit was set before. A borrow can also mark the byte above, but only when a lower byte
  // really was too small, so the verdict on the whole word holds.
  const std::uint64_t below = (word - kEveryByte * 0x20U) & ~word & kEveryTopBit;
  // Adding one lifts 0x7F to 0x80 but 0x7E only to 0x7F; or-ing in the word catches bytes from
  // 0x80 up, even where the sum wraps to zero.
  const std::uint64_t above = ((word + kEveryByte) | word) & kEveryTopBit;
  // The exclusive or turns a byte equal to the quote or backslash into zero, which `anyZeroByte`
  // then finds.
  return (below | above | anyZeroByte(word ^ (kEveryByte * '"')) |
          anyZeroByte(word ^ (kEveryByte * '\\'))) == 0;
}

// What nlohmann writes as it is: printable ASCII but the two it escapes.
bool writtenAsIs(std::string_view text) { return everyWord(text, wordWrittenAsIs); }

// An object's text, written member by member. An image's members are
// written so rather than built as a Json document and then dumped, which took
// more than the whole of the rest of its check; nlohmann still writes every
// string that needs escaping.
struct ObjectText {
  std::string& out;
  bool first = true;

  // The opening brace comes with the first key, so `end` needs at least one member before it. The
  // name is not escaped and must be plain text.
  void key(std::string_view name) {
    out += first ? '{' : ',';
    first = false;
    out += '"';
    out += name;
    out += std::string_view(R"(":)");
  }
  void string(std::string_view name, std::string_view text) {
    key(name);
    value(text);
  }
  void null(std::string_view name) {
    key(name);
    out += std::string_view("null");
  }
  void number(std::string_view name, std::optional<std::int64_t> value) {
    if (!value) return null(name);
    key(name);
    std::array<char, kLongestNumber> digits{};
    const char* const end = std::to_chars(digits.begin(), digits.end(), *value).ptr;
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
  }
  void strings(std::string_view name, const std::vector<std::string>& texts) {
    key(name);
    out += '[';
    for (std::size_t text = 0; text < texts.size(); ++text) {
      if (text > 0) out += ',';
      value(texts[text]);
    }
    out += ']';
  }
  void value(std::string_view text) { value(text, writtenAsIs(text)); }
  // `asIs` must be the answer of `writtenAsIs` for this same text: a quote let through as true
  // would end the string early and break the document.
  void value(std::string_view text, bool asIs) {
    if (!asIs) {
      out += jsonText(Json(text));
      return;
    }
    out += '"';
    out += text;
    out += '"';
  }
  void end() { out += '}'; }
};

void addName(ObjectText& object, const JsonNameKeys& keys, const std::string& name) {
  // Checked for UTF-8 only when not plain ASCII, which a sweep's names mostly are.
  const bool asIs = writtenAsIs(name);
  object.key(keys.text);
  object.value(name, asIs);
  if (!asIs && !isUtf8(name)) object.string(keys.hex, hexOf(name));
}

}  // namespace

// Reads the result as it stands, so a baseline comparison has to come before this call; later
// changes do not reach text already rendered.
void appendImageJson(std::string& out, const ImageResult& result) {
  ObjectText image{out};
  addName(image, kJsonPath, result.path);
  addName(image, kJsonRelativePath, result.relativePath);
  addName(image, kJsonRom, result.name);
  addName(image, kJsonProductId, result.productId);
  image.number(kJsonSize, result.size);
  image.number("maxRomSize", result.maxRomSize);
  // Negative for an image over its limit: a maximum of 100 and a size of 130 give -30. Without a
  // maximum it stays empty and is written as null.
  std::optional<std::int64_t> free;
  if (result.maxRomSize) free = *result.maxRomSize - result.size;
  image.number("freeSize", free);
  image.string(kJsonOutcome, outcomeName(result.outcome));
  image.strings("findings", failureTexts(result));
  if (result.outcome == ImageOutcome::kNotChecked) {
    image.string("reason", result.reason);
  } else {
    image.null("reason");
  }
  // A null `baselineSize` says the baseline lacks this image; with no comparison made, both
  // members are left out.
  if (result.compared) {
    image.number("baselineSize", result.baselineSize);
    image.number("change", changeSinceBaseline(result));
  }
  image.end();
}

namespace {

// Beside the names, when any of them is not UTF-8, the exact bytes of each in
// the same order (null for one that is).
void addGone(Json& tail, const std::vector<std::string>& gone) {
  // For the names a.trx and c, byte 0xFE, .trx, `goneHex` holds null and then the second name's
  // bytes, so both lists keep the same indexes.
  tail["gone"] = gone;
  if (std::ranges::all_of(gone, isUtf8)) return;
  Json& hex = tail["goneHex"] = Json::array();
  for (const std::string& path : gone)
    hex.push_back(isUtf8(path) ? Json(nullptr) : Json(hexOf(path)));
}

// Leaves the object and the images array open; `finishJson` closes both. The catalogue is already
// JSON text and goes in unquoted.
void writeHead(JsonReport& report) {
  report.headWritten = true;
  const Json head = {{kJsonTool, kJsonToolName}, {"version", kToolVersion}};
  std::string text = "{";
  text += jsonMembers(head);
  text += R"(,"catalogue":)";
  text += report.catalogue;
  text += R"(,")";
  text += kJsonImages;
  text += R"(":[)";
  writeReport(report.out, text);
}

}  // namespace

void noteCatalogue(JsonReport& report, const CatalogueOrigin& origin, std::size_t products,
                   const std::optional<std::vector<Finding>>& findings) {
  Json catalogue = Json::object();
  addName(catalogue, kJsonPath, origin.path);
  catalogue.update(Json{{"foundBy", sourceName(origin.foundBy)}, {"products", products}});
  // An empty list says the lint found nothing; a missing member says it was not asked for.
  if (findings) {
    Json& list = catalogue["findings"] = Json::array();
    for (const Finding& finding : *findings) {
      list.push_back({{"line", finding.at.line},
                      {"column", finding.at.column},
                      {"product", finding.productId},
                      {"message", finding.message}});
    }
  }
  report.catalogue = jsonText(catalogue);
}

void addImage(JsonReport& report, const ImageResult& result) {
  if (!report.headWritten) writeHead(report);
  // The comma goes before an image rather than after it, since whether another follows is not
  // known yet.
  if (report.anyImage) writeReport(report.out, ",");
  report.anyImage = true;
  if (!result.jsonAhead.empty()) return writeReport(report.out, result.jsonAhead);
  std::string& text = report.imageText;
  text.clear();
  appendImageJson(text, result);
  writeReport(report.out, text);
}

Error finishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry) {
  if (!report.headWritten) writeHead(report);
  // Taken after the head and before the closing bracket, so a copy up to here ends with the images
  // array still open.
  report.bodyEnd = report.out.written;
  Json tail = Json::object();
  if (report.gone) addGone(tail, *report.gone);
  tail.update(Json{{"counts",
                    {{"images", counts.images},
                     {"fits", counts.fits},
                     {"failed", counts.failed},
                     {"tooLarge", counts.tooLarge},
                     {"unknownProduct", counts.unknownProduct},
                     {"corrupt", counts.corrupt},
                     {"lowHeadroom", counts.lowHeadroom},
                     {"grewTooMuch", counts.grewTooMuch},
                     {"notChecked", counts.notChecked},
                     {"notSwept", counts.notSwept}}},
                   {"findings", report.findings},
                   {kJsonVerdict, verdictName(verdict)},
                   {"error", problem ? Json(problem.text) : Json(nullptr)},
                   {"errorPath", nullptr}});
  // Replaces the null set above; without an entry that null stays.
  if (!entry.empty()) addName(tail, kJsonErrorPath, entry);
  writeReport(report.out, "]," + jsonMembers(tail) + "}\n");
  return endReportFile(report.out);
}

// `headWritten` is still true from the first finish, so the copied head is not written twice. A
// failed reopening or copy returns before `report.out` is replaced.
Error refinishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                   const Error& problem, const std::string& entry) {
  Result<ReportFile> again = reopenReportFile(report.out);
  if (again.error) return again.error;
  if (Error error = copyReport(again.value, report.out, 0, report.bodyEnd)) return error;
  report.out = std::move(again.value);
  return finishJson(report, counts, verdict, problem, entry);
}

namespace {

class JsonWriter final : public RecordWriter<JsonReport, finishJson, refinishJson> {
 public:
  using RecordWriter::RecordWriter;

  void catalogueRead(const CatalogueRead& catalogue) override {
    noteCatalogue(report, catalogue.origin, catalogue.products, catalogue.findings);
  }
  void add(const ImageResult& result) override { addImage(report, result); }
  void gone(const std::vector<std::string_view>& paths, bool /*failing*/) override {
    // Copies the names into strings of its own, as the views point into the baseline's storage.
    // Set even for an empty list, which then shows as an empty `gone`.
    report.gone.emplace(paths.begin(), paths.end());
  }
  void runFinding(const std::string& finding) override { report.findings.push_back(finding); }
};

}  // namespace

Result<std::unique_ptr<ReportWriter>> openJsonWriter(const std::string& path,
                                                     const ReportSettings& /*settings*/) {
  Result<ReportFile> out = openReportFile(path);
  if (out.error) return {nullptr, out.error};
  JsonReport report;
  report.out = std::move(out.value);
  return {std::make_unique<JsonWriter>(std::move(report)), {}};
}
