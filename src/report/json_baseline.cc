#include "report/json_baseline.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <streambuf>
#include <string_view>

#include "platform/file_pieces.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "report/json_keys.h"
#include "report/name_hex.h"
#include "report/verdict.h"

namespace {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int64_t>::max();

// A text value as a message shows it: quoted, and unable to act on a
// terminal.
std::string inQuotes(std::string_view text) { return '"' + visibleText(text) + '"'; }

// Reads only what the comparison needs, so that a report of many images
// never stands in memory as a whole document; checks every image's entry on
// the way, since a size it misread would be compared as it stands.
struct BaselineHandler {
  Baseline baseline;
  std::size_t depth = 0;
  std::string member;        // the key of the value read next
  bool isOurs = false;       // "tool" names this program
  std::string verdict;       // of the run that wrote it
  bool inImages = false;     // inside the top-level "images" array
  bool inImage = false;      // inside one of its objects
  std::size_t entries = 0;   // of "images", so far
  bool withoutPath = false;  // an image without "relativePath"
  std::string problem;       // with the first entry found wrong, in words
  // Of the image being read: its names, its size, or what stands in the
  // size's place when it is none.
  std::optional<std::string> path;
  std::optional<std::string> pathHex;
  std::string pathHexShown;  // a relativePathHex that is no text
  std::optional<std::int64_t> size;
  std::string sizeShown;
  bool checked = true;

  bool atEntry() const { return inImages && depth == 2; }
  bool atImageMember() const { return inImage && depth == 3; }

  void noteProblem(std::string text) {
    if (problem.empty()) problem = std::move(text);
  }

  // Whether the value read next is one that is checked, and so may need
  // showing: other values are passed by without a look.
  bool checksNext() const {
    return atEntry() ||
           (atImageMember() && (member == kJsonSize || member == kJsonRelativePath.hex));
  }

  // A value that is checked, as a message shows it, with the size it gives
  // when it is a size.
  bool value(const std::string& shown, std::optional<std::int64_t> asSize = std::nullopt) {
    if (atEntry()) {
      ++entries;
      noteProblem("images[" + std::to_string(entries - 1) + "] must be an object, not " + shown);
    }
    if (!atImageMember()) return true;
    if (member == kJsonSize) {
      size = asSize;
      sizeShown = asSize ? "" : shown;
    }
    if (member == kJsonRelativePath.hex) pathHexShown = shown;
    return true;
  }
  bool null() { return !checksNext() || value("null"); }
  bool boolean(bool truth) { return !checksNext() || value(truth ? "true" : "false"); }
  bool number_integer(std::int64_t number) {
    if (!checksNext()) return true;
    return value(std::to_string(number), number >= 0 ? std::optional(number) : std::nullopt);
  }
  bool number_unsigned(std::uint64_t number) {
    if (!checksNext()) return true;
    const bool inRange = number <= static_cast<std::uint64_t>(kLargestSize);
    return value(std::to_string(number),
                 inRange ? std::optional(static_cast<std::int64_t>(number)) : std::nullopt);
  }
  // As written: "100000.5", "1e5", a number too large for 64 bits.
  bool number_float(double /*number*/, const std::string& text) {
    return !checksNext() || value(text);
  }
  static bool binary(nlohmann::json::binary_t& /*value*/) { return true; }
  bool string(std::string& text) {
    if (depth == 1 && member == kJsonTool) isOurs = text == kJsonToolName;
    if (depth == 1 && member == kJsonVerdict) verdict = text;
    if (!atImageMember()) return !checksNext() || value(inQuotes(text));
    // An image that could not be checked has no size to compare.
    if (member == kJsonOutcome) checked = text != kJsonNotChecked;
    if (member == kJsonSize) value(inQuotes(text));
    if (member == kJsonRelativePath.text) {
      path = std::move(text);
    } else if (member == kJsonRelativePath.hex) {
      pathHex = std::move(text);
    }
    return true;
  }
  bool key(std::string& name) {
    member = std::move(name);
    return true;
  }
  bool start_object(std::size_t /*size*/) {
    const bool image = atEntry();
    if (!image && checksNext()) value("an object");
    ++depth;
    if (image) startImage();
    return true;
  }
  bool end_object() {
    if (atImageMember()) endImage();
    --depth;
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    if (checksNext()) value("an array");
    ++depth;
    if (depth == 2 && member == kJsonImages) inImages = true;
    return true;
  }
  bool end_array() {
    if (depth == 2) inImages = false;
    --depth;
    return true;
  }
  static bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                          const nlohmann::detail::exception& /*error*/) {
    return false;
  }

  void startImage() {
    ++entries;
    inImage = true;
    path.reset();
    pathHex.reset();
    pathHexShown.clear();
    size.reset();
    sizeShown.clear();
    checked = true;
  }

  void endImage() {
    inImage = false;
    if (!path) {
      withoutPath = true;
      return;
    }
    const std::optional<std::string> bytes = pathHex ? bytesOfHex(*pathHex) : path;
    const std::string entry = "images[" + std::to_string(entries - 1) + "] " + inQuotes(*path);
    if (!bytes || !pathHexShown.empty()) {
      noteProblem(entry + ": relativePathHex must be the name's bytes in hexadecimal, not " +
                  (pathHex ? inQuotes(*pathHex) : pathHexShown));
    } else if (!size && sizeShown.empty()) {
      noteProblem(entry + ": no size");
    } else if (!size) {
      noteProblem(entry + ": size must be an integer from 0 to " + std::to_string(kLargestSize) +
                  ", not " + sizeShown);
    }
    if (!checked || !size || !bytes) return;
    baseline.paths += *bytes;
    baseline.images.push_back({.pathEnd = baseline.paths.size(), .size = *size});
  }
};

// The report as the JSON parser reads it, a piece at a time.
struct PieceBuffer : std::streambuf {
  explicit PieceBuffer(platform::PieceReader& reader) : reader(reader) {}

  int_type underflow() override {
    const std::string_view piece = platform::nextPiece(reader);
    // Only read from; the stream buffer merely keeps its pointers mutable.
    char* start = const_cast<char*>(piece.data());
    setg(start, start, start + piece.size());
    return piece.empty() ? traits_type::eof() : traits_type::to_int_type(*start);
  }

  platform::PieceReader& reader;
};

std::string_view pathOf(const Baseline& baseline, std::size_t image) {
  const std::size_t start = image == 0 ? 0 : baseline.images[image - 1].pathEnd;
  return std::string_view(baseline.paths).substr(start, baseline.images[image].pathEnd - start);
}

void sortByPath(Baseline& baseline) {
  baseline.byPath.resize(baseline.images.size());
  std::iota(baseline.byPath.begin(), baseline.byPath.end(), std::uint32_t{0});
  std::ranges::stable_sort(baseline.byPath, {},
                           [&](std::uint32_t image) { return pathOf(baseline, image); });
}

// Of images under one path, the report's last stands, as a later entry would
// replace an earlier one: the path is then one image, found or gone once.
// Yes when there were any others.
bool dropEarlierOfOnePath(Baseline& baseline) {
  std::vector<bool> replaced(baseline.images.size(), false);
  bool any = false;
  for (std::size_t i = 1; i < baseline.byPath.size(); ++i) {
    const std::uint32_t earlier = baseline.byPath[i - 1];
    if (pathOf(baseline, earlier) != pathOf(baseline, baseline.byPath[i])) continue;
    replaced[earlier] = true;
    any = true;
  }
  if (!any) return false;
  Baseline kept;
  for (std::size_t image = 0; image < baseline.images.size(); ++image) {
    if (replaced[image]) continue;
    kept.paths += pathOf(baseline, image);
    kept.images.push_back({.pathEnd = kept.paths.size(), .size = baseline.images[image].size});
  }
  baseline = std::move(kept);
  return true;
}

void indexByPath(Baseline& baseline) {
  sortByPath(baseline);
  if (dropEarlierOfOnePath(baseline)) sortByPath(baseline);
  baseline.found.assign(baseline.images.size(), false);
}

// The system's words, with the baseline named as such: a bare path could be
// taken for an image's.
Error asBaselines(const Error& error, std::string_view operation, const std::string& path) {
  const std::string& words = error.systemText.empty() ? error.text : error.systemText;
  return {std::string(operation) + " baseline " + path + ": " + words, error.systemText,
          error.outOfResources};
}

}  // namespace

Result<Baseline> parseBaseline(std::istream& report, const std::string& path) {
  BaselineHandler handler;
  const bool parsed = nlohmann::json::sax_parse(report, &handler);
  const std::string named = "baseline " + path + ": ";
  const std::string_view verdict = handler.verdict;
  const bool anEnding = verdict == verdictName(Verdict::kOk) ||
                        verdict == verdictName(Verdict::kError) ||
                        verdict == verdictName(Verdict::kFatal);
  if (!parsed || !handler.isOurs || !anEnding) {
    return {{}, {named + "not a JSON report of rom-size-validator"}};
  }
  if (handler.withoutPath) {
    return {{},
            {named + "written by a version without relativePath, which images are matched by; "
                     "make it again with this version"}};
  }
  if (verdict == verdictName(Verdict::kFatal)) {
    return {
        {},
        {named + "written by a run that ended early (verdict fatal), so images may be missing from "
                 "it; make it with a run that ends in OK or Error"}};
  }
  if (!handler.problem.empty()) return {{}, {named + handler.problem}};
  indexByPath(handler.baseline);
  return {std::move(handler.baseline), {}};
}

Result<Baseline> readBaseline(const std::string& path) {
  const Result<platform::File> file = platform::openForReading(path);
  if (file.error) return {{}, asBaselines(file.error, "open", path)};
  // A pipe delivers the report as fast as its writer makes it.
  if (const Error waiting = platform::letReadsWait(file.value)) {
    return {{}, asBaselines(waiting, "open", path)};
  }
  platform::PieceReader reader(file.value);
  PieceBuffer buffer(reader);
  std::istream report(&buffer);
  Result<Baseline> baseline = parseBaseline(report, path);
  if (reader.error) return {{}, asBaselines(reader.error, "read", path)};
  return baseline;
}

void compareWithBaseline(Baseline& baseline, ImageResult& result) {
  result.compared = true;
  const std::string_view wanted = result.relativePath;
  const auto at = std::ranges::lower_bound(
      baseline.byPath, wanted, {}, [&](std::uint32_t image) { return pathOf(baseline, image); });
  if (at == baseline.byPath.end() || pathOf(baseline, *at) != wanted) return;
  baseline.found[*at] = true;
  result.baselineSize = baseline.images[*at].size;
}

std::vector<std::string_view> goneImages(const Baseline& baseline) {
  std::vector<std::string_view> gone;
  for (std::size_t image = 0; image < baseline.images.size(); ++image) {
    if (!baseline.found[image]) gone.push_back(pathOf(baseline, image));
  }
  return gone;
}

bool sharesNoImage(const Baseline& baseline) {
  return !baseline.images.empty() &&
         std::ranges::find(baseline.found, true) == baseline.found.end();
}
