#include "report/baseline.h"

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

namespace {

// Reads only what the comparison needs, so that a report of many images
// never stands in memory as a whole document.
struct BaselineHandler {
  Baseline baseline;
  std::size_t depth = 0;
  std::string member;               // the key of the value read next
  bool isOurs = false;              // "tool" names this program
  bool inImages = false;            // inside the top-level "images" array
  bool withoutPath = false;         // an image without "relativePath"
  std::optional<std::string> path;  // of the image being read
  std::optional<std::int64_t> size;
  bool checked = true;

  bool atImageMember() const { return inImages && depth == 3; }

  bool number(std::int64_t value) {
    if (atImageMember() && member == "size") size = value;
    return true;
  }
  static bool null() { return true; }
  static bool boolean(bool /*value*/) { return true; }
  bool number_integer(std::int64_t value) { return number(value); }
  bool number_unsigned(std::uint64_t value) {
    return number(static_cast<std::int64_t>(std::min<std::uint64_t>(
        value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
  }
  static bool number_float(double /*value*/, const std::string& /*text*/) { return true; }
  static bool binary(nlohmann::json::binary_t& /*value*/) { return true; }
  bool string(std::string& text) {
    if (depth == 1 && member == "tool") isOurs = text == "rom-size-validator";
    if (!atImageMember()) return true;
    // An image that could not be checked has no size to compare.
    if (member == "outcome") checked = text != "not-checked";
    if (member == "relativePath") path = std::move(text);
    return true;
  }
  bool key(std::string& name) {
    member = std::move(name);
    return true;
  }
  bool start_object(std::size_t /*size*/) {
    ++depth;
    if (inImages && depth == 3) {
      path.reset();
      size.reset();
      checked = true;
    }
    return true;
  }
  bool end_object() {
    if (atImageMember()) endImage();
    --depth;
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    ++depth;
    if (depth == 2 && member == "images") inImages = true;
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

  void endImage() {
    if (!path) {
      withoutPath = true;
      return;
    }
    if (!checked || !size) return;
    baseline.paths += *path;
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

// Of images under one path, the report's last is the one matched, as a
// later entry would replace an earlier one.
void indexByPath(Baseline& baseline) {
  baseline.byPath.resize(baseline.images.size());
  std::iota(baseline.byPath.begin(), baseline.byPath.end(), std::uint32_t{0});
  std::ranges::stable_sort(baseline.byPath, {},
                           [&](std::uint32_t image) { return pathOf(baseline, image); });
  baseline.found.assign(baseline.images.size(), false);
}

}  // namespace

Result<Baseline> parseBaseline(std::istream& report, const std::string& path) {
  BaselineHandler handler;
  const bool parsed = nlohmann::json::sax_parse(report, &handler);
  if (!parsed || !handler.isOurs) {
    return {{}, {"baseline " + path + ": not a JSON report of rom-size-validator"}};
  }
  if (handler.withoutPath) {
    return {{},
            {"baseline " + path +
             ": written by a version without relativePath, which images are matched by; "
             "make it again with this version"}};
  }
  indexByPath(handler.baseline);
  return {std::move(handler.baseline), {}};
}

Result<Baseline> readBaseline(const std::string& path) {
  const Result<platform::File> file = platform::openForReading(path);
  if (file.error) return {{}, file.error};
  // A pipe delivers the report as fast as its writer makes it.
  if (const Error waiting = platform::letReadsWait(file.value)) return {{}, waiting};
  platform::PieceReader reader(file.value);
  PieceBuffer buffer(reader);
  std::istream report(&buffer);
  Result<Baseline> baseline = parseBaseline(report, path);
  if (reader.error) return {{}, reader.error};
  return baseline;
}

void compareWithBaseline(Baseline& baseline, ImageResult& result) {
  result.compared = true;
  const std::string_view wanted = result.relativePath;
  const auto after = std::ranges::upper_bound(
      baseline.byPath, wanted, {}, [&](std::uint32_t image) { return pathOf(baseline, image); });
  if (after == baseline.byPath.begin() || pathOf(baseline, *std::prev(after)) != wanted) return;
  const std::uint32_t image = *std::prev(after);
  baseline.found[image] = true;
  result.baselineSize = baseline.images[image].size;
}

std::vector<std::string_view> goneImages(const Baseline& baseline) {
  std::vector<std::string_view> gone;
  for (std::size_t image = 0; image < baseline.images.size(); ++image) {
    if (!baseline.found[image]) gone.push_back(pathOf(baseline, image));
  }
  return gone;
}
