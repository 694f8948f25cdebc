#pragma once

// Windows keeps names, arguments and console text in UTF-16; everything above
// the platform layer works in UTF-8, and these two carry text across.

#include <string>
#include <string_view>

namespace platform {

std::wstring utf16(std::string_view text);
std::string utf8(std::wstring_view text);

}  // namespace platform
