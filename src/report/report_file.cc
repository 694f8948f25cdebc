#include "report/report_file.h"

#include <optional>
#include <utility>

#include "platform/console.h"

namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

bool isOpen(const ReportFile& report) { return report.file.file.handle != -1; }

// The reader knows the report by its path, never by its temporary name.
Error failedWrite(const ReportFile& report, const Error& error) {
  return {"write " + report.path + ": " + error.systemText, error.systemText};
}

Error flushReport(ReportFile& report) {
  if (report.failed || report.pending.empty()) {
    report.pending.clear();
    return report.failed;
  }
  if (toStandardOutput(report)) {
    report.failed = printOut(report.pending);
  } else if (Error error = platform::writeAll(report.file.file, report.pending)) {
    report.failed = failedWrite(report, error);
  }
  report.pending.clear();
  return report.failed;
}

std::optional<platform::FileId> idOf(const std::string& path) {
  Result<platform::File> file = platform::openForReading(path);
  if (file.error) return std::nullopt;
  const Result<platform::FileId> id = platform::fileId(file.value);
  platform::closeFile(file.value);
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
      failed(std::move(other.failed)) {}

ReportFile& ReportFile::operator=(ReportFile&& other) noexcept {
  if (this != &other) {
    discardReportFile(*this);
    path = std::move(other.path);
    file = std::exchange(other.file, {});
    pending = std::move(other.pending);
    failed = std::move(other.failed);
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
  return platform::sameName(joinClean({a}, rules), joinClean({b}, rules));
}

Result<ReportFile> openReportFile(const std::string& path) {
  Result<ReportFile> report;
  report.value.path = path;
  if (toStandardOutput(report.value)) return report;
  if ((report.error = platform::checkReplaceable(path))) return report;
  Result<platform::Replacement> file = platform::createReplacement(path);
  report.value.file = std::exchange(file.value, {});
  report.error = file.error;
  return report;
}

Error writeReport(ReportFile& report, std::string_view text) {
  if (report.failed) return report.failed;
  report.pending += text;
  return report.pending.size() >= kPieceSize ? flushReport(report) : Error{};
}

Error endReportFile(ReportFile& report) { return flushReport(report); }

Error commitReportFile(ReportFile& report) {
  Error error = flushReport(report);
  if (toStandardOutput(report)) return error;
  if (error) {
    discardReportFile(report);
    return error;
  }
  return platform::putInPlace(report.file);
}

void discardReportFile(ReportFile& report) {
  if (isOpen(report)) platform::discard(report.file);
}
