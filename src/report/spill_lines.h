#pragma once

#include <functional>
#include <string_view>

#include "platform/error.h"
#include "report/report_file.h"

// A report that must show later what it was handed first keeps its lines in
// a temporary file of its own, each behind a letter naming its section, and
// reads them back one section at a time, never all in memory.
// The spill of the report written to `out`, made at once: beside it, or for
// standard output in the system's temporary folder, named after `name`.
Result<ReportFile> openSpill(const ReportFile& out, std::string_view name);
// A failed write is the spill's to remember, as any report's is.
void spillTaggedLine(ReportFile& spill, char tag, std::string_view line);
// Calls `line` with each line of `tag`'s section, in the order spilled,
// without its tag and with its line end.
Error forEachSpilledLine(const ReportFile& spill, char tag,
                         const std::function<void(std::string_view)>& line);
