#pragma once

// The facts that differ between operating systems. Each declaration here has
// one definition in platform-posix.cc and one in platform-win32.cc; nothing
// above this layer knows which one it runs on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"

namespace platform {

extern const PathRules kPathRules;
// The variable that names the user's home directory.
extern const char* const kHomeVariable;

enum class Stream { kOut, kErr };

inline const char* streamName(Stream stream) {
  return stream == Stream::kOut ? "standard output" : "standard error";
}

// Writes bytes unchanged to a file or pipe; a console shows them as UTF-8 text.
// A failed write hands back the system's text, as "write standard output: ...".
Error writeStream(Stream stream, std::string_view text);
bool isConsole(Stream stream);

std::string localTimestamp();  // "YYYY/MM/DD hh:mm:ss"

Result<std::string> executablePath();
std::string environmentVariable(const char* name);  // empty when unset

// An open file or directory. `handle` is the system's own (a descriptor or a
// HANDLE); `path` is how to name it in messages and how to reach it again.
struct File {
  std::intptr_t handle = -1;
  std::string path;
};

// What a listing tells of an entry; kUnknown (a link, or a file system that
// does not say) needs entryIsDirectory. kFile is a regular file, kOther
// anything else (a FIFO, a socket, a device).
enum class EntryKind { kDirectory, kFile, kOther, kUnknown };

struct DirEntry {
  std::string name;
  EntryKind kind;
  // The name exactly as the system listed it, where its own form is not
  // `name` (Windows: UTF-16); for the platform layer alone to reopen it.
  std::wstring systemName;
};

// A failed open still names the path it tried. Opening never blocks, even on
// a FIFO without a writer. The *Entry forms open an entry listed in `dir`
// relative to `dir` itself, by the very name listed.
Result<File> openForReading(const std::string& path);
// How the *Entry forms name an entry in `dir`.
std::string entryPath(const File& dir, const std::string& name);
Result<File> openEntry(const File& dir, const DirEntry& entry);
Result<File> openDirectory(const std::string& path);
Result<File> openDirectoryEntry(const File& dir, const DirEntry& entry);
enum class FileKind { kRegular, kDirectory, kOther };
// What the system says of an open file. A pipe or a device (kOther) has no
// size to tell; its size reads as 0.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::int64_t size = 0;
};
Result<FileStatus> fileStatus(const File& file);
// One read request; 0 bytes read means the end of the file.
Result<std::size_t> readSome(const File& file, char* buffer, std::size_t size);
// Reads that follow wait for a pipe's writer, so that the pipe delivers all
// it is sent, up to the writer's end. A FIFO without a writer still reads as
// empty at once, and a console as empty where reading it would wait for typing.
Error letReadsWait(const File& file);
Error closeFile(File& file);

// Reports are written whole to a name of their own beside `path`, then put in
// its place, so that a reader never sees half of one.
std::string temporaryPathFor(const std::string& path);
// Creates the file, or empties the one that is there.
Result<File> createForWriting(const std::string& path);
Error writeAll(const File& file, std::string_view bytes);
// Puts `from` in the place of `to` in one step, replacing what was there.
Error replaceFile(const std::string& from, const std::string& to);
void removeFile(const std::string& path);

// Identifies a directory, to notice a link that leads back into the walk: the
// volume, and the file's id within it (128 bits on Windows). A file system
// that gives no usable id leaves `known` false; such a directory is never
// taken for a loop.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t nodeHigh = 0;
  std::uint64_t node = 0;
  bool known = false;
  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy misreads the defaulted comparison
  auto operator<=>(const FileId&) const = default;
};

// Lists every entry but "." and "..", in the system's order.
Result<std::vector<DirEntry>> listDirectory(const File& dir);
Result<FileId> fileId(const File& file);
// Follows a link to say whether it leads to a directory.
Result<bool> entryIsDirectory(const File& dir, const DirEntry& entry);

}  // namespace platform
