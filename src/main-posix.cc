/*
 * Copies argv into strings and exits with what runTool returns.
 */
#include <string>
#include <vector>

#include "rom_size_validator.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  return runTool(arguments);
}
