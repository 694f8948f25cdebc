#include "report/baseline.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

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
    baseline.images.push_back({.relativePath = std::move(*path), .size = *size});
  }
};

Result<std::string> readWhole(const std::string& path) {
  Result<platform::File> file = platform::openForReading(path);
  if (file.error) return {{}, file.error};
  std::string content;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  Error error;
  for (;;) {
    const std::size_t filled = content.size();
    content.resize(filled + kPiece);
    const Result<std::size_t> read =
        platform::readSome(file.value, content.data() + filled, kPiece);
    content.resize(filled + (read.error ? 0 : read.value));
    if (read.error) error = read.error;
    if (read.error || read.value == 0) break;
  }
  platform::closeFile(file.value);
  return {std::move(content), error};
}

}  // namespace

Result<Baseline> parseBaseline(std::string_view content, const std::string& path) {
  BaselineHandler handler;
  const bool parsed = nlohmann::json::sax_parse(content.begin(), content.end(), &handler);
  if (!parsed || !handler.isOurs) {
    return {{}, {"baseline " + path + ": not a JSON report of rom-size-validator"}};
  }
  if (handler.withoutPath) {
    return {{},
            {"baseline " + path +
             ": written by a version without relativePath, which images are matched by; "
             "make it again with this version"}};
  }
  Baseline& baseline = handler.baseline;
  for (std::size_t i = 0; i < baseline.images.size(); ++i) {
    baseline.byPath[baseline.images[i].relativePath] = i;
  }
  return {std::move(baseline), {}};
}

Result<Baseline> readBaseline(const std::string& path) {
  const Result<std::string> content = readWhole(path);
  if (content.error) return {{}, content.error};
  return parseBaseline(content.value, path);
}

void compareWithBaseline(Baseline& baseline, ImageResult& result) {
  result.compared = true;
  const auto match = baseline.byPath.find(result.relativePath);
  if (match == baseline.byPath.end()) return;
  Baseline::Image& image = baseline.images[match->second];
  image.found = true;
  result.baselineSize = image.size;
}

std::vector<std::string> goneImages(const Baseline& baseline) {
  std::vector<std::string> gone;
  for (const Baseline::Image& image : baseline.images) {
    if (!image.found) gone.push_back(image.relativePath);
  }
  return gone;
}
