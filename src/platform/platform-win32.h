#pragma once

// The decisions of the Windows side, apart from the calls that carry them
// out, so that tests can put to them what only some systems would show.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The form in which a path reaches CreateFileW: as given while it and its
// full form `full` (GetFullPathNameW's, "" when there is none) fit within
// MAX_PATH; beyond, the "\\?\" form of the full path, which has no such limit
// and which the system takes literally.
std::wstring longPathForm(const std::wstring& given, std::wstring_view full);
// The "\\?\" form of the full path `full`: the system takes it literally,
// trimming no name and taking none for a device.
std::wstring literalForm(std::wstring_view full);
// Whether Win32 would drop the end of `path`'s last name: the dots and
// spaces it ends in, unless it is made of nothing else ("." and "..").
bool lastNameLosesItsEnd(std::wstring_view path);

// Whether a listing call that failed with `code` has listed everything: past
// the last batch, or, on the first call, a directory without any entry (an
// empty volume root has not even "." and "..").
bool listingEnded(DWORD code, bool firstBatch);

// Whether a file system refused a kind of information it does not keep, so
// that an older kind must serve.
bool informationRefused(DWORD code);

// A directory's id from the 128-bit form (ReFS ids need all of it) and from
// the older 64-bit index. An id of 0 is no id at all.
FileId idOf(const FILE_ID_INFO& info);
FileId idOf(const BY_HANDLE_FILE_INFORMATION& info);

// Whether the system lacked the handles or the memory for a request, which
// fewer requests at once may not.
bool isOutOfResources(DWORD code);

// Another program may hold a file unshared, or part of it locked, for a
// moment: a virus scanner, or a build step still closing what it wrote.
bool heldByAnother(DWORD code);

// Repeats `attempt`, which gives 0 or a system error code, for about a second
// while the file is held by another program; gives the last code.
template <typename Attempt>
DWORD retriedWhileHeld(Attempt attempt) {
  constexpr int kRetries = 20;
  constexpr DWORD kPauseMilliseconds = 50;
  DWORD code = attempt();
  for (int retry = 0; retry < kRetries && heldByAnother(code); ++retry) {
    Sleep(kPauseMilliseconds);
    code = attempt();
  }
  return code;
}

}  // namespace platform
