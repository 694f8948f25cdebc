#include "rom_size_validator.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/budgets.h"
#include "image/validate_rom.h"
#include "image/validate_rom_dir.h"
#include "options.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "report/baseline.h"
#include "report/reports.h"
#include "report/text_report.h"
#include "report/version.h"

namespace {

constexpr int kFatalStatus = 1;
constexpr int kOptionErrorStatus = 2;
constexpr std::string_view kOutOfMemory = "out of memory";

// The one fatal report: a line for each problem, in order, each said once,
// and last the loss of standard output, which flushing it first may reveal.
int endFatally(std::vector<Error> problems) {
  problems.push_back(flushOut());
  std::vector<std::string> said;
  for (const Error& problem : problems) {
    if (!problem || std::ranges::find(said, problem.text) != said.end()) continue;
    printErr(fatalLine(problem.text));
    said.push_back(problem.text);
  }
  return kFatalStatus;
}

// Every report asked for still ends complete, saying how the run ended.
int endWithProblem(Reports& reports, const Error& problem) {
  std::vector<Error> problems = finishReports(reports, Verdict::kFatal, problem);
  problems.insert(problems.begin(), problem);
  return endFatally(std::move(problems));
}

// A status stands only once standard output has been delivered: a lost "OK"
// must not pass for one.
int endDelivered(int status) {
  if (Error lost = flushOut()) return endFatally({lost});
  return status;
}

int endWithVerdict(Reports& reports, bool fits) {
  std::vector<Error> unfinished = finishReports(reports, fits ? Verdict::kOk : Verdict::kError);
  if (!unfinished.empty()) return endFatally(std::move(unfinished));
  if (reports.text) printOut(fits ? "OK\n" : "Error\n");
  return endDelivered(fits ? 0 : -1);
}

// What stands between the checks and the reports.
struct Stages {
  std::optional<Baseline> baseline;
  Budgets budgets;
};

// Whether a result's budgets and text block depend on it alone, so that the
// thread that checked it may make them: not against a baseline, which is
// matched in sweep order, nor for a problem, which -keep-going may yet set
// aside.
bool readiedAhead(const Stages& stages, const ImageResult& result) {
  return !stages.baseline && !result.problem;
}

ResultHook resultAhead(const Stages& stages, const Reports& reports) {
  return [&stages, &reports](ImageResult& result) {
    if (!readiedAhead(stages, result)) return;
    applyBudgets(stages.budgets, result);
    if (reports.text) result.textAhead = textBlock(result);
  };
}

// Each result on its way from the checks to the reports meets the baseline,
// then the budgets, which may measure growth since it, unless they were met
// ahead. With `keepGoing`, a problem with one entry is that entry's result,
// and the run goes on.
ResultSink resultSink(Stages& stages, Reports& reports, bool keepGoing) {
  return [&stages, &reports, keepGoing](ImageResult& result) {
    const bool readied = readiedAhead(stages, result);
    if (keepGoing) result.problem = {};
    if (!readied) {
      if (stages.baseline) compareWithBaseline(*stages.baseline, result);
      applyBudgets(stages.budgets, result);
    }
    return reportResult(reports, result);
  };
}

// For the one image -f names, readied on the same thread.
ResultSink readiedSink(Stages& stages, Reports& reports) {
  return [ahead = resultAhead(stages, reports),
          sink = resultSink(stages, reports, false)](ImageResult& result) {
    ahead(result);
    return sink(result);
  };
}

// The images of the baseline that the run did not find fail it only when
// -strict asks for a complete sweep. A baseline that shares no image with
// the run fails it in any case: nothing was compared, and a budget on growth
// would pass every image as new.
Result<bool> reportGoneImages(const Options& options, const Stages& stages, Reports& reports) {
  if (!stages.baseline) return {true, {}};
  const std::vector<std::string_view> gone = goneImages(*stages.baseline);
  const bool failing = options.strict && !gone.empty();
  if (const Error lost = reportGone(reports, gone, failing)) return {false, lost};
  if (!sharesNoImage(*stages.baseline)) return {!failing, {}};
  const std::string& checked = options.romFile.empty() ? options.romDir : options.romFile;
  return {false,
          reportRunFinding(reports, "baseline " + options.baselinePath + " shares no image with " +
                                        checked + ", so nothing was compared with it")};
}

Result<bool> sweep(const Options& options, const RomConfigs& romConfigs,
                   const CheckSettings& settings, Stages& stages, Reports& reports) {
  const Result<SweepSummary> summary =
      ValidateRomDir(options.romDir, romConfigs, settings, options.jobs,
                     resultAhead(stages, reports), resultSink(stages, reports, options.keepGoing));
  if (summary.error) return {false, summary.error};
  if (options.strict && !summary.value.imageFound) {
    return {false, reportRunFinding(reports, "no image (*.trx) found under " + options.romDir)};
  }
  return {summary.value.allFit, {}};
}

// With -lint alone the findings are the text report; beside images they come
// first, on the stream that does not carry the blocks.
Result<bool> runMode(const Options& options, const RomConfigs& romConfigs,
                     const std::string& findingText, Stages& stages, Reports& reports) {
  const bool noImages = options.romFile.empty() && options.romDir.empty();
  if (noImages && !options.lint) return {false, {"invalid param..."}};
  if (!options.romFile.empty() && !options.romDir.empty()) {
    return {false, {"invalid param...you can not specific both file and dir!"}};
  }
  if (noImages && reports.text) {
    if (Error lost = printOut(findingText)) return {false, lost};
  } else if (!findingText.empty()) {
    printErr(findingText);
  }
  if (noImages) return {findingText.empty(), {}};
  const CheckSettings settings{.verify = options.verify, .strict = options.strict};
  // The file -f names is the argument itself: its problems stay fatal.
  Result<bool> fits =
      !options.romFile.empty()
          ? validateRom(options.romFile, romConfigs, settings, readiedSink(stages, reports))
          : sweep(options, romConfigs, settings, stages, reports);
  if (fits.error) return fits;
  const Result<bool> complete = reportGoneImages(options, stages, reports);
  return {fits.value && complete.value && findingText.empty(), complete.error};
}

Result<bool> check(const Options& options, Reports& reports) {
  Stages stages{.budgets = {.minFree = options.minFree, .maxGrowth = options.maxGrowth}};
  if (!options.baselinePath.empty()) {
    Result<Baseline> baseline = readBaseline(options.baselinePath);
    if (baseline.error) return {false, baseline.error};
    stages.baseline = std::move(baseline.value);
  }
  CatalogueOrigin origin = catalogueOrigin(options.productsPath);
  const Result<LoadedCatalogue> catalogue = loadRomConfigs(origin);
  if (catalogue.error) return {false, catalogue.error};
  const RomConfigs& romConfigs = catalogue.value.romConfigs;
  std::optional<std::vector<Finding>> findings;
  if (options.lint) findings = lintCatalogue(catalogue.value.parsed);
  noteCatalogue(reports, origin, romConfigs.size(), findings);
  const std::string findingText = findings ? findingLines(origin.path, *findings) : "";
  return runMode(options, romConfigs, findingText, stages, reports);
}

// Memory that runs out while checking ends the run like any other problem;
// what was held is free again once the check has unwound.
int checkAndReport(const Options& options, Reports& reports) {
  Result<bool> fits;
  try {
    fits = check(options, reports);
  } catch (const std::bad_alloc&) {
    fits = {false, {std::string(kOutOfMemory)}};
  }
  if (fits.error) return endWithProblem(reports, fits.error);
  return endWithVerdict(reports, fits.value);
}

int optionError(const std::string& program, const std::string& error) {
  printErr((error.empty() ? "" : error + "\n") + usageText(program));
  return kOptionErrorStatus;
}

// Two reports in one file would leave neither readable.
std::string reportClash(std::string_view flagA, const std::string& pathA, std::string_view flagB,
                        const std::string& pathB) {
  if (pathA.empty() || pathB.empty()) return "";
  const std::string both = std::string(flagA) + " and " + std::string(flagB);
  if (pathA == "-" && pathB == "-") return both + " cannot both go to standard output";
  if (pathA == "-" || pathB == "-" || !nameOneFile(pathA, pathB)) return "";
  return both + " name the same file: " + pathB;
}

std::string reportClash(const Options& options) {
  const std::pair<std::string_view, const std::string*> reports[] = {
      {"-json", &options.jsonPath},
      {"-junit", &options.junitPath},
      {"-markdown", &options.markdownPath}};
  for (const auto* a = std::begin(reports); a != std::end(reports); ++a) {
    for (const auto* b = a + 1; b != std::end(reports); ++b) {
      std::string clash = reportClash(a->first, *a->second, b->first, *b->second);
      if (!clash.empty()) return clash;
    }
  }
  return "";
}

int run(std::span<const std::string> arguments) {
  const std::string program = arguments.empty() ? "" : arguments.front();
  ParsedCommandLine parsed = parseCommandLine(arguments.empty() ? arguments : arguments.subspan(1));
  if (parsed.helpRequested || !parsed.error.empty()) return optionError(program, parsed.error);
  const Options& options = parsed.options;
  if (const std::string clash = reportClash(options); !clash.empty()) {
    return optionError(program, clash);
  }
  if (options.version) {
    printOut("rom-size-validator " + std::string(kToolVersion) + " (" + kToolPlatform + ")\n");
    return endDelivered(0);
  }
  Result<Reports> reports =
      openReports(options.jsonPath, options.junitPath, options.markdownPath, options.verbose);
  if (reports.error) return endFatally({reports.error});
  return checkAndReport(options, reports.value);
}

}  // namespace

int runTool(std::span<const std::string> arguments) {
  try {
    return run(arguments);
  } catch (const std::bad_alloc&) {
    // Whatever was held has been given back on the way here.
    platform::writeStream(platform::Stream::kErr, fatalLine(kOutOfMemory));
    return kFatalStatus;
  }
}
