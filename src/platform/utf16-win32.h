#pragma once

// Windows keeps names, arguments and console text in UTF-16; everything above
// the platform layer works in UTF-8, and these two carry text across.
//
// A Windows name may hold a surrogate without its pair, which no UTF-8 can
// say; such a unit becomes the three bytes that UTF-8 would give its code
// point (as WTF-8 does), so that every UTF-16 text comes back unchanged and
// two names never become one. Bytes that are no such sequence become U+FFFD.

#include <string>
#include <string_view>

namespace platform {

std::wstring utf16(std::string_view text);
std::string utf8(std::wstring_view text);

}  // namespace platform
