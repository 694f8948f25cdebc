#pragma once

#include <span>
#include <string>

// The whole run, from the command line (the program's name first) to the
// exit status it hands back; every problem that ends it, running out of
// memory included, is reported by then.
int runTool(std::span<const std::string> arguments);
