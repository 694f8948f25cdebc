#include "rom_size_validator.h"

#include <optional>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/validate_rom.h"
#include "image/validate_rom_dir.h"
#include "options.h"
#include "platform/console.h"
#include "report/reports.h"
#include "version.h"

namespace {

// Every report asked for still ends complete, saying how the run ended.
[[noreturn]] void endWithProblem(Reports& reports, const Error& problem) {
  finishReports(reports, Verdict::kFatal, problem);
  fatal(problem.text);
}

Result<bool> sweep(const Options& options, const RomConfigs& romConfigs,
                   const CheckSettings& settings, Reports& reports) {
  reports.keepGoing = options.keepGoing;
  Result<bool> fits = ValidateRomDir(options.romDir, romConfigs, settings, options.jobs, reports);
  if (!fits.error && options.strict && !reports.imageFound) {
    reportRunFinding(reports, "no image (*.trx) found under " + options.romDir);
    fits.value = false;
  }
  return fits;
}

// With -lint alone the findings are the text report; beside images they come
// first, on the stream that does not carry the blocks.
Result<bool> runMode(const Options& options, const RomConfigs& romConfigs,
                     const std::string& findingText, Reports& reports) {
  const bool noImages = options.romFile.empty() && options.romDir.empty();
  if (noImages && !options.lint) return {false, {"invalid param..."}};
  if (!options.romFile.empty() && !options.romDir.empty()) {
    return {false, {"invalid param...you can not specific both file and dir!"}};
  }
  if (noImages && reports.text) {
    printOut(findingText);
  } else if (!findingText.empty()) {
    printErr(findingText);
  }
  if (noImages) return {findingText.empty(), {}};
  const CheckSettings settings{.verify = options.verify, .strict = options.strict};
  // The file -f names is the argument itself: its problems stay fatal.
  const Result<bool> fits = !options.romFile.empty()
                                ? validateRom(options.romFile, romConfigs, settings, reports)
                                : sweep(options, romConfigs, settings, reports);
  return {fits.value && findingText.empty(), fits.error};
}

}  // namespace

void runTool(std::span<const std::string> arguments) {
  const std::string program = arguments.empty() ? "" : arguments.front();
  ParsedCommandLine parsed = parseCommandLine(arguments.empty() ? arguments : arguments.subspan(1));
  if (parsed.helpRequested || !parsed.error.empty()) {
    printErr((parsed.error.empty() ? "" : parsed.error + "\n") + usageText(program));
    exitWith(2);
  }
  const Options& options = parsed.options;
  if (options.version) {
    printOut("rom-size-validator " + std::string(kToolVersion) + " (" + kToolPlatform + ")\n");
    exitWith(0);
  }
  Result<Reports> reports = openReports(options.jsonPath, options.junitPath, options.verbose);
  checkErr(reports.error);
  CatalogueOrigin origin = catalogueOrigin(options.productsPath);
  const Result<LoadedCatalogue> catalogue = loadRomConfigs(origin);
  if (catalogue.error) endWithProblem(reports.value, catalogue.error);
  const RomConfigs& romConfigs = catalogue.value.romConfigs;
  std::optional<std::vector<Finding>> findings;
  if (options.lint) findings = lintCatalogue(catalogue.value.parsed);
  noteCatalogue(reports.value, origin, romConfigs.size(), findings);
  const std::string findingText = findings ? findingLines(origin.path, *findings) : "";
  const Result<bool> fits = runMode(options, romConfigs, findingText, reports.value);
  if (fits.error) endWithProblem(reports.value, fits.error);
  checkErr(finishReports(reports.value, fits.value ? Verdict::kOk : Verdict::kError));
  if (reports.value.text) printOut(fits.value ? "OK\n" : "Error\n");
  exitWith(fits.value ? 0 : -1);
}
