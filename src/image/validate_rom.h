#pragma once

#include <string>
#include <string_view>

#include "catalogue/rom_config.h"
#include "platform/error.h"
#include "platform/platform.h"

// Checks one image against its product and prints its report block; yes when
// the image fits. An error ends the run; the block may then stand unfinished.
Result<bool> validateRom(const std::string& path, const RomConfigs& romConfigs);
// The same for an image already opened (or not), named `name` in the report.
Result<bool> validateOpenedRom(Result<platform::File> opened, std::string_view name,
                               const RomConfigs& romConfigs);
