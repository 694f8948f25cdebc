#include "report/report_file.h"

#include "platform/console.h"

namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

Error flushReport(ReportFile& report) {
  if (report.pending.empty()) return {};
  Error error;
  if (toStandardOutput(report)) {
    printOut(report.pending);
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
  return error;
}
