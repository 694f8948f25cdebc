/*
 * Reads a file piece by piece into the reader's one buffer, so use each piece before asking for
 * the next.
 */
#include "platform/file_pieces.h"

namespace platform {

std::string_view nextPiece(PieceReader& reader) {
  if (reader.error) return {};
  reader.piece.resize(PieceReader::kPieceSize);
  const Result<std::size_t> read = readSome(reader.file, reader.piece.data(), reader.piece.size());
  reader.error = read.error;
  reader.piece.resize(read.value);
  return reader.piece;
}

}  // namespace platform
