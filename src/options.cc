#include "options.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_file.h"

namespace {

const OptionSpec* findOption(std::string_view name) {
  for (const OptionSpec& spec : kOptionSpecs) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// The spellings a boolean value may take, as scripts commonly write them.
std::optional<bool> parseBoolean(std::string_view text) {
  for (const std::string_view yes : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == yes) return true;
  }
  for (const std::string_view no : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// Decimal digits only; a number too large for an int is the largest one.
std::optional<int> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long number = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = std::min<long long>(number * 10 + (digit - '0'), std::numeric_limits<int>::max());
  }
  return static_cast<int>(number);
}

// How a message about a value that `flag` cannot take begins.
std::string invalidValue(std::string_view value, std::string_view flag) {
  return "invalid value \"" + std::string(value) + "\" for flag -" + std::string(flag) + ": ";
}

std::string usageLines(std::string_view name, std::string_view kind, std::string_view usage) {
  return "  -" + std::string(name) + std::string(kind) + "\n    \t" + std::string(usage);
}

std::string usageLines(const OptionSpec& spec) {
  std::string_view kind;
  if (std::holds_alternative<TextOption>(spec.value)) kind = " string";
  if (std::holds_alternative<CountOption>(spec.value) ||
      std::holds_alternative<LimitOption>(spec.value)) {
    kind = " int";
  }
  if (std::holds_alternative<AmountOption>(spec.value)) kind = " amount";
  if (std::holds_alternative<PatternsOption>(spec.value)) kind = " pattern";
  std::string text = usageLines(spec.name, kind, spec.usage);
  // As Go's flag package, a zero default goes unsaid.
  std::int64_t initial = 0;
  if (const auto* count = std::get_if<CountOption>(&spec.value)) initial = Options{}.*(*count);
  if (const auto* limit = std::get_if<LimitOption>(&spec.value)) initial = Options{}.*(*limit);
  if (initial != 0) text += " (default " + std::to_string(initial) + ")";
  return text + "\n";
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  std::vector<BooleanOption> turnedOff;  // by their last value, which -gate leaves alone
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
    std::optional<std::string_view> inlineValue;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionSpec* spec = findOption(name);
    const std::optional<std::size_t> report = spec ? std::nullopt : reportFormatNamed(name);
    if (!spec && !report) {
      if (name == "h" || name == "help") {
        parsed.helpRequested = true;
      } else {
        parsed.error = "flag provided but not defined: -" + std::string(name);
      }
      return parsed;
    }
    if (const auto* flag = spec ? std::get_if<BooleanOption>(&spec->value) : nullptr) {
      const std::optional<bool> value = inlineValue ? parseBoolean(*inlineValue) : true;
      if (!value) {
        parsed.error = "invalid boolean value \"" + std::string(*inlineValue) + "\" for -" +
                       std::string(name) + ": parse error";
        return parsed;
      }
      parsed.options.*(*flag) = *value;
      std::erase(turnedOff, *flag);
      if (!*value) turnedOff.push_back(*flag);
      continue;
    }
    if (!inlineValue && next == arguments.end()) {
      parsed.error = "flag needs an argument: -" + std::string(name);
      return parsed;
    }
    const std::string_view value = inlineValue ? *inlineValue : std::string_view(*next++);
    const std::string invalid = invalidValue(value, name);
    if (report) {
      parsed.options.reportPaths.at(*report) = value;
    } else if (const auto* count = std::get_if<CountOption>(&spec->value)) {
      const std::optional<int> number = parseNumber(value);
      if (!number || *number < 1) {
        parsed.error = invalid + "parse error";
        return parsed;
      }
      parsed.options.*(*count) = *number;
    } else if (const auto* limit = std::get_if<LimitOption>(&spec->value)) {
      const std::optional<int> number = parseNumber(value);
      if (!number) {
        parsed.error = invalid + "a number of characters, or 0 for no limit";
        return parsed;
      }
      parsed.options.*(*limit) = *number;
    } else if (const auto* amount = std::get_if<AmountOption>(&spec->value)) {
      parsed.options.*(*amount) = parseAmount(value);
      if (!(parsed.options.*(*amount))) {
        parsed.error = invalid + std::string(kAmountForms);
        return parsed;
      }
    } else if (const auto* patterns = std::get_if<PatternsOption>(&spec->value)) {
      // An empty value, as for any option, is none.
      if (value.empty()) continue;
      Result<Glob> glob = compileGlob(value);
      if (glob.error) {
        parsed.error = invalid + glob.error.text;
        return parsed;
      }
      (parsed.options.*(*patterns)).push_back(std::move(glob.value));
    } else {
      parsed.options.*std::get<TextOption>(spec->value) = value;
      parsed.texts.emplace_back(spec->name, value);
    }
  }
  // A word the parser stopped at would otherwise be dropped without a word,
  // as a second image from a shell's wildcard was.
  if (next != arguments.end()) parsed.error = "unexpected argument: " + *next;
  // Whatever order the switches came in, -gate turns on each of its checks
  // that the command line does not turn off by name.
  if (parsed.options.gate) {
    for (const BooleanOption check :
         {&Options::verify, &Options::strict, &Options::lint, &Options::keepGoing}) {
      if (std::ranges::find(turnedOff, check) == turnedOff.end()) parsed.options.*check = true;
    }
  }
  return parsed;
}

std::string usageText(std::string_view program) {
  // By name, the report formats' options among the others.
  std::vector<std::pair<std::string_view, std::string>> options;
  for (const OptionSpec& spec : kOptionSpecs) options.emplace_back(spec.name, usageLines(spec));
  for (const ReportFormat& format : kReportFormats) {
    options.emplace_back(format.name, usageLines(format.name, " string", format.usage) + "\n");
  }
  std::ranges::sort(options);
  std::string text = "Usage of " + std::string(program) + ":\n";
  for (const auto& [name, lines] : options) text += lines;
  return text;
}

// What the values mean together, checked in the order the run has always
// checked them, so that of two mistakes the same one is named.
namespace {

// A run that asks for every check must not pass on less than it was given:
// a later -f, -d or -files-from would leave the earlier ones unchecked.
std::string repeatedImageOption(const GivenTexts& given) {
  for (const std::string_view name : {"f", "d", "files-from"}) {
    std::vector<std::string> values;
    for (const auto& [option, value] : given) {
      if (option == name && !value.empty()) values.push_back("\"" + value + "\"");
    }
    if (values.size() < 2) continue;
    std::string listed = values.front();
    for (auto value = values.begin() + 1; value != values.end(); ++value) listed += ", " + *value;
    return "flag -" + std::string(name) + " given more than once with -strict (" + listed +
           "): only the last would be checked";
  }
  return "";
}

// A sweep matches -match against names alone: a pattern with a folder in it
// would match none, and the sweep would check nothing without a word.
std::string folderInMatch(const std::vector<Glob>& match) {
  for (const Glob& glob : match) {
    if (glob.pattern.find('/') != std::string::npos) {
      return invalidValue(glob.pattern, "match") + "a name holds no /; -exclude takes paths";
    }
  }
  return "";
}

// Two reports in one file would leave neither readable.
std::string reportClash(std::string_view flagA, const std::string& pathA, std::string_view flagB,
                        const std::string& pathB) {
  if (pathA.empty() || pathB.empty()) return "";
  const std::string both = std::string(flagA) + " and " + std::string(flagB);
  if (pathA == "-" && pathB == "-") return both + " cannot both go to standard output";
  if (pathA == "-" || pathB == "-" || !nameOneFile(pathA, pathB)) return "";
  return both + " name the same file: " + pathB;
}

using NamedPath = std::pair<std::string_view, const std::string*>;

// A report the options ask for.
struct AskedReport {
  std::string flag;
  const std::string* path = nullptr;
  const ReportFormat* format = nullptr;
};

std::vector<AskedReport> askedReports(const Options& options) {
  std::vector<AskedReport> reports;
  for (std::size_t format = 0; format < kReportFormatCount; ++format) {
    const std::string& path = options.reportPaths.at(format);
    const ReportFormat& asked = kReportFormats[format];
    if (!path.empty()) reports.push_back({"-" + std::string(asked.name), &path, &asked});
  }
  return reports;
}

std::string reportClash(const Options& options) {
  const std::vector<AskedReport> reports = askedReports(options);
  for (auto a = reports.begin(); a != reports.end(); ++a) {
    for (auto b = a + 1; b != reports.end(); ++b) {
      std::string clash = reportClash(a->flag, *a->path, b->flag, *b->path);
      if (!clash.empty()) return clash;
    }
  }
  return "";
}

std::string firstDisagreement(const ParsedCommandLine& parsed) {
  const Options& options = parsed.options;
  // A list names the images a sweep would find: which of the two to check
  // would be a guess.
  if (!options.filesFrom.empty() && !options.romDir.empty()) {
    return "flags -files-from and -d cannot be given together: check a list or sweep a "
           "directory";
  }
  if (options.maxGrowth && options.baselinePath.empty()) return "flag -max-growth needs -baseline";
  if (std::string folder = folderInMatch(options.match); !folder.empty()) return folder;
  if (options.strict) {
    if (std::string repeated = repeatedImageOption(parsed.texts); !repeated.empty()) {
      return repeated;
    }
  }
  return reportClash(options);
}

Result<Mode> modeOf(const Options& options) {
  if (!options.romDir.empty()) {
    if (options.romFile.empty()) return {Mode::kSweep, {}};
    return {{}, {"invalid param...you can not specific both file and dir!"}};
  }
  if (!options.romFile.empty() || !options.filesFrom.empty()) return {Mode::kNamed, {}};
  if (options.lint) return {Mode::kLintOnly, {}};
  return {{}, {"invalid param..."}};
}

}  // namespace

ConfiguredCommandLine configure(std::span<const std::string> arguments) {
  ParsedCommandLine parsed = parseCommandLine(arguments);
  std::string error = parsed.error;
  if (error.empty() && !parsed.helpRequested) error = firstDisagreement(parsed);
  const Result<Mode> mode = modeOf(parsed.options);
  return {{std::move(parsed.options), mode}, std::move(error), parsed.helpRequested};
}

// A report that serves as the baseline may take its place, to bring it up
// to date: the baseline is read whole before any report is put in place.
std::string inputClash(const Options& options, const CatalogueOrigin& catalogue) {
  const bool named = catalogue.foundBy == CatalogueSource::kOption;
  // A list on standard input is no file that a report could take the place of.
  const std::string noFile;
  const NamedPath inputs[] = {
      {"-f", &options.romFile},
      {"-files-from", options.filesFrom == "-" ? &noFile : &options.filesFrom},
      {"-baseline", &options.baselinePath},
      {named ? "-c" : "the catalogue", &catalogue.path}};
  for (const auto& [report, path, format] : askedReports(options)) {
    if (*path == "-") continue;
    for (const auto& [input, inputPath] : inputs) {
      const bool baseline = inputPath == &options.baselinePath;
      if (inputPath->empty() || (baseline && format->servesAsBaseline)) continue;
      if (nameOneFile(*path, *inputPath)) {
        return report + " and " + std::string(input) + " name the same file: " + *inputPath;
      }
    }
  }
  return "";
}
