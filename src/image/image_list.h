#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

// The paths of a list a build wrote, one a line, in its order: a line may
// end in CR LF, an empty line is none, and a byte-order mark at the start,
// as some Windows editors write, is no part of the first path.
std::vector<std::string> listedPaths(std::string_view text);

// Reads the list at `path`, or standard input for "-".
Result<std::vector<std::string>> readImageList(const std::string& path);

// What the reports call the list: its path, or "standard input".
std::string imageListName(const std::string& path);
