#include "report/json_report.h"

#include <algorithm>

#include "platform/utf8.h"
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

Json imageJson(const ImageResult& result) {
  Json image = Json::object();
  addName(image, kJsonPath, result.path);
  addName(image, kJsonRelativePath, result.relativePath);
  addName(image, kJsonRom, result.name);
  addName(image, kJsonProductId, result.productId);
  image.update(Json{{kJsonSize, result.size},
                    {"maxRomSize", nullptr},
                    {"freeSize", nullptr},
                    {kJsonOutcome, outcomeName(result.outcome)},
                    {"findings", failureTexts(result)},
                    {"reason", nullptr}});
  if (result.outcome == ImageOutcome::kNotChecked) image["reason"] = result.reason;
  if (result.maxRomSize) {
    image["maxRomSize"] = *result.maxRomSize;
    image["freeSize"] = *result.maxRomSize - result.size;
  }
  if (result.compared) {
    const std::optional<std::int64_t> change = changeSinceBaseline(result);
    image["baselineSize"] = result.baselineSize ? Json(*result.baselineSize) : Json(nullptr);
    image["change"] = change ? Json(*change) : Json(nullptr);
  }
  return image;
}

// Beside the names, when any of them is not UTF-8, the exact bytes of each in
// the same order (null for one that is).
void addGone(Json& tail, const std::vector<std::string>& gone) {
  tail["gone"] = gone;
  if (std::ranges::all_of(gone, isUtf8)) return;
  Json& hex = tail["goneHex"] = Json::array();
  for (const std::string& path : gone)
    hex.push_back(isUtf8(path) ? Json(nullptr) : Json(hexOf(path)));
}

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
  const std::string separator = report.anyImage ? "," : "";
  report.anyImage = true;
  writeReport(report.out, separator + jsonText(imageJson(result)));
}

Error finishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry) {
  if (!report.headWritten) writeHead(report);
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
  if (!entry.empty()) addName(tail, kJsonErrorPath, entry);
  writeReport(report.out, "]," + jsonMembers(tail) + "}\n");
  return endReportFile(report.out);
}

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
