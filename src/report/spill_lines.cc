/*
 * Appends tagged lines to one temporary file and filters them by tag when reading, so each section
 * costs a pass over the whole file.
 */
#include "report/spill_lines.h"

#include <string>
#include <utility>

#include "platform/file_pieces.h"
#include "platform/path.h"
#include "platform/platform.h"

Result<ReportFile> openSpill(const ReportFile& out, std::string_view name) {
  const std::string path =
      toStandardOutput(out) ? joinClean({platform::temporaryFolder(), name}, platform::kPathRules)
                            : out.path;
  Result<platform::Replacement> file = platform::createTemporary(path);
  if (file.error) return {{}, file.error};
  Result<ReportFile> spill;
  spill.value.path = path;
  // Leaves an empty Replacement behind, so that the spill alone holds the temporary file.
  spill.value.file = std::exchange(file.value, {});
  return spill;
}

void spillTaggedLine(ReportFile& spill, char tag, std::string_view line) {
  std::string tagged(1, tag);
  tagged.append(line).append("\n");
  writeReport(spill, tagged);
}

Error forEachSpilledLine(const ReportFile& spill, char tag,
                         const std::function<void(std::string_view)>& line) {
  const Result<platform::File> file = platform::openForReading(spill.file.temporary);
  if (file.error) return file.error;
  platform::PieceReader reader(file.value);
  std::string begun;  // a line begun in an earlier piece
  for (std::string_view rest = platform::nextPiece(reader); !rest.empty();
       rest = platform::nextPiece(reader)) {
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      // A line may span pieces: "Aab" then "c\n" is joined in `begun` to "Aabc\n". A whole line
      // ends in a line feed, so front() below has a character to read.
      const std::string_view whole =
          begun.empty() ? rest.substr(0, end + 1) : begun.append(rest.substr(0, end + 1));
      if (whole.front() == tag) line(whole.substr(1));
      // Cleared only after the call, as `whole` may be a view of it.
      begun.clear();
      rest.remove_prefix(end + 1);
    }
    begun.append(rest);
  }
  return reader.error;
}
