#include <windows.h>

#include <cwchar>
#include <filesystem>

#include "platform/utf16-win32.h"
#include "process.h"

using platform::utf16;

// -1 as a Windows exit code; wine hands it to a POSIX shell as 255.
const long long kErrorStatus = 4294967295;
const char* const kExecutableSuffix = ".exe";

// ERROR_INVALID_FUNCTION, in Windows' words or in wine's.
std::string directoryReadText() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine ? "Invalid function." : "Incorrect function.";
}

namespace {

// The C runtime splits the command line back into the same arguments:
// backslashes are literal unless a quote follows them.
std::wstring quotedArgument(std::wstring_view argument) {
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    result.append(backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

std::wstring commandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    line += quotedArgument(utf16(argument));
  }
  return line;
}

// Variable names on Windows ignore letter case.
bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's variables, less those that `overrides` sets, then those.
std::wstring environmentBlock(const Environment& overrides) {
  std::wstring block;
  wchar_t* const strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
    const std::wstring_view variable = entry;
    // A leading "=" belongs to the name, as in "=C:=C:\work".
    const std::wstring_view name = variable.substr(0, variable.find(L'=', 1));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || sameName(utf16(key), name);
    if (!replaced) block.append(variable) += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [key, value] : overrides) {
    block.append(utf16(key)).append(L"=").append(utf16(value)) += L'\0';
  }
  return block + L'\0';
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return CreateFileW(utf16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void removeTreeAt(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring entry = path + L'\\' + found.cFileName;
      const DWORD attributes = found.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!RemoveDirectoryW(entry.c_str())) DeleteFileW(entry.c_str());  // the link alone
      } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        removeTreeAt(entry);
      } else {
        DeleteFileW(entry.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

Outcome runProcess(const Launch& launch) {
  const bool merged = launch.errPath == launch.outPath;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable(launch.outPath, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError =
      merged ? startup.hStdOutput : inheritable(launch.errPath, GENERIC_WRITE, CREATE_ALWAYS);
  std::wstring line = commandLine(launch.arguments);
  std::wstring environment = environmentBlock(launch.environment);
  PROCESS_INFORMATION process{};
  // No console of its own, so its standard handles are the files alone. (Under
  // wine a console is a conhost process, which would keep the files open a
  // moment after the program has ended.) Wine now and then fails to start a
  // process before any of its code has run (ERROR_INTERNAL_ERROR, about once
  // in a few thousand starts here): no outcome of the program, so it is tried
  // again.
  BOOL created = FALSE;
  DWORD failure = ERROR_INTERNAL_ERROR;
  for (int attempt = 0; attempt < 3 && !created && failure == ERROR_INTERNAL_ERROR; ++attempt) {
    created = CreateProcessW(utf16(launch.program).c_str(), line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(),
                             utf16(launch.workingDirectory).c_str(), &startup, &process);
    failure = GetLastError();
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  if (!merged) CloseHandle(startup.hStdError);
  Outcome outcome;
  if (!created) {
    outcome.status = -1000;
    outcome.err = "CreateProcessW failed with error " + std::to_string(failure);
    return outcome;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  outcome.status = status;
  outcome.out = captured(launch.outPath);
  outcome.err = merged ? "" : captured(launch.errPath);
  return outcome;
}

// std::filesystem stops at MAX_PATH here (the C runtime's directory reading
// does), and the deep trees of the tests go far beyond it; the "\\?\" form
// does not.
void removeTree(const std::string& path) { removeTreeAt(L"\\\\?\\" + utf16(path)); }
