#pragma once

#include <span>
#include <string>
#include <string_view>

// The three option values; an empty value counts as absent.
struct Options {
  std::string romFile;       // -f
  std::string romDir;        // -d
  std::string productsPath;  // -c
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // a parse error's message; empty when parsing succeeded
  bool helpRequested = false;
};

// `arguments` follow the program's own name.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments);
std::string usageText(std::string_view program);
