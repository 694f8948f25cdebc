#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "report/verdict.h"

// The JSON report, written as the images come: the catalogue, the images,
// then the counts and the verdict.
struct JsonReport {
  ReportFile out;
  std::string catalogue = "null";  // the catalogue's member, once it is known
  bool headWritten = false;
  std::int64_t bodyEnd = 0;  // where the ending begins, once finished
  bool anyImage = false;
  std::string imageText;              // the room each image's text is written in, kept
  std::vector<std::string> findings;  // about the run as a whole
  // The baseline's images this run did not find, when there is a baseline.
  std::optional<std::vector<std::string>> gone;
};

// The catalogue's member lists the findings of -lint, when it was asked for.
void noteCatalogue(JsonReport& report, const CatalogueOrigin& origin, std::size_t products,
                   const std::optional<std::vector<Finding>>& findings);
// An image's object in the report, appended to `out`: a sweep renders it on
// the thread that checked the image.
void appendImageJson(std::string& out, const ImageResult& result);
// Writes the object made ahead, when there is one.
void addImage(JsonReport& report, const ImageResult& result);
// Writes the rest; `problem` is the fatal report's error when the verdict is
// kFatal, and `entry` the entry it is about, if any. Hands back the report's
// first failed write.
Error finishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry);
// Writes the report again, in place of the one finished before, with the same
// images and another ending.
Error refinishJson(JsonReport& report, const ImageCounts& counts, Verdict verdict,
                   const Error& problem, const std::string& entry);

// The report as the run writes it.
Result<std::unique_ptr<ReportWriter>> openJsonWriter(const std::string& path,
                                                     const ReportSettings& settings);
