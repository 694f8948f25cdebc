#include "report/json_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/utf8.h"
#include "report/name_hex.h"
#include "report/text_report.h"
#include "report/version.h"

namespace {

using Json = nlohmann::ordered_json;

// Names need not be UTF-8; the report always is.
std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A name as it reads, and beside it, when it is not UTF-8 and so reads with
// U+FFFD, its exact bytes under `key` and "Hex": a later run matches those.
void addName(Json& object, const std::string& key, const std::string& name) {
  object[key] = name;
  if (!isUtf8(name)) object[key + "Hex"] = hexOf(name);
}

// An object's members without its braces, to frame a document that is
// written in pieces.
std::string members(const Json& object) {
  const std::string text = dumped(object);
  return text.substr(1, text.size() - 2);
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
  return "not-checked";
}

Json imageJson(const ImageResult& result) {
  Json image = Json::object();
  addName(image, "path", result.path);
  addName(image, "relativePath", result.relativePath);
  addName(image, "rom", result.name);
  addName(image, "productId", result.productId);
  image.update(Json{{"size", result.size},
                    {"maxRomSize", nullptr},
                    {"freeSize", nullptr},
                    {"outcome", outcomeName(result.outcome)},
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

Error writeHead(JsonReport& report) {
  report.headWritten = true;
  const Json head = {{"tool", "rom-size-validator"}, {"version", kToolVersion}};
  std::string text = "{";
  text += members(head);
  text += R"(,"catalogue":)";
  text += report.catalogue;
  text += R"(,"images":[)";
  return writeReport(report.out, text);
}

}  // namespace

void noteCatalogue(JsonReport& report, const CatalogueOrigin& origin, std::size_t products,
                   const std::optional<std::vector<Finding>>& findings) {
  Json catalogue = Json::object();
  addName(catalogue, "path", origin.path);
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
  report.catalogue = dumped(catalogue);
}

Error addImage(JsonReport& report, const ImageResult& result) {
  if (!report.headWritten) {
    if (Error error = writeHead(report)) return error;
  }
  const std::string separator = report.anyImage ? "," : "";
  report.anyImage = true;
  return writeReport(report.out, separator + dumped(imageJson(result)));
}

Error finishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry) {
  if (!report.headWritten) {
    if (Error error = writeHead(report)) return error;
  }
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
                   {"verdict", verdictName(verdict)},
                   {"error", problem ? Json(problem.text) : Json(nullptr)},
                   {"errorPath", nullptr}});
  if (!entry.empty()) addName(tail, "errorPath", entry);
  writeReport(report.out, "]," + members(tail) + "}\n");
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
