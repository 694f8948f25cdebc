#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

// Standard output is buffered; everything written to standard error flushes
// it first, so the two streams keep their order on one pipe. The first write
// to standard output that fails is kept: what follows it is dropped, and every
// later call hands it back, so the run ends on it at its next check.

Error printOut(std::string_view text);
// A console sees each report block as soon as it is complete.
Error endReportBlock();
Error flushOut();
// Nowhere is left to report a loss of standard error itself.
void printErr(std::string_view text);

// The line of a fatal report: the local time, the message, a line end.
std::string fatalLine(std::string_view message);
