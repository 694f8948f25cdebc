#pragma once

#include <span>
#include <string>

// The whole run, from the command line (the program's name first) to the
// exit; it never returns.
[[noreturn]] void runTool(std::span<const std::string> arguments);
