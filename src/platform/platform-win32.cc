#include "platform/platform-win32.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/platform.h"
#include "platform/removal_list.h"
#include "platform/utf16-win32.h"

namespace platform {

const PathRules kPathRules = PathRules::kWindows;
const char* const kHomeVariable = "USERPROFILE";

std::wstring literalForm(std::wstring_view full) {
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return std::wstring(full);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC" + std::wstring(full.substr(1));
  return L"\\\\?\\" + std::wstring(full);
}

std::wstring longPathForm(const std::wstring& given, std::wstring_view full) {
  constexpr std::size_t kShortEnough = MAX_PATH - 12;  // what CreateDirectory allows
  const bool fits = given.size() < kShortEnough && full.size() < kShortEnough;
  if (fits || full.empty() || given.starts_with(L"\\\\?\\")) return given;
  return literalForm(full);
}

bool lastNameLosesItsEnd(std::wstring_view path) {
  const std::wstring_view name = path.substr(path.find_last_of(L"\\/:") + 1);
  return (name.ends_with(L'.') || name.ends_with(L' ')) &&
         name.find_first_not_of(L". ") != std::wstring_view::npos;
}

bool listingEnded(DWORD code, bool firstBatch) {
  return code == ERROR_NO_MORE_FILES || (firstBatch && code == ERROR_FILE_NOT_FOUND);
}

bool informationRefused(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION;
}

FileId idOf(const FILE_ID_INFO& info) {
  FileId id{.volume = info.VolumeSerialNumber};
  const auto* bytes = info.FileId.Identifier;  // least significant byte first
  std::memcpy(&id.node, bytes, sizeof id.node);
  std::memcpy(&id.nodeHigh, bytes + sizeof id.node, sizeof id.nodeHigh);
  id.known = id.node != 0 || id.nodeHigh != 0;
  return id;
}

FileId idOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const std::uint64_t index =
      static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return {.volume = info.dwVolumeSerialNumber, .node = index, .known = index != 0};
}

bool heldByAnother(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

bool isOutOfResources(DWORD code) {
  return code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY ||
         code == ERROR_OUTOFMEMORY || code == ERROR_NO_SYSTEM_RESOURCES ||
         code == ERROR_NONPAGED_SYSTEM_RESOURCES || code == ERROR_PAGED_SYSTEM_RESOURCES ||
         code == ERROR_COMMITMENT_LIMIT;
}

namespace {

HANDLE handleOf(const File& file) { return std::bit_cast<HANDLE>(file.handle); }

// The system's text for `code`, without the line end it comes with.
std::string describe(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view view(text, length);
  while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ')) {
    view.remove_suffix(1);
  }
  std::string description = view.empty() ? "error " + std::to_string(code) : utf8(view);
  LocalFree(text);
  return description;
}

// The last error unless `code` is given, taken before building the message
// can change it.
Error systemError(const char* operation, const std::string& path, DWORD code = GetLastError()) {
  std::string text = describe(code);
  return {std::string(operation) + " " + path + ": " + text, std::move(text),
          isOutOfResources(code)};
}

std::string joined(const File& dir, const std::string& name) {
  return joinedPath(dir.path, name, PathRules::kWindows);
}

// The path as the system makes it full, resolving "." and ".." and the
// current directory (of the drive it names); "" when it cannot.
std::wstring fullPath(const std::wstring& path) {
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(length < full.size() ? length : 0);
  return full;
}

std::wstring systemPath(const std::string& path) {
  const std::wstring wide = utf16(path);
  return longPathForm(wide, fullPath(wide));
}

// `path` for the system to take exactly as given, as the entries a sweep
// lists are: a last name that ends in a dot or a space (one a Linux copy or
// WSL can make) is that name, not the one Win32 would trim it to. Its folder
// is made full as any path is; the name joins it in the literal form.
std::wstring literalPath(const std::string& path) {
  const std::wstring wide = utf16(path);
  const bool literal = wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\");
  if (literal || !lastNameLosesItsEnd(wide)) return systemPath(path);
  const std::string_view folder = directoryPart(path, kPathRules);
  std::wstring full = fullPath(folder.empty() ? L"." : utf16(folder));
  if (full.empty()) return systemPath(path);
  if (!full.ends_with(L'\\')) full += L'\\';
  return literalForm(full + utf16(baseName(path, kPathRules)));
}

// Shared every way, so that a file another program holds open, even for
// writing or deleting, can still be checked.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Result<File> fileOrError(DWORD code, HANDLE handle, std::string path, const char* operation) {
  if (code != ERROR_SUCCESS) return {{-1, path}, systemError(operation, path, code)};
  return {{std::bit_cast<std::intptr_t>(handle), std::move(path)}, {}};
}

// Backup semantics let a directory open too, as it does on POSIX; links are
// followed. `operation` names the failure.
Result<File> opened(const std::wstring& name, const std::string& path, DWORD access,
                    const char* operation) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD code = retriedWhileHeld([&] {
    handle = CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  });
  return fileOrError(code, handle, path, operation);
}

// Opens `entry` relative to the open directory `dir`, as openat does, by the
// very name the listing gave: no path text is parsed on the way, so a name
// ending in a dot or a space, a name that Win32 paths take for a device
// ("nul.trx", "aux") or one beyond what UTF-8 can say is the entry itself,
// at any depth. The options are those of CreateFileW with backup semantics;
// the name is matched with its letter case, as listed.
DWORD openAt(HANDLE dir, const std::wstring& name, ACCESS_MASK access, HANDLE& handle) {
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  UNICODE_STRING text{bytes, bytes, const_cast<wchar_t*>(name.c_str())};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, 0, dir, nullptr);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = NtCreateFile(
      &handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr, 0,
      kShareAll, FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
  return result < 0 ? RtlNtStatusToDosError(result) : ERROR_SUCCESS;
}

Result<File> openedEntry(const File& dir, const DirEntry& entry, ACCESS_MASK access,
                         const char* operation, std::string pathRoom = {}) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD code =
      retriedWhileHeld([&] { return openAt(handleOf(dir), entry.systemName, access, handle); });
  assignJoinedPath(pathRoom, dir.path, entry.name, PathRules::kWindows);
  return fileOrError(code, handle, std::move(pathRoom), operation);
}

Result<BY_HANDLE_FILE_INFORMATION> information(const File& file) {
  Result<BY_HANDLE_FILE_INFORMATION> info;
  if (!GetFileInformationByHandle(handleOf(file), &info.value)) {
    info.error = systemError("stat", file.path);
  }
  return info;
}

// What the system says `file` is (FILE_TYPE_DISK, _CHAR, _PIPE): a query that
// fails, as it may for want of handles or memory, is an error of its own,
// never a kind of file.
Result<DWORD> fileType(const File& file) {
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handleOf(file));
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return {type, systemError("stat", file.path)};
  }
  return {type, {}};
}

bool isDirectory(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<File> openedDirectory(Result<File> file) {
  if (file.error) return file;
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file.value);
  if (!info.error && isDirectory(info.value)) return file;
  Error error = info.error;
  if (!error) {
    SetLastError(ERROR_DIRECTORY);
    error = systemError("open", file.value.path);
  }
  return {{}, error};
}

RemovalList<wchar_t> removals;

// Ctrl-C, Ctrl-Break and closing the console end the run; what the handler
// hands on to the system's own ends it as before.
BOOL WINAPI removeAndEnd(DWORD /*event*/) {
  removeArmed(removals, [](const wchar_t* name) { DeleteFileW(name); });
  return FALSE;
}

HANDLE standardHandle(Stream stream) {
  return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Nothing ends a writer to a closed pipe here, as SIGPIPE does on POSIX: that
// fails like any other write ("The pipe is being closed.").
Error writeBytes(HANDLE handle, Stream stream, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
    if (!WriteFile(handle, text.data(), size, &written, nullptr)) {
      return systemError("write", streamName(stream));
    }
    text.remove_prefix(written);
  }
  return {};
}

// A console takes modest pieces, each ending on a whole character.
Error writeConsole(HANDLE handle, Stream stream, std::wstring_view text) {
  constexpr std::size_t kPiece = 8192;
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kPiece);
    if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(size), &written, nullptr)) {
      return systemError("write", streamName(stream));
    }
    text.remove_prefix(written);
  }
  return {};
}

// How much one read may ask for: a character device such as CON would wait
// for someone to type, so it reads as empty.
DWORD readableBytes(const File& file, std::size_t size) {
  if (GetFileType(handleOf(file)) == FILE_TYPE_CHAR) return 0;
  return static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
}

EntryKind entryKind(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kUnknown;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  return EntryKind::kFile;
}

// Appends the entries of one batch, a chain of records in `buffer`.
void appendEntries(const char* buffer, std::vector<DirEntry>& entries) {
  for (;;) {
    const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer);
    std::wstring name(record->FileName, record->FileNameLength / sizeof(wchar_t));
    if (name != L"." && name != L"..") {
      entries.push_back({utf8(name), entryKind(record->FileAttributes), std::move(name)});
    }
    if (record->NextEntryOffset == 0) return;
    buffer += record->NextEntryOffset;
  }
}

}  // namespace

File::~File() {
  if (handle != -1) CloseHandle(handleOf(*this));
}

// A file the run opens never takes the number of a closed standard handle,
// as it would take a closed descriptor on POSIX.
Error prepareProcess() {
  SetConsoleCtrlHandler(removeAndEnd, TRUE);
  return {};
}

// A program started without standard handles has no output to lose; only its
// exit code is asked for.
Error writeStream(Stream stream, std::string_view text) {
  const HANDLE handle = standardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return writeConsole(handle, stream, utf16(text));
  return writeBytes(handle, stream, text);
}

bool isConsole(Stream stream) {
  DWORD mode = 0;
  return GetConsoleMode(standardHandle(stream), &mode) != 0;
}

std::string localTimestamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  return text;
}

// The buffer grows until the whole path fits, for paths beyond MAX_PATH.
Result<std::string> executablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {{}, {"program path: " + describe(GetLastError())}};
    if (length < path.size()) {
      path.resize(length);
      return {utf8(path), {}};
    }
    path.resize(path.size() * 2);
  }
}

std::string environmentVariable(const char* name) {
  const std::wstring wideName = utf16(name);
  std::wstring value(GetEnvironmentVariableW(wideName.c_str(), nullptr, 0), L'\0');
  if (value.empty()) return {};
  const DWORD length =
      GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return utf8(value);
}

std::string temporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  folder.resize(length < folder.size() ? length : 0);
  return folder.empty() ? "." : utf8(folder);
}

std::string entryPath(const File& dir, const std::string& name) { return joined(dir, name); }

Result<File> openForReading(const std::string& path) {
  return opened(literalPath(path), path, GENERIC_READ, "open");
}

Result<File> openStandardInput() {
  const HANDLE process = GetCurrentProcess();
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD code = DuplicateHandle(process, GetStdHandle(STD_INPUT_HANDLE), process, &handle, 0,
                                     FALSE, DUPLICATE_SAME_ACCESS)
                         ? ERROR_SUCCESS
                         : GetLastError();
  return fileOrError(code, handle, "standard input", "open");
}

Result<File> openEntry(const File& dir, const DirEntry& entry, std::string pathRoom) {
  return openedEntry(dir, entry, GENERIC_READ, "open", std::move(pathRoom));
}

Result<File> openDirectory(const std::string& path) {
  return openedDirectory(opened(literalPath(path), path, GENERIC_READ, "open"));
}

Result<File> openDirectoryEntry(const File& dir, const DirEntry& entry) {
  return openedDirectory(openedEntry(dir, entry, GENERIC_READ, "open"));
}

Result<FileStatus> fileStatus(const File& file) {
  const Result<DWORD> type = fileType(file);
  if (type.error) return {{}, type.error};
  if (type.value != FILE_TYPE_DISK) return {{FileKind::kOther, 0}, {}};
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file);
  if (info.error) return {{}, info.error};
  return {{isDirectory(info.value) ? FileKind::kDirectory : FileKind::kRegular,
           static_cast<std::int64_t>(info.value.nFileSizeHigh) << 32 | info.value.nFileSizeLow},
          {}};
}

// Reading a pipe waits for its writer; the writer's end is the end of the file.
Result<std::size_t> readSome(const File& file, char* buffer, std::size_t size) {
  const DWORD readable = readableBytes(file, size);
  if (readable == 0) return {0, {}};
  DWORD count = 0;
  const DWORD code = retriedWhileHeld([&] {
    return ReadFile(handleOf(file), buffer, readable, &count, nullptr) ? ERROR_SUCCESS
                                                                       : GetLastError();
  });
  // ERROR_MORE_DATA: a message longer than the buffer, the rest to follow.
  if (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) return {count, {}};
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, systemError("read", file.path, code)};
}

// Reads of a pipe wait here anyway.
Error letReadsWait(const File& /*file*/) { return {}; }

Error closeFile(File& file) {
  const HANDLE handle = handleOf(file);
  file.handle = -1;
  if (!CloseHandle(handle)) return systemError("close", file.path);
  return {};
}

// A directory, a device (NUL, CON, or nul.json where the system takes that
// for NUL) or a read-only file cannot take a report's place.
Error checkReplaceable(const std::string& path) {
  Result<File> file = opened(systemPath(path), path, FILE_READ_ATTRIBUTES, "open");
  if (file.error) return {};  // what cannot be reached is said when the file is created
  Error refusal;
  if (GetFileType(handleOf(file.value)) != FILE_TYPE_DISK) {
    refusal = {"open " + path + ": not a regular file", "not a regular file"};
  } else if (const Result<BY_HANDLE_FILE_INFORMATION> info = information(file.value); info.error) {
    refusal = info.error;
  } else if (isDirectory(info.value) ||
             (info.value.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refusal = systemError("open", path, ERROR_ACCESS_DENIED);
  }
  return refusal;
}

// What the system makes of the name: relative to the current directory of
// its drive, "." and ".." resolved, the trailing dots and spaces of its last
// name dropped.
std::string finalPath(const std::string& path) {
  const std::wstring full = fullPath(utf16(path));
  return full.empty() ? path : utf8(full);
}

// The ordinal comparison NTFS makes, each character upper-cased alone.
bool sameName(const std::string& a, const std::string& b) {
  const std::wstring wideA = utf16(a);
  const std::wstring wideB = utf16(b);
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

// Shared for deleting, so that a console's control handler can remove it
// while it is still open. The name is armed before the file exists, so that
// the handler knows of every file there is.
Result<Replacement> createReplacement(const std::string& path) {
  constexpr int kAttempts = 100;
  std::random_device random;
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kAttempts && code == ERROR_FILE_EXISTS; ++attempt) {
    const std::uint64_t draw = std::uint64_t{random()} << 32 | random();
    std::string temporary = temporaryNameBeside(path, draw, kPathRules);
    const std::wstring name = systemPath(temporary);
    arm(removals, name);
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return {{{std::bit_cast<std::intptr_t>(handle), path}, path, std::move(temporary)}, {}};
    }
    code = GetLastError();
    disarm(removals, name);
  }
  return {{{-1, path}, {}, {}}, systemError("open", path, code)};
}

// Links are not followed here in any case.
Result<Replacement> createTemporary(const std::string& path) { return createReplacement(path); }

Error writeAll(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handleOf(file), bytes.data(), size, &written, nullptr)) {
      return systemError("write", file.path);
    }
    bytes.remove_prefix(written);
  }
  return {};
}

// A program that holds the older report open (a log viewer, an indexer)
// keeps it from being replaced for a moment.
Error putInPlace(Replacement& replacement) {
  File& file = replacement.file;
  Error error;
  if (!FlushFileBuffers(handleOf(file))) error = systemError("write", file.path);
  if (!CloseHandle(handleOf(file)) && !error) error = systemError("write", file.path);
  file.handle = -1;
  const std::wstring temporary = systemPath(replacement.temporary);
  if (!error) {
    const std::wstring target = systemPath(replacement.target);
    // A held file may also be one that access is denied to, for as long as
    // it is held.
    DWORD code = ERROR_SUCCESS;
    retriedWhileHeld([&] {
      const bool moved = MoveFileExW(temporary.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      code = moved ? ERROR_SUCCESS : GetLastError();
      return code == ERROR_ACCESS_DENIED ? DWORD{ERROR_SHARING_VIOLATION} : code;
    });
    if (code != ERROR_SUCCESS) error = systemError("rename", file.path, code);
  }
  if (error) DeleteFileW(temporary.c_str());
  disarm(removals, temporary);
  return error;
}

void discard(Replacement& replacement) {
  if (replacement.file.handle != -1) CloseHandle(handleOf(replacement.file));
  replacement.file.handle = -1;
  const std::wstring temporary = systemPath(replacement.temporary);
  DeleteFileW(temporary.c_str());
  disarm(removals, temporary);
}

// Lists through the open handle, as POSIX lists through the descriptor, so
// the listing is of the very directory that was opened. The full records are
// the ones every file system gives, network and redirected ones included.
Result<std::vector<DirEntry>> listDirectory(const File& dir) {
  constexpr DWORD kBatchBytes = 64 * 1024;
  std::vector<LONGLONG> buffer(kBatchBytes / sizeof(LONGLONG));
  Result<std::vector<DirEntry>> listing;
  // Room for a folder of a release's size at once, rather than moving every
  // entry each time the list doubles; the list lasts until it is sorted.
  constexpr std::size_t kListingRoom = 256;
  listing.value.reserve(kListingRoom);
  FILE_INFO_BY_HANDLE_CLASS batch = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(handleOf(dir), batch, buffer.data(), kBatchBytes)) {
    appendEntries(reinterpret_cast<const char*>(buffer.data()), listing.value);
    batch = FileFullDirectoryInfo;
  }
  if (!listingEnded(GetLastError(), batch == FileFullDirectoryRestartInfo)) {
    listing.error = systemError("read directory", dir.path);
  }
  return listing;
}

// The 128-bit id where the file system has it, else the 64-bit index.
Result<FileId> fileId(const File& file) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handleOf(file), FileIdInfo, &id, sizeof id)) {
    return {idOf(id), {}};
  }
  if (!informationRefused(GetLastError())) return {{}, systemError("stat", file.path)};
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file);
  if (info.error) return {{}, info.error};
  return {idOf(info.value), {}};
}

Result<bool> entryIsDirectory(const File& dir, const DirEntry& entry) {
  Result<File> file = openedEntry(dir, entry, FILE_READ_ATTRIBUTES, "stat");
  if (file.error) return {false, file.error};
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file.value);
  if (info.error) return {false, info.error};
  return {isDirectory(info.value), {}};
}

}  // namespace platform
