#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "catalogue/rom_config.h"
#include "image/budgets.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/report_file.h"
#include "report/verdict.h"

// The catalogue a run read, as the reports name it.
struct CatalogueRead {
  const CatalogueOrigin& origin;
  std::size_t products = 0;
  const RomConfigs& romConfigs;  // its products, by id
  // There when the catalogue was linted.
  const std::optional<std::vector<Finding>>& findings;
};

// How the run ended, as the reports say it.
struct Ending {
  Verdict verdict = Verdict::kFatal;
  const ImageCounts& counts;
  Error problem;      // the fatal report's error
  std::string entry;  // the entry it is about, if any
};

// Where a report goes: a file is put in place only once every report is
// written; what goes to a stream is said as it comes.
enum class Destination { kFile, kStandardOutput, kStandardError };

// One report, handed what the run produces in its order: the catalogue read,
// each result in sweep order (or the one whose problem ends the run), the
// images gone since the baseline, the run's own findings, then the ending.
// A report remembers the first write that failed; nothing after it counts,
// and such a report is never put in place.
class ReportWriter {
 public:
  ReportWriter() = default;
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  ReportWriter(ReportWriter&&) = delete;
  ReportWriter& operator=(ReportWriter&&) = delete;
  virtual ~ReportWriter() = default;

  virtual Destination destination() const = 0;
  virtual void catalogueRead(const CatalogueRead& /*catalogue*/) {}
  // Called for every image in sweep order, on the sweep's thread: no
  // allocation it can do without.
  virtual void add(const ImageResult& /*result*/) {}
  // The result whose problem ends the run, as far as it was reached.
  virtual void stoppedAt(const ImageResult& /*result*/) {}
  // `failing`: they turn the verdict to "Error".
  virtual void gone(const std::vector<std::string_view>& /*paths*/, bool /*failing*/) {}
  // Something wrong with the run as a whole, which turns the verdict to "Error".
  virtual void runFinding(const std::string& /*finding*/) {}
  virtual const Error& failure() const = 0;
  // It shows how long each image took to check.
  virtual bool showsTimes() const { return false; }
  // It names images by their paths below the swept directory.
  virtual bool namesBelowTop() const { return true; }
  // Puts a file in place, or removes it when it failed; hands back why it
  // could not be put there.
  virtual Error commit() { return failure(); }

  // Writes the ending, or, once the report has one, the report again with
  // this one. Memory that runs out loses this report alone. Hands back the
  // report's failure, if any.
  Error end(const Ending& ending);
  bool finished() const { return ended; }

 private:
  virtual Error writeEnding(const Ending& ending, bool again) = 0;
  virtual void remember(const Error& error) = 0;

  bool ended = false;
};

// A report written to a file, or with "-" to standard output in place of the
// text.
class FileReportWriter : public ReportWriter {
 public:
  Destination destination() const override;
  const Error& failure() const override;
  Error commit() override;

 protected:
  virtual ReportFile& file() = 0;
  virtual const ReportFile& file() const = 0;

 private:
  void remember(const Error& error) override;
};

using ReportWriters = std::vector<std::unique_ptr<ReportWriter>>;

// What a report may be asked for beside its path.
struct ReportSettings {
  std::int64_t markdownLimit = 0;  // in characters; 0: none
  // What the HTML page says of the run besides its results.
  std::vector<std::string> arguments;  // after the program's name
  std::string baselinePath;
  std::optional<Amount> minFree;
};
