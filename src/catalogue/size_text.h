#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of a partition size text: an optional sign, then hexadecimal
// digits, within the signed 32-bit range. An empty text is a size of 0; any
// other text that breaks the rule has no value.
std::optional<std::int64_t> hex2int(std::string_view text);
