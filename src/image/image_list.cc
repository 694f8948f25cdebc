/*
 * Loads a list of image paths from a file or standard input. readImageList opens the source, makes
 * its reads wait, gathers the pieces into one text and only then splits it with listedPaths, so
 * that a line cut between two pieces comes out whole. A step that fails returns its error through
 * asImageList, which names the operation and the list.
 */
#include "image/image_list.h"

#include "platform/file_pieces.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Error asImageList(const Error& error, std::string_view operation, const std::string& path) {
  const std::string& words = error.systemText.empty() ? error.text : error.systemText;
  // Only the text is reworded; systemText and outOfResources pass through for callers that look at
  // them.
  return {std::string(operation) + " image list " + imageListName(path) + ": " + words,
          error.systemText, error.outOfResources};
}

}  // namespace

std::vector<std::string> listedPaths(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
    // A last line without a newline takes all that is left: npos + 1 would wrap to 0, remove
    // nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return paths;
}

std::string imageListName(const std::string& path) { return path == "-" ? "standard input" : path; }

Result<std::vector<std::string>> readImageList(const std::string& path) {
  const Result<platform::File> file =
      path == "-" ? platform::openStandardInput() : platform::openForReading(path);
  if (file.error) return {{}, asImageList(file.error, "open", path)};
  // A pipe delivers the list as fast as the build writes it.
  if (const Error waiting = platform::letReadsWait(file.value)) {
    return {{}, asImageList(waiting, "open", path)};
  }
  platform::PieceReader reader(file.value);
  std::string text;
  for (std::string_view piece = platform::nextPiece(reader); !piece.empty();
       piece = platform::nextPiece(reader)) {
    text += piece;
  }
  if (reader.error) return {{}, asImageList(reader.error, "read", path)};
  return {listedPaths(text), {}};
}
