#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdio>

#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace platform {

const PathRules kPathRules = PathRules::kWindows;
const char* const kHomeVariable = "USERPROFILE";

std::wstring utf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::string narrow(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), static_cast<int>(narrow.size()),
                      nullptr, nullptr);
  return narrow;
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

// Takes the last error first, before building the message can change it.
Error systemError(const char* operation, const std::string& path) {
  const DWORD code = GetLastError();
  return {std::string(operation) + " " + path + ": " + describe(code)};
}

// "C:" alone names the drive's current directory, so "C:" and "fw.trx" join
// to "C:fw.trx", not to the root's "C:\fw.trx".
std::string joined(const File& dir, const std::string& name) {
  const std::string& path = dir.path;
  const bool bare = path.empty() || path.ends_with('\\') || path.ends_with('/') ||
                    (path.size() == 2 && path[1] == ':');
  return bare ? path + name : path + '\\' + name;
}

// Beyond MAX_PATH the system takes a path only in the "\\?\" form, which must
// be full and is taken literally; GetFullPathNameW first makes it full and
// resolves "." and ".." as the system does for any shorter path.
std::wstring systemPath(const std::string& path) {
  std::wstring wide = utf16(path);
  constexpr std::size_t kShortEnough = MAX_PATH - 12;  // what CreateDirectory allows
  if (wide.size() < kShortEnough || wide.starts_with(L"\\\\?\\")) return wide;
  std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  full.resize(length);
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC" + full.substr(1);
  return L"\\\\?\\" + full;
}

// Shared every way, so that a file another program holds open, even for
// writing or deleting, can still be checked. Backup semantics let a directory
// open too, as it does on POSIX; links are followed. `operation` names the
// failure.
Result<File> opened(const std::string& path, DWORD access, const char* operation) {
  const HANDLE handle = CreateFileW(systemPath(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {{-1, path}, systemError(operation, path)};
  return {{std::bit_cast<std::intptr_t>(handle), path}, {}};
}

Result<BY_HANDLE_FILE_INFORMATION> information(const File& file) {
  Result<BY_HANDLE_FILE_INFORMATION> info;
  if (!GetFileInformationByHandle(handleOf(file), &info.value)) {
    info.error = systemError("stat", file.path);
  }
  return info;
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
  closeFile(file.value);
  return {{}, error};
}

HANDLE standardHandle(Stream stream) {
  return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

void writeBytes(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
    if (!WriteFile(handle, text.data(), size, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

// A console takes modest pieces, each ending on a whole character.
void writeConsole(HANDLE handle, std::wstring_view text) {
  constexpr std::size_t kPiece = 8192;
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kPiece);
    if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(size), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// Reading a pipe waits for its writer, so only what is already waiting in it
// is read; a pipe with nothing waiting ends like an empty file.
Result<DWORD> readablePipeBytes(const File& file, DWORD wanted) {
  DWORD waiting = 0;
  if (PeekNamedPipe(handleOf(file), nullptr, 0, nullptr, &waiting, nullptr)) {
    return {std::min(waiting, wanted), {}};
  }
  if (GetLastError() == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, systemError("read", file.path)};
}

// How much one read may ask for without waiting: a character device such as
// CON would wait for someone to type, so it reads as empty.
Result<DWORD> readableBytes(const File& file, std::size_t size) {
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  switch (GetFileType(handleOf(file))) {
    case FILE_TYPE_CHAR:
      return {0, {}};
    case FILE_TYPE_PIPE:
      return readablePipeBytes(file, wanted);
    default:
      return {wanted, {}};
  }
}

EntryKind entryKind(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kUnknown;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

// Appends the entries of one batch, a chain of records in `buffer`.
void appendEntries(const char* buffer, std::vector<DirEntry>& entries) {
  for (;;) {
    const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer);
    const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
    if (name != L"." && name != L"..") {
      entries.push_back({utf8(name), entryKind(record->FileAttributes)});
    }
    if (record->NextEntryOffset == 0) return;
    buffer += record->NextEntryOffset;
  }
}

}  // namespace

void writeStream(Stream stream, std::string_view text) {
  const HANDLE handle = standardHandle(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    writeConsole(handle, utf16(text));
  } else {
    writeBytes(handle, text);
  }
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

Result<File> openForReading(const std::string& path) { return opened(path, GENERIC_READ, "open"); }

Result<File> openEntry(const File& dir, const std::string& name) {
  return openForReading(joined(dir, name));
}

Result<File> openDirectory(const std::string& path) {
  return openedDirectory(opened(path, GENERIC_READ, "open"));
}

Result<File> openDirectoryEntry(const File& dir, const std::string& name) {
  return openDirectory(joined(dir, name));
}

Result<std::int64_t> fileSize(const File& file) {
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK) return {0, {}};
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file);
  if (info.error) return {0, info.error};
  return {static_cast<std::int64_t>(info.value.nFileSizeHigh) << 32 | info.value.nFileSizeLow, {}};
}

Result<std::size_t> readSome(const File& file, char* buffer, std::size_t size) {
  const Result<DWORD> readable = readableBytes(file, size);
  if (readable.error || readable.value == 0) return {0, readable.error};
  DWORD count = 0;
  if (ReadFile(handleOf(file), buffer, readable.value, &count, nullptr)) return {count, {}};
  const DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, systemError("read", file.path)};
}

Error closeFile(File& file) {
  const HANDLE handle = handleOf(file);
  file.handle = -1;
  if (!CloseHandle(handle)) return systemError("close", file.path);
  return {};
}

std::string temporaryPathFor(const std::string& path) {
  return path + ".tmp-" + std::to_string(GetCurrentProcessId());
}

Result<File> createForWriting(const std::string& path) {
  const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {{-1, path}, systemError("open", path)};
  return {{std::bit_cast<std::intptr_t>(handle), path}, {}};
}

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

Error replaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return systemError("rename", to);
  }
  return {};
}

void removeFile(const std::string& path) { DeleteFileW(systemPath(path).c_str()); }

// Lists through the open handle, as POSIX lists through the descriptor, so
// the listing is of the very directory that was opened.
Result<std::vector<DirEntry>> listDirectory(const File& dir) {
  constexpr DWORD kBatchBytes = 64 * 1024;
  std::vector<LONGLONG> buffer(kBatchBytes / sizeof(LONGLONG));
  Result<std::vector<DirEntry>> listing;
  FILE_INFO_BY_HANDLE_CLASS batch = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(handleOf(dir), batch, buffer.data(), kBatchBytes)) {
    appendEntries(reinterpret_cast<const char*>(buffer.data()), listing.value);
    batch = FileIdBothDirectoryInfo;
  }
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    listing.error = systemError("read directory", dir.path);
  }
  return listing;
}

// A 64-bit file index is unique within its volume.
Result<FileId> fileId(const File& file) {
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file);
  if (info.error) return {{}, info.error};
  return {{info.value.dwVolumeSerialNumber,
           static_cast<std::uint64_t>(info.value.nFileIndexHigh) << 32 | info.value.nFileIndexLow},
          {}};
}

Result<bool> entryIsDirectory(const File& dir, const std::string& name) {
  const std::string path = joined(dir, name);
  Result<File> file = opened(path, FILE_READ_ATTRIBUTES, "stat");
  if (file.error) return {false, file.error};
  const Result<BY_HANDLE_FILE_INFORMATION> info = information(file.value);
  closeFile(file.value);
  if (info.error) return {false, info.error};
  return {isDirectory(info.value), {}};
}

}  // namespace platform
