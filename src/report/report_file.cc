/*
 * Writes a report through a buffer to standard output or to a temporary file that a commit moves
 * to its final path. Text passes from writeReport to `pending`, and from there in large pieces to
 * the destination. The first error stays in `failed` and stops all later output, so callers may go
 * on writing and check once at the end. To change the start of a written report, a second
 * temporary file is filled from the first and then takes over its place in the record.
 */
#include "report/report_file.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/console.h"
#include "platform/file_pieces.h"

namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

bool isOpen(const ReportFile& report) { return report.file.file.handle != -1; }

// The reader knows the report by its path, never by its temporary name.
Error failedWrite(const ReportFile& report, const Error& error) {
  return {"write " + report.path + ": " + error.systemText, error.systemText};
}

void deliver(ReportFile& report, std::string_view text) {
  if (report.failed || text.empty()) return;
  if (toStandardOutput(report)) {
    report.failed = printOut(text);
  } else if (Error error = platform::writeAll(report.file.file, text)) {
    report.failed = failedWrite(report, error);
  }
}

// The buffer is emptied even when the write fails, since nothing after a failure counts.
Error flushReport(ReportFile& report) {
  deliver(report, report.pending);
  report.pending.clear();
  return report.failed;
}

// Nothing is returned both for a file that does not exist and for one that cannot be opened or
// identified.
std::optional<platform::FileId> idOf(const std::string& path) {
  Result<platform::File> file = platform::openForReading(path);
  if (file.error) return std::nullopt;
  const Result<platform::FileId> id = platform::fileId(file.value);
  // Only read: a failed close loses nothing.
  std::ignore = platform::closeFile(file.value);
  if (id.error || !id.value.known) return std::nullopt;
  return id.value;
}

std::string folderOf(const std::string& path) {
  const std::string_view folder = directoryPart(path, platform::kPathRules);
  return folder.empty() ? "." : std::string(folder);
}

}  // namespace

ReportFile::ReportFile(ReportFile&& other) noexcept
    : path(std::move(other.path)),
      file(std::exchange(other.file, {})),
      pending(std::move(other.pending)),
      written(other.written),
      failed(std::move(other.failed)),
      inPlace(other.inPlace) {}

ReportFile& ReportFile::operator=(ReportFile&& other) noexcept {
  if (this != &other) {
    // The file held so far has to go first, or its temporary would stay behind with no owner.
    discardReportFile(*this);
    path = std::move(other.path);
    file = std::exchange(other.file, {});
    pending = std::move(other.pending);
    written = other.written;
    failed = std::move(other.failed);
    inPlace = other.inPlace;
  }
  return *this;
}

ReportFile::~ReportFile() { discardReportFile(*this); }

bool toStandardOutput(const ReportFile& report) { return report.path == "-"; }

bool nameOneFile(const std::string& pathA, const std::string& pathB) {
  const std::string a = platform::finalPath(pathA);
  const std::string b = platform::finalPath(pathB);
  const auto fileA = idOf(a);
  const auto fileB = idOf(b);
  if (fileA && fileB) return *fileA == *fileB;
  const auto folderA = idOf(folderOf(a));
  const auto folderB = idOf(folderOf(b));
  const PathRules rules = platform::kPathRules;
  if (!fileA && !fileB && folderA && folderB) {
    return *folderA == *folderB &&
           platform::sameName(std::string(baseName(a, rules)), std::string(baseName(b, rules)));
  }
  // Reached when only one of the two exists, or when an id could not be had.
  return platform::sameName(joinClean({a}, rules), joinClean({b}, rules));
}

Result<ReportFile> openReportFile(const std::string& path) {
  Result<ReportFile> report;
  report.value.path = path;
  if (toStandardOutput(report.value)) return report;
  // Checked before the temporary file is made, so a refused path leaves nothing to remove.
  if ((report.error = platform::checkReplaceable(path))) return report;
  Result<platform::Replacement> file = platform::createReplacement(path);
  report.value.file = std::exchange(file.value, {});
  report.error = file.error;
  return report;
}

void writeReport(ReportFile& report, std::string_view text) {
  if (report.failed) return;
  report.written += static_cast<std::int64_t>(text.size());
  // `pending` stays below one piece: with 65000 bytes held, 600 more would reach 65536, so the
  // 65000 go out first and the 600 follow directly, in order.
  if (report.pending.size() + text.size() < kPieceSize) {
    report.pending += text;
    return;
  }
  // A large text goes out as it is: a copy of it might not fit in memory.
  if (flushReport(report)) return;
  deliver(report, text);
}

Error endReportFile(ReportFile& report) { return flushReport(report); }

Error commitReportFile(ReportFile& report) {
  Error error = flushReport(report);
  if (toStandardOutput(report)) return error;
  if (error) {
    discardReportFile(report);
    return error;
  }
  if ((report.failed = platform::putInPlace(report.file))) return report.failed;
  report.inPlace = true;
  return {};
}

Result<ReportFile> reopenReportFile(const ReportFile& earlier) {
  return openReportFile(earlier.path);
}

Error copyReport(ReportFile& report, ReportFile& earlier, std::int64_t from, std::int64_t to) {
  // Bytes still pending are not in the file yet and would be missing from the copy.
  if (Error error = flushReport(earlier)) return error;
  Result<platform::File> file =
      platform::openForReading(earlier.inPlace ? earlier.path : earlier.file.temporary);
  if (file.error) return file.error;
  platform::PieceReader reader(file.value);
  std::int64_t at = 0;
  for (std::string_view piece = platform::nextPiece(reader); !piece.empty() && at < to;
       piece = platform::nextPiece(reader)) {
    const auto size = static_cast<std::int64_t>(piece.size());
    // Cuts the range to this piece. For bytes 30 to 150 in pieces of 100, the first gives 30 to
    // 100 and the second 0 to 50. `from` must not exceed `to`.
    const std::int64_t start = std::clamp<std::int64_t>(from - at, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(to - at, 0, size);
    writeReport(report, piece.substr(static_cast<std::size_t>(start),
                                     static_cast<std::size_t>(end - start)));
    at += size;
  }
  if (reader.error) return reader.error;
  if (at < to) return {"read " + earlier.path + ": shorter than written", "shorter than written"};
  return report.failed;
}

Error rewriteHead(ReportFile& report, std::int64_t& headEnd, std::string_view head) {
  Result<ReportFile> again = reopenReportFile(report);
  if (again.error) return again.error;
  writeReport(again.value, head);
  // Taken before the rest is copied, when `written` counts the head alone.
  const std::int64_t newHeadEnd = again.value.written;
  // On failure the old report and `headEnd` are unchanged, and the new temporary file goes with
  // `again`.
  if (Error error = copyReport(again.value, report, headEnd, report.written)) return error;
  // Only now is the old temporary file dropped, as the copy was read from it. The new report is
  // not in place until committed.
  report = std::move(again.value);
  headEnd = newHeadEnd;
  return endReportFile(report);
}

void discardReportFile(ReportFile& report) {
  if (isOpen(report)) platform::discard(report.file);
}
