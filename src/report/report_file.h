#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/platform.h"

// A report written as the run goes: to standard output for "-", else to a
// temporary file beside the named one, which takes its place only when the
// run commits it. A report file dropped uncommitted removes itself, so an
// older report at its path stays as it was.
struct ReportFile {
  std::string path;  // as the option named it
  platform::Replacement file;
  std::string pending;       // written in large pieces
  std::int64_t written = 0;  // bytes handed to writeReport, pending ones included
  // The first write that failed, naming `path`: nothing written after it
  // counts, and the report is never put in place.
  Error failed;
  bool inPlace = false;  // put in place: what `path` now holds

  ReportFile() = default;
  ReportFile(ReportFile&& other) noexcept;
  ReportFile& operator=(ReportFile&& other) noexcept;
  ~ReportFile();
};

bool toStandardOutput(const ReportFile& report);
// Whether two report paths name one file, each taken as the name a report
// written there finally takes: by the system's file ids where the files
// exist, else by those of their folders and their names, else by their clean
// forms, names compared as the file system compares them.
bool nameOneFile(const std::string& a, const std::string& b);
// Creates the temporary file at once, so that a path that cannot be written
// ends the run before any image is checked.
Result<ReportFile> openReportFile(const std::string& path);
// A write that fails is remembered in `failed`.
void writeReport(ReportFile& report, std::string_view text);
// Writes what is pending; hands back the report's first failed write.
Error endReportFile(ReportFile& report);
// Puts the file in place; a report with a failed write is removed instead,
// and so is one that could not be put in place, which then counts as failed.
Error commitReportFile(ReportFile& report);
// A new temporary file for `earlier`'s path, to write the report again; the
// earlier file, in place or not, stays to copy from until it is replaced.
Result<ReportFile> reopenReportFile(const ReportFile& earlier);
// Appends bytes [from, to) of what `earlier` wrote, read back from its file.
Error copyReport(ReportFile& report, ReportFile& earlier, std::int64_t from, std::int64_t to);
// Writes the report again, `head` in place of its first `headEnd` bytes and
// the rest copied as written; `headEnd` becomes the end of the new head.
Error rewriteHead(ReportFile& report, std::int64_t& headEnd, std::string_view head);
// Removes the file, written or not.
void discardReportFile(ReportFile& report);
