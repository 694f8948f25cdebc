// Command lines of any shape: the input's zero bytes separate its words, the
// first word being the program's name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "options.h"

namespace {

std::vector<std::string> words(std::string_view input) {
  std::vector<std::string> result;
  for (;;) {
    const std::size_t end = input.find('\0');
    result.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) return result;
    input.remove_prefix(end + 1);
  }
}

bool isParseError(std::string_view error) {
  return error.starts_with("flag provided but not defined: -") ||
         error.starts_with("flag needs an argument: -") || error.starts_with("bad flag syntax: -");
}

// A value is an argument, or what follows an "=" in one.
bool cameFromAnArgument(const std::string& value, std::span<const std::string> arguments) {
  return value.empty() ||
         std::any_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return argument.ends_with(value); });
}

void checkParse(const ParsedCommandLine& parsed, std::span<const std::string> arguments) {
  invariant(parsed.error.empty() || isParseError(parsed.error), "a parse error is one of three");
  invariant(parsed.error.empty() || !parsed.helpRequested, "help is no error");
  const Options& options = parsed.options;
  for (const std::string* value : {&options.romFile, &options.romDir, &options.productsPath}) {
    invariant(cameFromAnArgument(*value, arguments), "option values come from the arguments");
  }
  const bool noOptions = arguments.empty() || arguments.front().size() < 2 ||
                         arguments.front()[0] != '-' || arguments.front() == "--";
  invariant(
      !noOptions || (parsed.error.empty() && !parsed.helpRequested && options.romFile.empty() &&
                     options.romDir.empty() && options.productsPath.empty()),
      "parsing stops before a word that is no option");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> commandLine =
      words(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::span<const std::string> arguments = std::span(commandLine).subspan(1);
  checkParse(parseCommandLine(arguments), arguments);
  const std::string usage = usageText(commandLine.front());
  invariant(usage.starts_with("Usage of " + commandLine.front() + ":\n") &&
                usage.ends_with("\n    \trom file\n"),
            "the usage text names the program and ends with the last option");
  return 0;
}
