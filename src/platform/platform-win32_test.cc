/*
 * Puts tables of paths, error codes and file ids to the Windows decisions and compares each answer
 * with the expected one. No test opens a real file: full paths are handed in as text and error
 * codes as constants. The retry test scripts its attempts but sleeps for real, about a second in
 * its last case. Only the final test asks the system itself, with a made-up handle.
 */
#include "platform/platform-win32.h"

#include <gtest/gtest.h>

#include "platform/utf16-win32.h"

namespace {

using platform::FileId;

TEST(LongPathForm, DecidesOnTheFullPath) {
  // The drive's three characters and 300 more make 303, past MAX_PATH (260). The second row gives
  // a short name with this folder in its full path, so the length of `full` has to count too.
  const std::wstring deep = L"C:\\" + std::wstring(300, L'd');
  const std::wstring share = L"\\\\host\\share\\" + std::wstring(300, L'd');
  struct Case {
    std::wstring given;
    std::wstring full;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"fw.trx", L"C:\\roms\\fw.trx", L"fw.trx"},
      // a short path under a deep current directory
      {L"fw.trx", deep + L"\\fw.trx", L"\\\\?\\" + deep + L"\\fw.trx"},
      {L"fw.trx", share + L"\\fw.trx",
       L"\\\\?\\UNC\\host\\share\\" + std::wstring(300, L'd') + L"\\fw.trx"},
      // a long path whose ".." make it short still needs the full form
      {L"a\\" + std::wstring(300, L'x') + L"\\..\\..\\fw.trx", L"C:\\fw.trx", L"\\\\?\\C:\\fw.trx"},
      {L"\\\\?\\" + deep, L"\\\\?\\" + deep, L"\\\\?\\" + deep},
      {L"\\\\.\\" + deep, L"\\\\.\\" + deep, L"\\\\.\\" + deep},
      {L"\\\\.\\pipe\\fw.trx", L"\\\\.\\pipe\\fw.trx", L"\\\\.\\pipe\\fw.trx"},
      {deep, L"", deep},  // no full form: left to the system
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::longPathForm(c.given, c.full), c.expected) << c.given.size();
  }
}

TEST(LastNameLosesItsEnd, OnlyANameThatEndsInADotOrASpace) {
  // Only the last name counts: in roms.\fw.trx the dot ends an inner name, and a path that ends in
  // a separator has an empty last name.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"roms.", true},
      {L"fw.trx ", true},
      {L"C:\\roms\\fw.trx. .", true},
      {L"C:roms.", true},
      {L"a/b.", true},
      {L"fw.trx", false},
      {L".", false},
      {L"..", false},
      {L"C:\\roms\\..", false},
      {L"roms.\\fw.trx", false},
      {L"C:\\roms\\", false},
      {L"", false},
  };
  for (const auto& [path, loses] : cases) {
    EXPECT_EQ(platform::lastNameLosesItsEnd(path), loses) << platform::utf8(path);
  }
}

TEST(ListingEnded, AnEmptyRootIsAnEmptyListing) {
  // ERROR_FILE_NOT_FOUND is the one code here whose answer turns on the batch: the end on the
  // first call, a failure on a later one.
  const std::tuple<DWORD, bool, bool> cases[] = {
      {ERROR_NO_MORE_FILES, true, true},     {ERROR_NO_MORE_FILES, false, true},
      {ERROR_FILE_NOT_FOUND, true, true},    {ERROR_FILE_NOT_FOUND, false, false},
      {ERROR_ACCESS_DENIED, true, false},    {ERROR_INVALID_PARAMETER, true, false},
      {ERROR_NETNAME_DELETED, false, false},
  };
  for (const auto& [code, first, ended] : cases) {
    EXPECT_EQ(platform::listingEnded(code, first), ended) << code << " " << first;
  }
}

TEST(InformationRefused, OnlyWhatSaysTheKindIsNotKept) {
  for (const DWORD code : {ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION}) {
    EXPECT_TRUE(platform::informationRefused(code)) << code;
  }
  // These tell of access or the connection, not of the kind of information asked for, so they must
  // not lead to an older kind.
  for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_NETNAME_DELETED}) {
    EXPECT_FALSE(platform::informationRefused(code)) << code;
  }
}

// Bytes not named stay 0, which the case of an unknown id relies on; `at` runs from 0 to 15.
FILE_ID_INFO idInfo(ULONGLONG volume, std::initializer_list<std::pair<int, BYTE>> bytes) {
  FILE_ID_INFO info{};
  info.VolumeSerialNumber = volume;
  for (const auto& [at, value] : bytes) info.FileId.Identifier[at] = value;
  return info;
}

TEST(IdOf, TakesAllOfAWideIdAndNoIdAsUnknown) {
  // Byte 0 is the lowest of the id, so 0x2A there gives node 0x2A; byte 15 is the highest, so 0x01
  // there lands in the top byte of nodeHigh.
  const FileId low = platform::idOf(idInfo(0x1122334455667788, {{0, 0x2A}}));
  EXPECT_EQ(low, (FileId{.volume = 0x1122334455667788, .node = 0x2A, .known = true}));
  // ReFS ids that differ only in their upper half are different directories
  const FileId high = platform::idOf(idInfo(0x1122334455667788, {{0, 0x2A}, {15, 0x01}}));
  EXPECT_EQ(high.nodeHigh, 0x0100000000000000u);
  EXPECT_NE(low, high);
  // A volume number alone does not make an id known.
  EXPECT_FALSE(platform::idOf(idInfo(0x1122334455667788, {})).known);

  BY_HANDLE_FILE_INFORMATION info{};
  info.dwVolumeSerialNumber = 0x55667788;
  EXPECT_FALSE(platform::idOf(info).known);
  info.nFileIndexHigh = 0x1;
  info.nFileIndexLow = 0x2A;
  // The high half moves up 32 bits: 0x1 and 0x2A make 0x10000002A.
  EXPECT_EQ(platform::idOf(info),
            (FileId{.volume = 0x55667788, .node = 0x10000002A, .known = true}));
}

// Each attempt hands back the next code of the list, the last one for ever.
struct Attempts {
  // Needs at least one code: with none, size() - 1 wraps round and no longer bounds the index.
  std::vector<DWORD> codes;
  std::size_t made = 0;
  DWORD operator()() { return codes[std::min(made++, codes.size() - 1)]; }
};

TEST(RetriedWhileHeld, WaitsOnlyForAFileHeldByAnother) {
  Attempts locked{{ERROR_LOCK_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SUCCESS}};
  // retriedWhileHeld takes its attempt by value; without std::ref a copy would do the counting and
  // `made` would stay 0 here.
  EXPECT_EQ(platform::retriedWhileHeld(std::ref(locked)), ERROR_SUCCESS);
  EXPECT_EQ(locked.made, 3u);
  Attempts denied{{ERROR_ACCESS_DENIED}};
  EXPECT_EQ(platform::retriedWhileHeld(std::ref(denied)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(denied.made, 1u);
  Attempts held{{ERROR_SHARING_VIOLATION}};  // some second of retries, then it gives up
  EXPECT_EQ(platform::retriedWhileHeld(std::ref(held)), ERROR_SHARING_VIOLATION);
  // The first attempt and 20 retries.
  EXPECT_EQ(held.made, 21u);
}

// A handle the system does not know, as a query that fails: an error, never
// a file that is no regular one.
TEST(FileStatus, AFailedQueryIsAnError) {
  platform::File unknown(0x7ffffff0, "unknown.trx");
  const Result<platform::FileStatus> status = platform::fileStatus(unknown);
  // Set to "none open" before the destructor runs, so that it has no made-up handle to close.
  unknown.handle = -1;
  EXPECT_EQ(status.error.text.rfind("stat unknown.trx: ", 0), 0u) << status.error.text;
}

}  // namespace
