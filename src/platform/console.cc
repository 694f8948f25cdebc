#include "platform/console.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

std::string& outBuffer() {
  static std::string buffer;
  return buffer;
}

// What could not be delivered is dropped; the error ends the run.
Error flushOut() {
  Error error = platform::writeStream(platform::Stream::kOut, outBuffer());
  outBuffer().clear();
  return error;
}

}  // namespace

void printOut(std::string_view text) {
  outBuffer() += text;
  if (outBuffer().size() >= kBufferSize) checkErr(flushOut());
}

void endReportBlock() {
  static const bool console = platform::isConsole(platform::Stream::kOut);
  if (console) checkErr(flushOut());
}

// A report that standard output was lost follows the text, which may be the
// report of what ended the run.
void printErr(std::string_view text) {
  const Error lost = flushOut();
  platform::writeStream(platform::Stream::kErr, text);  // nowhere left to report its loss
  checkErr(lost);
}

// "OK" and status 0 stand only when the report has been delivered.
void exitWith(int status) {
  checkErr(flushOut());
  std::exit(status);
}

void fatal(std::string_view message) {
  std::string line = platform::localTimestamp() + " ";
  line += message;
  if (!line.ends_with('\n')) line += '\n';
  printErr(line);
  exitWith(1);
}
