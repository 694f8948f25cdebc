#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_json.h"
#include "catalogue/rom_config.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/platform.h"

// "products.json" in the directory of the program.
std::string defaultCataloguePath(std::string_view programPath, PathRules rules);
// The catalogue beside the tool's source in a developer's workspace: under
// `gopath`, else under `home`'s "go" folder.
std::string workspaceCataloguePath(std::string_view gopath, std::string_view home, PathRules rules);
// The flash size less every partition that is not part of the image.
Result<std::int64_t> maxRomSize(const OstrelRomConfig& record, std::string_view fileName);
// Derives each product's MaxRomSize and files it under its id, a later record
// replacing an earlier one.
Result<RomConfigs> indexRomConfigs(std::vector<OstrelRomConfig> records, std::string_view fileName);

enum class CatalogueSource { kOption, kBesideProgram, kWorkspace };

// Where the catalogue in use is and how it was found.
struct CatalogueOrigin {
  std::string path;
  CatalogueSource foundBy = CatalogueSource::kOption;
  std::string fallbackReason;  // why the one beside the program was not used
  std::string missingReason;   // why the workspace's could not be used either
};

// Where the catalogue was looked for and why none could be read, as -v says
// it on a line of its own; empty when one was opened.
std::string cataloguesTried(const CatalogueOrigin& origin);

// The catalogue in use, opened but not read yet; no file when neither the
// default nor the workspace catalogue could be opened, which reads as empty.
struct FoundCatalogue {
  CatalogueOrigin origin;
  std::optional<platform::File> file;
};

// Opens the catalogue that -c names; none means the one beside the program,
// which falls back to the workspace's.
// The origin names the catalogue in use even when opening it failed, so that
// nothing is written over it.
Result<FoundCatalogue> findCatalogue(std::string productsPath);

// The catalogue as the file has it, and its products by id.
struct LoadedCatalogue {
  ParsedCatalogue parsed;
  RomConfigs romConfigs;
  bool wasParsed = false;  // whether or not its sizes load
};

// Reads and indexes the catalogue found. Content that parses but holds a size
// that does not load comes back parsed beside the error, for -lint to point at
// every such size.
Result<LoadedCatalogue> loadRomConfigs(FoundCatalogue& found);
