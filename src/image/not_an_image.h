#pragma once

#include <string>
#include <string_view>

// What a file's first bytes show it to be, when they are no image header:
// "not an image: gzip data (1f 8b)", or else the bytes themselves.
std::string notAnImageReason(std::string_view firstBytes);
