#pragma once

#include <optional>
#include <string>
#include <string_view>

// A name's exact bytes as the JSON report keeps them beside a name that is
// not UTF-8, which JSON cannot hold as it is: two lower-case hex digits a
// byte.
std::string hexOf(std::string_view bytes);
// The bytes back (capital digits too), or nothing when `hex` is not such a
// text.
std::optional<std::string> bytesOfHex(std::string_view hex);
