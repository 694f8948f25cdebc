#pragma once

#include <string_view>

#include "platform/error.h"

// Standard output is buffered; everything written to standard error, and the
// exit, flushes it first, so the two streams keep their order on one pipe. A
// write to standard output that fails is a fatal report.

void printOut(std::string_view text);
// A console sees each report block as soon as it is complete.
void endReportBlock();
void printErr(std::string_view text);

[[noreturn]] void exitWith(int status);
// The one way a run ends on a problem: a timestamped line, exit status 1.
[[noreturn]] void fatal(std::string_view message);

inline void checkErr(const Error& error) {
  if (error) fatal(error.text);
}
