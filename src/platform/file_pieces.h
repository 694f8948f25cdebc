#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/platform.h"

namespace platform {

// A file read a piece at a time, for a reader that keeps only what it needs.
struct PieceReader {
  static constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

  explicit PieceReader(const File& file) : file(file) {}

  const File& file;
  std::string piece;  // the last piece read
  Error error;        // of the read that failed; the pieces before it stand
};

// The file's next piece, of at most kPieceSize bytes: empty at the end of the
// file, and from a failed read on, which `error` then holds.
std::string_view nextPiece(PieceReader& reader);

}  // namespace platform
