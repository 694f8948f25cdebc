#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/platform.h"

// A report written as the run goes: to standard output for "-", else to a
// temporary file that takes the named one's place only once it is complete.
struct ReportFile {
  std::string path;          // as the option named it
  platform::File temporary;  // not open for standard output
  std::string pending;       // written in large pieces
};

bool toStandardOutput(const ReportFile& report);
// Creates the temporary file at once, so that a path that cannot be written
// ends the run before any image is checked.
Result<ReportFile> openReportFile(const std::string& path);
Error writeReport(ReportFile& report, std::string_view text);
// Writes what is pending and puts the file in place.
Error closeReportFile(ReportFile& report);
