#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/rom_config.h"
#include "platform/error.h"
#include "platform/path.h"

// "products.json" in the directory of the program.
std::string defaultCataloguePath(std::string_view programPath, PathRules rules);
// The catalogue beside the tool's source in a developer's workspace: under
// `gopath`, else under `home`'s "go" folder.
std::string workspaceCataloguePath(std::string_view gopath, std::string_view home, PathRules rules);
// Derives each product's MaxRomSize and files it under its id, a later record
// replacing an earlier one.
Result<RomConfigs> indexRomConfigs(std::vector<OstrelRomConfig> records, std::string_view fileName);

// Finds, reads and indexes the catalogue. An empty `productsPath` is set to
// the one beside the program, and that one falls back to the workspace's.
Result<RomConfigs> loadRomConfigs(std::string& productsPath);
