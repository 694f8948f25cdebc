// Cases where Windows has rules of its own: drive and device path forms,
// UTF-16 names, the USERPROFILE home, pipes, and files other programs hold.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "fixture.h"
#include "platform/utf16-win32.h"
#include "report/junit_report.h"
#include "report/version.h"

namespace {

using platform::utf16;
using WindowsEndToEnd = EndToEnd;

// The drive of `path`, such as "C:".
std::string driveOf(const fs::path& path) { return utf8(path).substr(0, 2); }

std::string withSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The "\\?\" form, which makes a name exactly as written, even one that
// other Win32 paths would change.
fs::path literal(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

TEST_F(WindowsEndToEnd, EveryPathFormNamesTheImageByItsBaseName) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  const std::string absolute = utf8(dir / "roms" / "fw.trx");
  const std::string drive = driveOf(dir);
  const std::pair<fs::path, std::string> cases[] = {
      // working directory, -f
      {dir, "roms\\fw.trx"},
      {dir, "roms/fw.trx"},
      {dir, drive + "roms\\fw.trx"},  // from the drive's current directory
      {dir / "roms", drive + "fw.trx"},
      {dir, absolute.substr(2)},  // from the current drive's root
      {dir, withSlashes(absolute)},
      {dir, R"(\\?\)" + absolute},
      {dir, R"(\\.\)" + absolute},
  };
  const std::string products = catalogue();
  for (const auto& [where, path] : cases) {
    workingDirectory = where;
    const Outcome outcome = run({"-c", products, "-f", path});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n") << path;
    EXPECT_EQ(outcome.err, "") << path;
    EXPECT_EQ(outcome.status, 0) << path;
  }
}

// A directory named like an image opens and fails on its header, with the
// path it was reached by: "\" added unless the directory ends in a separator
// or is a bare drive, whose "C:old.trx" is in the drive's current directory.
TEST_F(WindowsEndToEnd, SweptPathsExtendTheDirectoryAsGiven) {
  fs::create_directories(dir / "roms" / "old.trx");
  const std::string drive = driveOf(dir);
  struct Case {
    fs::path where;
    std::string given;
    std::string reached;
  };
  const Case cases[] = {
      // working directory, -d, the path in the message
      {dir, "roms", "roms\\old.trx"},           {dir, "roms\\", "roms\\old.trx"},
      {dir, "roms/", "roms/old.trx"},           {dir / "roms", ".", ".\\old.trx"},
      {dir / "roms", drive, drive + "old.trx"},
  };
  const std::string products = catalogue();
  for (const Case& c : cases) {
    workingDirectory = c.where;
    const Outcome outcome = run({"-c", products, "-d", c.given});
    EXPECT_EQ(outcome.out, kOpening) << c.given;
    EXPECT_EQ(fatalMessage(outcome.err), "read " + c.reached + ": " + directoryReadText() + "\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

// By UTF-8 bytes "ß" (U+00DF) < "Ａ" (U+FF21) < "😀" (U+1F600); by UTF-16
// units the emoji, a surrogate pair, would come before "Ａ".
TEST_F(WindowsEndToEnd, NonAsciiNamesAreSweptInUtf8OrderAndChecked) {
  const fs::path folder = dir / fs::u8path("Prüfung");
  for (const char* name : {"😀.trx", "Ａ.trx", "ß.trx"}) {
    writeImage(folder / fs::u8path(name), "DEMO-1", 14680064);
  }
  const fs::path products = dir / fs::u8path("Katalog-ü") / "products.json";
  writeFile(products, kDemoCatalogue);
  for (const std::string& given : {std::string("Prüfung"), utf8(folder)}) {
    const Outcome outcome = run({"-c", utf8(products), "-d", given});
    EXPECT_EQ(outcome.out, block("ß.trx", "DEMO-1", kDemoFits) +
                               block("Ａ.trx", "DEMO-1", kDemoFits) +
                               block("😀.trx", "DEMO-1", kDemoFits) + "OK\n");
    EXPECT_EQ(outcome.status, 0);
  }
  const Outcome single = run({"-c", utf8(products), "-f", "Prüfung\\ß.trx"});
  EXPECT_EQ(single.out, block("ß.trx", "DEMO-1", kDemoFits) + "OK\n");
  const Outcome missing = run({"-c", utf8(products), "-f", "Prüfung\\fehlt-ü.trx"});
  EXPECT_TRUE(fatalMessage(missing.err).starts_with("open Prüfung\\fehlt-ü.trx: ")) << missing.err;
}

// HOME means nothing to Windows, even when it is set.
TEST_F(WindowsEndToEnd, WorkspaceFallbackIsUnderUserProfileNotHome) {
  program = programCopy("");
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const fs::path profile = dir / "profile";
  writeFile(profile / "go" / "src" / "ostrel-utils" / "products.json", kDemoCatalogue);
  writeFile(home / "go" / "src" / "ostrel-utils" / "products.json", "[]");
  const Outcome outcome = run({"-f", "fw.trx"}, {{"USERPROFILE", utf8(profile)}});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// A named pipe of this test's own, which the test serves as its writer.
std::string pipeName(std::string_view name) {
  return R"(\\.\pipe\rsv-e2e-)" + std::to_string(GetCurrentProcessId()) + "-" + std::string(name);
}

HANDLE servePipe(const std::string& pipe) {
  return CreateNamedPipeW(utf16(pipe).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                          PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
}

// An image on a pipe tells no size; it is not read, so nothing waits for a
// writer that never writes.
TEST_F(WindowsEndToEnd, ImageOnAPipeIsFatalAtOnce) {
  const std::string pipe = pipeName("fw.trx");
  const HANDLE server = servePipe(pipe);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const Outcome outcome = run({"-c", catalogue(), "-f", pipe});
  CloseHandle(server);
  EXPECT_EQ(outcome.out, kOpening);
  EXPECT_EQ(fatalMessage(outcome.err), "read " + pipe + ": not a regular file\n");
  EXPECT_EQ(outcome.status, 1);
}

// A catalogue on a pipe is read until its writer closes it, however late the
// writer writes.
TEST_F(WindowsEndToEnd, CatalogueOnAPipeIsReadToItsWritersEnd) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  struct Case {
    std::string_view content;
    std::string out;
    std::string message;
    long long status;
  };
  const Case cases[] = {
      {kDemoCatalogue, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n", "", 0},
      {"", "", "unexpected end of JSON input\n", 1},  // a writer that writes nothing
  };
  for (const Case& c : cases) {
    const std::string pipe = pipeName("products.json");
    const HANDLE server = servePipe(pipe);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::thread writer([&] {
      ConnectNamedPipe(server, nullptr);
      Sleep(500);
      DWORD written = 0;
      if (!c.content.empty()) {
        WriteFile(server, c.content.data(), static_cast<DWORD>(c.content.size()), &written,
                  nullptr);
      }
      FlushFileBuffers(server);
      CloseHandle(server);
    });
    const Outcome outcome = run({"-c", pipe, "-f", utf8(dir / "fw.trx")});
    writer.join();
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err.empty() ? "" : fatalMessage(outcome.err), c.message);
    EXPECT_EQ(outcome.status, c.status);
  }
}

// Another program writing to an image, or about to rename it, shares it for
// reading only; the check must not need more.
TEST_F(WindowsEndToEnd, ImageHeldOpenByAnotherProgramIsChecked) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const HANDLE held = CreateFileW((dir / "fw.trx").c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "fw.trx")});
  CloseHandle(held);
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// Names that only the "\\?\" form and other systems make: a trailing dot or
// space, which Win32 paths drop, and device names, which they take for the
// device. Each is checked as the entry it is (the native build makes the same
// tree in scripts/test and prints the same).
TEST_F(WindowsEndToEnd, NamesThatWin32PathsWouldChangeAreCheckedAsListed) {
  const fs::path top = literal(dir / "td");
  const std::int64_t fits = 14680064;
  const std::int64_t tooBig = kDemoMax + 1024;
  writeImage(top / "roms" / "ok.trx", "DEMO-1", fits);
  writeImage(top / "roms." / "too-big.trx", "DEMO-1", tooBig);
  writeImage(top / "roms " / "in-space.trx", "DEMO-1", fits);
  for (const char* device : {"aux", "con", "com1", "lpt1"}) {
    writeImage(top / device / (std::string("in-") + device + ".trx"), "DEMO-1", fits);
  }
  writeImage(top / "nul.trx", "DEMO-1", fits);
  writeImage(top / "CON.trx", "DEMO-1", fits);
  std::string expected;
  for (const char* rom : {"CON.trx", "in-aux.trx", "in-com1.trx", "in-con.trx", "in-lpt1.trx",
                          "nul.trx", "ok.trx", "in-space.trx"}) {
    expected += block(rom, "DEMO-1", kDemoFits);
  }
  expected += block("too-big.trx", "DEMO-1", sizes("16000", "16001", "-1   ")) + "Error\n";
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "td")});
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// A path given that ends in a dot or a space names that very entry, as the
// entries a sweep lists do, never the one Win32 paths would trim it to; here
// that one fits where the one named is too large.
TEST_F(WindowsEndToEnd, GivenNameEndingInADotOrASpaceIsOpenedAsGiven) {
  const fs::path top = literal(dir);
  const std::int64_t tooBig = kDemoMax + 1024;
  writeImage(top / "roms" / "fw.trx", "DEMO-1", 14680064);
  writeImage(top / "roms." / "fw.trx", "DEMO-1", tooBig);
  writeImage(top / "roms " / "fw.trx", "DEMO-1", tooBig);
  writeImage(top / "fw.trx", "DEMO-1", 14680064);
  writeImage(top / "fw.trx.", "DEMO-1", tooBig);
  writeImage(top / "fw.trx ", "DEMO-1", tooBig);
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-d", "roms."}, "fw.trx"},
      {{"-d", "roms "}, "fw.trx"},
      {{"-d", utf8(dir) + "\\roms."}, "fw.trx"},
      {{"-f", "fw.trx."}, "fw.trx."},
      {{"-f", "fw.trx "}, "fw.trx "},
      {{"-f", withSlashes(utf8(dir)) + "/fw.trx."}, "fw.trx."},
  };
  const std::string products = catalogue();
  for (const auto& [given, rom] : cases) {
    std::vector<std::string> arguments{"-c", products};
    arguments.insert(arguments.end(), given.begin(), given.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out, block(rom, "DEMO-1", sizes("16000", "16001", "-1   ")) + "Error\n")
        << given.back();
    EXPECT_EQ(outcome.err, "") << given.back();
    EXPECT_EQ(outcome.status, kErrorStatus) << given.back();
  }
}

// Holds a file the way a virus scanner or a build step closing it might:
// shared with nobody.
HANDLE heldUnshared(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The run starts while the file is held and waits it out: the hold ends well
// within the second the program waits, even when it is slow to start.
TEST_F(WindowsEndToEnd, FileHeldForAMomentIsCheckedOnceFree) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  for (const std::string mode : {"-d", "-f"}) {
    const HANDLE held = heldUnshared(dir / "roms" / "fw.trx");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      CloseHandle(held);
    });
    const Outcome outcome =
        run({"-c", catalogue(), mode, utf8(mode == "-d" ? dir / "roms" : dir / "roms" / "fw.trx")});
    release.join();
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n") << mode;
    EXPECT_EQ(outcome.err, "") << mode;
    EXPECT_EQ(outcome.status, 0) << mode;
  }
}

TEST_F(WindowsEndToEnd, FileHeldThroughoutStopsTheSweep) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  const HANDLE held = heldUnshared(dir / "roms" / "fw.trx");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  CloseHandle(held);
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(fatalMessage(outcome.err).starts_with("open " + utf8(dir / "roms" / "fw.trx") + ": "))
      << outcome.err;
  EXPECT_EQ(outcome.status, 1);
}

// A program that holds the older report open without letting it be deleted
// (a log viewer, an indexer) keeps the new one from its place for a moment:
// the run waits it out. Held throughout, the report is named on standard
// error, the older one left as it was, whether the run ends on that or on a
// problem of its own.
TEST_F(WindowsEndToEnd, ReportHeldByAnotherProgramIsPutInPlaceOnceFree) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  writeFile(dir / "empty.trx", "");
  const fs::path report = dir / "report.xml";
  const std::string products = catalogue();
  auto holdReport = [&] {
    writeFile(report, "an older report");
    return CreateFileW(report.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  const HANDLE moment = holdReport();
  ASSERT_NE(moment, INVALID_HANDLE_VALUE);
  std::thread release([moment] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    CloseHandle(moment);
  });
  const Outcome waited = run({"-c", products, "-f", utf8(dir / "fw.trx"), "-junit", utf8(report)});
  release.join();
  EXPECT_EQ(waited.err, "");
  EXPECT_EQ(waited.status, 0);
  EXPECT_NE(contentOf(utf8(report)).find("<testsuite"), std::string::npos);

  const std::string refused = "rename " + utf8(report) + ": ";
  for (const std::string image : {"fw.trx", "empty.trx"}) {
    const HANDLE held = holdReport();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome outcome = run({"-c", products, "-f", utf8(dir / image), "-junit", utf8(report)});
    CloseHandle(held);
    const std::string err =
        image == "fw.trx" ? outcome.err : outcome.err.substr(outcome.err.find('\n') + 1);
    EXPECT_TRUE(fatalMessage(err).starts_with(refused)) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(contentOf(utf8(report)), "an older report");
    EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
  }
}

// The older JSON report held throughout: the run ends on it, and the other
// reports, put in place before it, are written again to say so, so that no
// CI page shows green for the failed job.
TEST_F(WindowsEndToEnd, ReportHeldThroughoutHasTheOtherReportsSayFatal) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const fs::path json = dir / "r.json";
  writeFile(json, "an older report");
  const HANDLE held = CreateFileW(json.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "fw.trx"), "-json", utf8(json),
                               "-junit", utf8(dir / "r.xml"), "-markdown", utf8(dir / "r.md")});
  CloseHandle(held);
  const std::string refused = "rename " + utf8(json) + ": ";
  EXPECT_TRUE(fatalMessage(outcome.err).starts_with(refused)) << outcome.err;
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(contentOf(utf8(json)), "an older report");
  const std::string junit = contentOf(utf8(dir / "r.xml"));
  EXPECT_NE(junit.find(R"(errors="1")"), std::string::npos) << junit;
  EXPECT_NE(junit.find("<error message=\"" + xmlAttribute(refused)), std::string::npos) << junit;
  const std::string summary = contentOf(utf8(dir / "r.md"));
  EXPECT_TRUE(summary.starts_with("### rom-size-validator: fatal\n")) << summary;
  EXPECT_NE(summary.find("| `fw.trx` |"), std::string::npos) << summary;
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// Standard output lost in the middle of a sweep that checks many images at
// once: the run stops, its workers with it, and ends on the loss.
TEST_F(WindowsEndToEnd, OutputLostDuringASweepOnManyThreadsIsFatal) {
  for (int n = 0; n < 400; ++n) {
    writeImage(dir / "roms" / ("fw-" + std::to_string(n) + ".trx"), "DEMO-1", 14680064);
  }
  const std::string pipe = R"(\\.\pipe\rsv-e2e-lost-)" + std::to_string(GetCurrentProcessId());
  const HANDLE reader = CreateNamedPipeW(utf16(pipe).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE,
                                         1, 0, 0, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader goes away as soon as the program's output is joined to it.
  std::thread close([reader] {
    ConnectNamedPipe(reader, nullptr);
    CloseHandle(reader);
  });
  standardOutput = pipe;
  const Outcome outcome =
      run({"-j", "16", "-c", catalogue(), "-d", utf8(dir / "roms"), "-json", utf8(dir / "r.json")});
  close.join();
  EXPECT_TRUE(fatalMessage(outcome.err).starts_with("write standard output: ")) << outcome.err;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(temporaryReportFiles(dir), std::vector<fs::path>{});
}

// The system reads the manifest from the program's first RT_MANIFEST resource.
TEST(WindowsProgram, DeclaresItselfAwareOfLongPaths) {
  const HMODULE module = LoadLibraryExW(builtProgram().c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(resource, nullptr);
  const std::string_view manifest(
      static_cast<const char*>(LockResource(LoadResource(module, resource))),
      SizeofResource(module, resource));
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
  FreeLibrary(module);
}

// Explorer, installers and inventory tools read the version resource.
TEST(WindowsProgram, CarriesItsVersion) {
  const std::wstring program = builtProgram().wstring();
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(program.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(
      GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  for (const wchar_t* name : {L"ProductVersion", L"FileVersion"}) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(platform::utf8(std::wstring_view(value, wcsnlen(value, length))), kToolVersion);
  }
}

}  // namespace
