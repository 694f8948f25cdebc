// Command lines of any shape: the input's zero bytes separate its words, the
// first word being the program's name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "invariant.h"
#include "options.h"

namespace {

// Gives at least one word whatever the input: empty input gives one empty word, and "a", zero,
// zero, "b" gives "a", "" and "b". The entry point relies on this when it takes the front and
// skips one.
std::vector<std::string> words(std::string_view input) {
  std::vector<std::string> result;
  for (;;) {
    const std::size_t end = input.find('\0');
    result.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) return result;
    input.remove_prefix(end + 1);
  }
}

// Only the starts are compared, because the rest of a message can quote the input. An empty text
// matches none of them, so callers test for "no error" first.
bool isParseError(std::string_view error) {
  constexpr std::string_view kStarts[] = {
      "flag provided but not defined: -", "flag needs an argument: -", "bad flag syntax: -",
      "invalid boolean value \"",         "invalid value \"",          "unexpected argument: "};
  return std::ranges::any_of(kStarts,
                             [&](std::string_view start) { return error.starts_with(start); });
}

// A value is an argument, or what follows an "=" in one.
bool cameFromAnArgument(const std::string& value, std::span<const std::string> arguments) {
  // Empty covers an option that was not given; ends_with covers both a separate argument and the
  // tail of one holding "=". A text option with a default that is not empty would break this check
  // whenever it is left out.
  return value.empty() ||
         std::any_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return argument.ends_with(value); });
}

bool hasDefaultValue(const Options& options, const OptionSpec& spec) {
  static const Options defaults;
  // The table stores pointers to members of different types, so the visit compares each field in
  // its own type.
  return std::visit([&](auto field) { return options.*field == defaults.*field; }, spec.value);
}

void checkParse(const ParsedCommandLine& parsed, std::span<const std::string> arguments) {
  invariant(parsed.error.empty() || isParseError(parsed.error), "a parse error is one of six");
  invariant(parsed.error.empty() || !parsed.helpRequested, "help is no error");
  const Options& options = parsed.options;
  for (const OptionSpec& spec : kOptionSpecs) {
    if (const auto* text = std::get_if<TextOption>(&spec.value)) {
      invariant(cameFromAnArgument(options.**text, arguments),
                "option values come from the arguments");
    }
  }
  // A word that is no option ends the options; one left over is an error.
  const bool noOptions = arguments.empty() || arguments.front().size() < 2 ||
                         arguments.front()[0] != '-' || arguments.front() == "--";
  if (!noOptions) return;
  invariant(!parsed.helpRequested &&
                std::all_of(std::begin(kOptionSpecs), std::end(kOptionSpecs),
                            [&](const OptionSpec& spec) { return hasDefaultValue(options, spec); }),
            "parsing stops before a word that is no option");
  // Only the first "--" is skipped: "--" alone is no error, "-- x" must name x, and "-- --" must
  // name the second "--".
  const std::size_t skipped = !arguments.empty() && arguments.front() == "--" ? 1 : 0;
  invariant(parsed.error ==
                (arguments.size() > skipped ? "unexpected argument: " + arguments[skipped] : ""),
            "a word left after the options is an error");
}

// Every option, in the order of the table, each on a line of its own; the
// explanation of the last one ends the text.
void checkUsage(const std::string& usage, std::string_view program) {
  const std::string firstLine = "Usage of " + std::string(program) + ":\n";
  invariant(usage.starts_with(firstLine), "the usage text names the program");
  // Starts at the newline that ends the first line, since each search pattern begins with a
  // newline. Starting after the program's name also keeps text inside that name, which can be any
  // bytes but zero, from matching an option.
  std::size_t at = firstLine.size() - 1;
  for (const OptionSpec& spec : kOptionSpecs) {
    at = usage.find("\n  -" + std::string(spec.name), at);
    invariant(at != std::string::npos, "the usage text names every option in order");
    at = usage.find("\n    \t" + std::string(spec.usage), at);
    invariant(at != std::string::npos, "each option's explanation follows its name");
  }
  // The search skips the newline that begins the last match, so the next one must be the final
  // byte. The last option's explanation therefore has to stay on one line.
  invariant(usage.find('\n', at + 1) == usage.size() - 1,
            "the usage text ends with the last option");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> commandLine =
      words(std::string_view(reinterpret_cast<const char*>(data), size));
  // The span only views commandLine, which has to outlive it.
  const std::span<const std::string> arguments = std::span(commandLine).subspan(1);
  checkParse(parseCommandLine(arguments), arguments);
  checkUsage(usageText(commandLine.front()), commandLine.front());
  return 0;
}
