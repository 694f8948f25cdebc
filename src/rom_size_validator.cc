#include "rom_size_validator.h"

#include <algorithm>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/image_list.h"
#include "image/validate_rom.h"
#include "image/validate_rom_dir.h"
#include "options.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "report/json_baseline.h"
#include "report/reports.h"
#include "report/version.h"
#include "stages.h"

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

// Every report asked for still ends complete, saying how the run ended, the
// first of `problems`.
int endWithProblems(Reports& reports, std::vector<Error> problems) {
  std::vector<Error> unfinished = finishReportsFatally(reports, problems.front());
  problems.insert(problems.end(), unfinished.begin(), unfinished.end());
  return endFatally(std::move(problems));
}

int endWithProblem(Reports& reports, const Error& problem) {
  return endWithProblems(reports, {problem});
}

// A status stands only once standard output has been delivered: a lost "OK"
// must not pass for one.
int endDelivered(int status) {
  if (Error lost = flushOut()) return endFatally({lost});
  return status;
}

// No report says "OK" while anything can still make the run fatal: the text
// so far is delivered before the reports are finished, and a verdict line
// that is lost, or a report that cannot be put in place, has every report
// that can still be written say "fatal" instead.
int endWithVerdict(Reports& reports, bool fits) {
  if (Error lost = flushOut()) return endWithProblem(reports, lost);
  std::vector<Error> unfinished = finishReports(reports, fits ? Verdict::kOk : Verdict::kError);
  if (!unfinished.empty()) return endWithProblems(reports, std::move(unfinished));
  if (Error lost = flushOut()) return endWithProblem(reports, lost);
  return fits ? 0 : -1;
}

// What the run checked, as a finding about all of it names it.
std::string checkedImages(const Options& options) {
  if (!options.romDir.empty()) return options.romDir;
  if (options.filesFrom.empty()) return options.romFile;
  const std::string list = imageListName(options.filesFrom);
  return options.romFile.empty() ? list : options.romFile + " and " + list;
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
  return {false, reportRunFinding(reports, "baseline " + options.baselinePath +
                                               " shares no image with " + checkedImages(options) +
                                               ", so nothing was compared with it")};
}

// A problem with an image of the sweep or of the list is that image's
// result under -keep-going; the -f image's ends the run in any case.
OnProblem onProblem(const Options& options) {
  return options.keepGoing ? OnProblem::kSetAside : OnProblem::kEnd;
}

Result<bool> sweep(const Options& options, const RomConfigs& romConfigs,
                   const CheckSettings& settings, Stages& stages, Reports& reports) {
  const Result<SweepSummary> summary =
      ValidateRomDir(options.romDir, romConfigs, settings, options.jobs, readyingAhead(stages),
                     passingOn(stages, reports, onProblem(options)));
  if (summary.error) return {false, summary.error};
  if (options.strict && !summary.value.imageFound) {
    return {false, reportRunFinding(reports, "no image (" + imagePatternList(settings.names) +
                                                 ") found under " + options.romDir)};
  }
  return {summary.value.allFit, {}};
}

// The images a list names, in its order. A path that cannot be checked is
// as fatal as the -f image, unless the run goes on past such problems.
Result<bool> checkListed(const Options& options, const std::vector<std::string>& paths,
                         const RomConfigs& romConfigs, const CheckSettings& settings,
                         const ResultSink& inTurn, Reports& reports) {
  bool allFit = true;
  for (const std::string& path : paths) {
    Result<bool> fits = validateListedRom(path, romConfigs, settings, inTurn);
    if (fits.error) return fits;
    allFit = allFit && fits.value;
  }
  if (options.strict && paths.empty()) {
    return {false,
            reportRunFinding(reports, "no image listed in " + imageListName(options.filesFrom))};
  }
  return {allFit, {}};
}

// The image -f names, then those of the list; the list is read whole first,
// so that one that cannot be read ends the run before any image is reported.
// The file -f names is the argument itself: its problems stay fatal.
Result<bool> checkNamed(const Options& options, const RomConfigs& romConfigs,
                        const CheckSettings& settings, Stages& stages, Reports& reports) {
  const ResultSink named = passingOn(stages, reports, OnProblem::kEnd);
  const ResultSink inTurn = passingOn(stages, reports, onProblem(options));
  Result<std::vector<std::string>> listed;
  if (!options.filesFrom.empty()) listed = readImageList(options.filesFrom);
  if (listed.error) return {false, listed.error};
  Result<bool> fits{true, {}};
  if (!options.romFile.empty()) fits = validateRom(options.romFile, romConfigs, settings, named);
  if (fits.error || options.filesFrom.empty()) return fits;
  const Result<bool> listedFit =
      checkListed(options, listed.value, romConfigs, settings, inTurn, reports);
  return {fits.value && listedFit.value, listedFit.error};
}

// With -lint alone the findings are the text report; beside images they come
// first, on the stream that does not carry the blocks.
Result<bool> runMode(const Configuration& configuration, const Result<LoadedCatalogue>& catalogue,
                     const std::string& findingText, Stages& stages, Reports& reports) {
  const Options& options = configuration.options;
  const Result<Mode>& mode = configuration.mode;
  if (mode.error) return {false, mode.error};
  const bool lintOnly = mode.value == Mode::kLintOnly;
  if (lintOnly && reports.text) {
    if (Error lost = printOut(findingText)) return {false, lost};
  } else if (!findingText.empty()) {
    printErr(findingText);
  }
  if (lintOnly) return {findingText.empty(), {}};
  // Whatever -lint found in it, the images need a catalogue that loads.
  if (catalogue.error) return {false, catalogue.error};
  const RomConfigs& romConfigs = catalogue.value.romConfigs;
  const CheckSettings settings{.verify = options.verify,
                               .strict = options.strict,
                               .timed = reports.times,
                               .belowTop = reports.belowTop || stages.baseline.has_value(),
                               .names = {.images = options.match, .excluded = options.exclude}};
  Result<bool> fits = mode.value == Mode::kSweep
                          ? sweep(options, romConfigs, settings, stages, reports)
                          : checkNamed(options, romConfigs, settings, stages, reports);
  if (fits.error) return fits;
  const Result<bool> complete = reportGoneImages(options, stages, reports);
  return {fits.value && complete.value && findingText.empty(), complete.error};
}

Result<bool> check(const Configuration& configuration, Result<FoundCatalogue>& found,
                   Reports& reports) {
  const Options& options = configuration.options;
  Stages stages{.budgets = {.minFree = options.minFree, .maxGrowth = options.maxGrowth},
                .textBlocks = reports.text,
                .jsonObjects = reports.json};
  if (!options.baselinePath.empty()) {
    Result<Baseline> baseline = readBaseline(options.baselinePath);
    if (baseline.error) return {false, baseline.error};
    stages.baseline = std::move(baseline.value);
  }
  if (found.error) return {false, found.error};
  const CatalogueOrigin& origin = found.value.origin;
  // Reading nothing ends in the parser's words, which do not say where it looked.
  if (const std::string tried = cataloguesTried(origin); options.verbose && !tried.empty()) {
    printErr(tried + "\n");
  }
  const Result<LoadedCatalogue> catalogue = loadRomConfigs(found.value);
  // A size that does not load is one of -lint's findings, among the others.
  if (catalogue.error && !(options.lint && catalogue.value.wasParsed)) {
    return {false, catalogue.error};
  }
  std::optional<std::vector<Finding>> findings;
  if (options.lint) findings = lintCatalogue(catalogue.value.parsed);
  noteCatalogue(reports, origin, catalogue.value.romConfigs, findings);
  const std::string findingText = findings ? findingLines(origin.path, *findings) : "";
  return runMode(configuration, catalogue, findingText, stages, reports);
}

// Memory that runs out while checking, or while ending, ends the run like
// any other problem; what was held is free again once it has unwound.
int checkAndReport(const Configuration& configuration, Result<FoundCatalogue>& catalogue,
                   Reports& reports) {
  Result<bool> fits;
  try {
    fits = check(configuration, catalogue, reports);
  } catch (const std::bad_alloc&) {
    fits = {false, {std::string(kOutOfMemory)}};
  }
  try {
    if (fits.error) return endWithProblem(reports, fits.error);
    return endWithVerdict(reports, fits.value);
  } catch (const std::bad_alloc&) {
    return endWithProblem(reports, {std::string(kOutOfMemory)});
  }
}

int optionError(const std::string& program, const std::string& error) {
  printErr((error.empty() ? "" : error + "\n") + usageText(program));
  return kOptionErrorStatus;
}

int run(std::span<const std::string> arguments) {
  const std::string program = arguments.empty() ? "" : arguments.front();
  const ConfiguredCommandLine configured =
      configure(arguments.empty() ? arguments : arguments.subspan(1));
  if (configured.helpRequested || !configured.error.empty()) {
    return optionError(program, configured.error);
  }
  const Options& options = configured.configuration.options;
  if (options.version) {
    const std::string version =
        "rom-size-validator " + std::string(kToolVersion) + " (" + kToolPlatform + ")\n";
    if (Error lost = printOut(version)) return endFatally({lost});
    return endDelivered(0);
  }
  // The catalogue in use is known once it has been looked for, before any
  // report file is made; a failure to open it is the run's to report.
  Result<FoundCatalogue> catalogue = findCatalogue(options.productsPath);
  if (const std::string clash = inputClash(options, catalogue.value.origin); !clash.empty()) {
    return optionError(program, clash);
  }
  const ReportSettings settings{
      .markdownLimit = options.markdownLimit,
      .arguments = {arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()},
      .baselinePath = options.baselinePath,
      .minFree = options.minFree};
  Result<Reports> reports = openReports(options.reportPaths, settings, options.verbose);
  if (reports.error) return endFatally({reports.error});
  return checkAndReport(configured.configuration, catalogue, reports.value);
}

}  // namespace

int runTool(std::span<const std::string> arguments) {
  if (Error error = platform::prepareProcess()) return endFatally({error});
  try {
    return run(arguments);
  } catch (const std::bad_alloc&) {
    // Whatever was held has been given back on the way here; nowhere is
    // left to report a loss of standard error itself.
    std::ignore = platform::writeStream(platform::Stream::kErr, fatalLine(kOutOfMemory));
    return kFatalStatus;
  }
}
