#pragma once

#include <string_view>
#include <vector>

#include "catalogue/rom_config.h"
#include "platform/error.h"

// The records of catalogue content, in file order. `fileName` starts every
// error text but the one for empty or truncated content.
Result<std::vector<OstrelRomConfig>> parseCatalogue(std::string_view content,
                                                    std::string_view fileName);
