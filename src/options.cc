#include "options.h"

namespace {

std::string* optionValue(Options& options, std::string_view name) {
  if (name == "f") return &options.romFile;
  if (name == "d") return &options.romDir;
  if (name == "c") return &options.productsPath;
  return nullptr;
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  auto next = arguments.begin();
  while (next != arguments.end()) {
    const std::string& argument = *next;
    if (argument.size() < 2 || argument[0] != '-') break;
    const std::size_t dashes = argument[1] == '-' ? 2 : 1;
    ++next;
    if (argument == "--") break;
    std::string_view name = std::string_view(argument).substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      parsed.error = "bad flag syntax: " + argument;
      return parsed;
    }
    std::string_view inlineValue;
    const std::size_t equals = name.find('=');
    const bool hasInlineValue = equals != std::string_view::npos;
    if (hasInlineValue) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    std::string* value = optionValue(parsed.options, name);
    if (!value) {
      if (name == "h" || name == "help") {
        parsed.helpRequested = true;
      } else {
        parsed.error = "flag provided but not defined: -" + std::string(name);
      }
      return parsed;
    }
    if (hasInlineValue) {
      *value = inlineValue;
    } else if (next != arguments.end()) {
      *value = *next++;
    } else {
      parsed.error = "flag needs an argument: -" + std::string(name);
      return parsed;
    }
  }
  return parsed;
}

std::string usageText(std::string_view program) {
  std::string text = "Usage of " + std::string(program) + ":\n";
  text += "  -c string\n    \tpath to products.json\n";
  text += "  -d string\n    \trom dir\n";
  text += "  -f string\n    \trom file\n";
  return text;
}
