#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/load_rom_configs.h"
#include "image/budgets.h"
#include "platform/error.h"
#include "platform/glob.h"
#include "report/report_formats.h"

// The option values; an empty text counts as absent.
struct Options {
  std::string romFile;              // -f
  std::string romDir;               // -d
  std::string productsPath;         // -c
  ReportPaths reportPaths;          // -json, -junit, ...; "-" is standard output
  std::string baselinePath;         // -baseline
  std::string filesFrom;            // -files-from; "-" is standard input
  std::vector<Glob> exclude;        // -exclude, each time it is given
  std::vector<Glob> match;          // -match, each time it is given
  bool gate = false;                // -gate: every check below that a release gate wants
  bool keepGoing = false;           // -keep-going
  bool lint = false;                // -lint
  std::optional<Amount> maxGrowth;  // -max-growth; only with -baseline
  std::optional<Amount> minFree;    // -min-free
  bool strict = false;              // -strict
  bool verbose = false;             // -v
  bool verify = false;              // -verify
  bool version = false;             // -version
  int jobs = 0;                     // -j; 0: as many as keep the file system or the processors busy
  // -markdown-limit, in characters; 0: none
  std::int64_t markdownLimit = 65536;

  bool operator==(const Options&) const = default;
};

using TextOption = std::string Options::*;
using BooleanOption = bool Options::*;
using CountOption = int Options::*;           // 1 or more
using LimitOption = std::int64_t Options::*;  // 0 or more; 0: none
using AmountOption = std::optional<Amount> Options::*;
using PatternsOption = std::vector<Glob> Options::*;  // each value adds one

// One option as the command line names it and the usage text explains it.
struct OptionSpec {
  std::string_view name;
  std::string_view usage;
  std::variant<TextOption, BooleanOption, CountOption, LimitOption, AmountOption, PatternsOption>
      value;
};

// In order of name; the usage text lists them among the report formats'
// options, kReportFormats.
inline constexpr OptionSpec kOptionSpecs[] = {
    {"baseline",
     "a JSON report of an earlier run: each image's size is compared with the one of the same "
     "relative path there",
     &Options::baselinePath},
    {"c", "path to products.json", &Options::productsPath},
    {"d", "rom dir", &Options::romDir},
    {"exclude",
     "a sweep leaves alone what this pattern matches by its path below the swept directory, "
     "with / between folders, and does not enter a folder it matches (** matches across "
     "folders); may be given more than once",
     &Options::exclude},
    {"f", "rom file", &Options::romFile},
    {"files-from",
     "check the images this file lists, one path a line, in its order (\"-\": standard input), "
     "after the -f image if any; the reports name each by its path as listed, less a leading ./, "
     "as a sweep of the folder the list was made in names it",
     &Options::filesFrom},
    {"gate",
     "every check a release gate wants: the same as -verify -strict -lint -keep-going, but for "
     "any of them given =false",
     &Options::gate},
    {"j",
     "check at most this many images of a sweep at once, reported in the same order (1: one at "
     "a time; by default as many as keep the file system or the processors busy, up to 16)",
     &Options::jobs},
    {"keep-going",
     "a file or directory of the sweep that cannot be checked is a failing result, and the "
     "sweep goes on",
     &Options::keepGoing},
    {"lint", "point out catalogue mistakes that loading accepts silently", &Options::lint},
    {"markdown-limit",
     "the summary keeps within this many characters, as a pull request's comment must: what "
     "went wrong first, then as many images that fit as there is room for, and a last line "
     "saying how many rows are left out; 0 for none",
     &Options::markdownLimit},
    {"match",
     "a sweep checks the files whose name this pattern matches (*, ? and [...], letter case "
     "and all) in place of *.trx; may be given more than once",
     &Options::match},
    {"max-growth",
     "with -baseline, an image that grew by more than this fails: bytes, with K, M, G, KiB, MiB "
     "or GiB (powers of 1024) or KB, MB or GB (powers of 1000), such as 64K or 1.5MiB, or a "
     "share of its size in the baseline, such as 5%",
     &Options::maxGrowth},
    {"min-free",
     "an image that fits with less free space than this fails: bytes, with K, M, G, KiB, MiB or "
     "GiB (powers of 1024) or KB, MB or GB (powers of 1000), such as 64K or 1.5MiB, or a share "
     "of its product's maximum, such as 5%",
     &Options::minFree},
    {"strict",
     "also \"Error\" when the sweep finds no image, or a name that -match (by default *.trx) "
     "matches only in another letter case",
     &Options::strict},
    {"v",
     "say which catalogue is used, name each failing image with its failures and sum up the "
     "images checked, on standard error",
     &Options::verbose},
    {"verify", "also check the header and data checksums, as the boot loader does",
     &Options::verify},
    {"version", "print the version and exit", &Options::version},
};

// A text option's values in the order given, by the name the table knows it by.
using GivenTexts = std::vector<std::pair<std::string_view, std::string>>;

struct ParsedCommandLine {
  Options options;
  GivenTexts texts;   // where the last value won, the earlier ones too
  std::string error;  // a parse error's message; empty when parsing succeeded
  bool helpRequested = false;
};

// Each option's value as the grammar takes it, whether or not the values make
// sense together. `arguments` follow the program's own name.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments);
std::string usageText(std::string_view program);

// What the run checks.
enum class Mode {
  kNamed,     // the -f image, then the images -files-from lists
  kSweep,     // the tree under -d
  kLintOnly,  // nothing but the catalogue, for -lint
};

// The options, checked against each other before any work starts.
struct Configuration {
  Options options;
  // Why the command line asks for no run or for two at once: the run says so
  // only once the catalogue has loaded, so that a broken catalogue is heard of
  // first, whatever else is wrong.
  Result<Mode> mode;

  bool operator==(const Configuration&) const = default;
};

struct ConfiguredCommandLine {
  Configuration configuration;
  std::string error;  // an option error's message; empty when the options agree
  bool helpRequested = false;
};

// The command line parsed, and its values checked against each other.
ConfiguredCommandLine configure(std::span<const std::string> arguments);

// A report put in place of a file the run reads would destroy it: the message
// that refuses such a report, empty when there is none. It waits for the
// catalogue in use to be known, which -version never looks for.
std::string inputClash(const Options& options, const CatalogueOrigin& catalogue);
