#include "report/report_file.h"

#include <cstdlib>
#include <vector>

#include "platform/console.h"

namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

// A run can end before its reports are finished (standard output lost, or a
// second report path that cannot be written): their temporary files must not
// be left behind.
std::vector<platform::File>& unfinished() {
  static std::vector<platform::File> files;
  return files;
}

// Closed first: Windows removes no file that is still open.
void removeUnfinished() {
  for (platform::File& file : unfinished()) {
    platform::closeFile(file);
    platform::removeFile(file.path);
  }
}

// The list is built before the handler is registered, so it outlives it.
void noteUnfinished(const platform::File& file) {
  unfinished().push_back(file);
  static const bool registered = std::atexit(removeUnfinished) == 0;
  (void)registered;
}

void noteFinished(const std::string& path) {
  std::erase_if(unfinished(), [&](const platform::File& file) { return file.path == path; });
}

Error flushReport(ReportFile& report) {
  if (report.pending.empty()) return {};
  Error error;
  if (toStandardOutput(report)) {
    error = printOut(report.pending);
  } else {
    error = platform::writeAll(report.temporary, report.pending);
  }
  report.pending.clear();
  return error;
}

}  // namespace

bool toStandardOutput(const ReportFile& report) { return report.path == "-"; }

Result<ReportFile> openReportFile(const std::string& path) {
  Result<ReportFile> report{{.path = path}, {}};
  if (toStandardOutput(report.value)) return report;
  const Result<platform::File> file = platform::createForWriting(platform::temporaryPathFor(path));
  report.value.temporary = file.value;
  report.error = file.error;
  if (!file.error) noteUnfinished(file.value);
  return report;
}

Error writeReport(ReportFile& report, std::string_view text) {
  report.pending += text;
  return report.pending.size() >= kPieceSize ? flushReport(report) : Error{};
}

Error closeReportFile(ReportFile& report) {
  Error error = flushReport(report);
  if (toStandardOutput(report)) return error;
  const std::string temporary = report.temporary.path;
  const Error closed = platform::closeFile(report.temporary);
  if (!error) error = closed;
  if (!error) error = platform::replaceFile(temporary, report.path);
  if (error) platform::removeFile(temporary);
  noteFinished(temporary);
  return error;
}
