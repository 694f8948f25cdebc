#include "rom_size_validator.h"

#include "catalogue/load_rom_configs.h"
#include "image/validate_rom.h"
#include "image/validate_rom_dir.h"
#include "options.h"
#include "platform/console.h"
#include "report/reports.h"

void runTool(std::span<const std::string> arguments) {
  const std::string program = arguments.empty() ? "" : arguments.front();
  ParsedCommandLine parsed = parseCommandLine(arguments.empty() ? arguments : arguments.subspan(1));
  if (parsed.helpRequested || !parsed.error.empty()) {
    printErr((parsed.error.empty() ? "" : parsed.error + "\n") + usageText(program));
    exitWith(2);
  }
  Options& options = parsed.options;
  const Result<RomConfigs> romConfigs = loadRomConfigs(options.productsPath);
  checkErr(romConfigs.error);
  if (options.romFile.empty() && options.romDir.empty()) fatal("invalid param...");
  if (!options.romFile.empty() && !options.romDir.empty()) {
    fatal("invalid param...you can not specific both file and dir!");
  }
  Reports reports;
  const Result<bool> fits = !options.romFile.empty()
                                ? validateRom(options.romFile, romConfigs.value, reports)
                                : ValidateRomDir(options.romDir, romConfigs.value, reports);
  checkErr(fits.error);
  printOut(fits.value ? "OK\n" : "Error\n");
  exitWith(fits.value ? 0 : -1);
}
