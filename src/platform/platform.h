#pragma once

// The facts that differ between operating systems. Each declaration here has
// one definition in platform-posix.cc and one in platform-win32.cc; nothing
// above this layer knows which one it runs on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"

namespace platform {

extern const PathRules kPathRules;
// The variable that names the user's home directory.
extern const char* const kHomeVariable;

// Readies the process before it opens anything: standard streams that were
// closed are kept apart from every file the run opens, and a signal that
// ends the run first removes the files it was writing (on Windows: Ctrl-C,
// Ctrl-Break, closing the console). A signal the run was started to ignore
// stays ignored.
Error prepareProcess();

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
// Where the system keeps temporary files (TMPDIR, else /tmp; on Windows,
// TMP, TEMP or its own choice).
std::string temporaryFolder();

// An open file or directory, closed when it goes out of scope; closeFile
// closes it sooner, for whoever wants to hear that closing failed. `handle` is
// the system's own (a descriptor or a HANDLE), -1 when none is open; `path` is
// how to name it in messages and how to reach it again. Only one owner closes
// a handle, so a File moves and never copies.
struct File {
  File() = default;
  File(std::intptr_t handle, std::string path) : handle(handle), path(std::move(path)) {}
  File(File&& other) noexcept
      : handle(std::exchange(other.handle, -1)), path(std::move(other.path)) {}
  File& operator=(File&& other) noexcept {
    File replaced(std::move(*this));
    handle = std::exchange(other.handle, -1);
    path = std::move(other.path);
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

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
// A file of its own for what the process was handed as standard input,
// named "standard input"; closing it leaves the process's own open.
Result<File> openStandardInput();
// How the *Entry forms name an entry in `dir`.
std::string entryPath(const File& dir, const std::string& name);
// The file's path is built in the room of `pathRoom`, which a sweep lends
// from the record the image is checked into and takes back with the file.
Result<File> openEntry(const File& dir, const DirEntry& entry, std::string pathRoom = {});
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

// A file written under a name of its own in the folder of `path`, to take
// `path`'s place once complete, so that a reader never sees half of one.
struct Replacement {
  File file;              // its `path` is the one to replace, as messages name it
  std::string target;     // the file `path` finally names, its links followed
  std::string temporary;  // the name it is written under, beside `target`
};

// Refuses a `path` that cannot be a file: a directory, a device, and on
// Windows a read-only file; a link to one of them too. One that does not
// exist yet passes.
Error checkReplaceable(const std::string& path);
// The name a file written at `path` finally takes: on POSIX, the one its
// links lead to; on Windows, the full path the system makes of it, without
// the trailing dots and spaces of its last name.
std::string finalPath(const std::string& path);
// Whether two paths spell one name as the file system compares names: byte
// for byte on POSIX, without regard to letter case on Windows.
bool sameName(const std::string& a, const std::string& b);
// Created exclusively under a name no one can foresee, so that nothing planted
// there (a link) is written through. Until it is put in place or discarded, a
// signal that ends the run removes it, and the run still ends by that signal.
// A `path` that is a link is left as it is: its target is what is replaced.
Result<Replacement> createReplacement(const std::string& path);
// A file of the run's own made as a replacement is, beside `path` itself
// even where that is a link, for a link planted in a shared folder to lead
// it nowhere; discarded, never put in place.
Result<Replacement> createTemporary(const std::string& path);
Error writeAll(const File& file, std::string_view bytes);
// Flushed to disk and closed, then put in `path`'s place in one step (on
// Windows, retried for about a second while another program holds `path`);
// removed when that fails.
Error putInPlace(Replacement& replacement);
// Closed and removed.
void discard(Replacement& replacement);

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
