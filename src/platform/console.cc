#include "platform/console.h"

#include <string>
#include <tuple>

#include "platform/platform.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

struct Out {
  std::string buffer;
  Error lost;
};

Out& out() {
  static Out stream;
  return stream;
}

// A loss is kept, to be handed back at the next call on standard output.
Out& flushed() {
  Out& stream = out();
  if (!stream.lost && !stream.buffer.empty()) {
    stream.lost = platform::writeStream(platform::Stream::kOut, stream.buffer);
  }
  stream.buffer.clear();
  return stream;
}

// A copy of the loss only when there is one: asked for every image, and
// even an empty error's copy costs two copies of its texts.
Error lossOf(const Out& stream) { return stream.lost ? stream.lost : Error{}; }

}  // namespace

Error flushOut() { return lossOf(flushed()); }

Error printOut(std::string_view text) {
  Out& stream = out();
  if (stream.lost) return stream.lost;
  stream.buffer += text;
  return stream.buffer.size() >= kBufferSize ? flushOut() : Error{};
}

Error endReportBlock() {
  static const bool console = platform::isConsole(platform::Stream::kOut);
  return console ? flushOut() : lossOf(out());
}

void printErr(std::string_view text) {
  flushed();
  // Nowhere is left to report its loss.
  std::ignore = platform::writeStream(platform::Stream::kErr, text);
}

std::string fatalLine(std::string_view message) {
  std::string line = platform::localTimestamp() + " ";
  line += message;
  if (!line.ends_with('\n')) line += '\n';
  return line;
}
