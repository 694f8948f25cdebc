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

void flushOut() {
  platform::writeStream(platform::Stream::kOut, outBuffer());
  outBuffer().clear();
}

}  // namespace

void printOut(std::string_view text) {
  outBuffer() += text;
  if (outBuffer().size() >= kBufferSize) flushOut();
}

void endReportBlock() {
  static const bool console = platform::isConsole(platform::Stream::kOut);
  if (console) flushOut();
}

void printErr(std::string_view text) {
  flushOut();
  platform::writeStream(platform::Stream::kErr, text);
}

void exitWith(int status) {
  flushOut();
  std::exit(status);
}

void fatal(std::string_view message) {
  std::string line = platform::localTimestamp() + " ";
  line += message;
  if (!line.ends_with('\n')) line += '\n';
  printErr(line);
  exitWith(1);
}
