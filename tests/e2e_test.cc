// Runs the built program as its users do and checks what it prints, byte for
// byte, and how it ends.
#include <thread>

#include "catalogue/bad_catalogue_fixture.h"
#include "catalogue/lint_catalogue_fixture.h"
#include "fixture.h"

namespace {

using StartUp = EndToEnd;

// The copy has a catalogue beside it that does not parse. Had it been read first, the run would
// have ended with status 1 and a parse message instead of status 2 and the usage text.
TEST_F(StartUp, UndefinedOptionPrintsUsageBeforeTheCatalogueIsRead) {
  program = programCopy("not json");
  const Outcome outcome = run({"-x"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "flag provided but not defined: -x\n" + usage(program));
  EXPECT_EQ(outcome.status, 2);
}

TEST_F(StartUp, OptionErrorsAndHelpEndWithStatusTwo) {
  // Each message is what precedes the usage text on standard error. Help has none of its own, so
  // its rows are empty, and "--help" before "-x" shows that parsing stops at help: the undefined
  // option is not reported. The row with -gate expects a message that speaks of -strict, so both
  // spellings must switch on the same check for repeated options.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-f"}, "flag needs an argument: -f\n"},
      {{"---f", "x"}, "bad flag syntax: ---f\n"},
      {{"-h"}, ""},
      {{"--help", "-x"}, ""},
      {{"-v=maybe"}, "invalid boolean value \"maybe\" for -v: parse error\n"},
      // What the parser stops at is never dropped: a shell's wildcard may
      // have made it a second image.
      {{"-f", "a.trx", "b.trx"}, "unexpected argument: b.trx\n"},
      {{"image.trx", "-f", "x"}, "unexpected argument: image.trx\n"},
      {{"-f", "a.trx", "--", "-x"}, "unexpected argument: -x\n"},
      {{"-f", "a.trx", "-"}, "unexpected argument: -\n"},
      {{"-j", "0", "-d", "roms"}, "invalid value \"0\" for flag -j: parse error\n"},
      {{"-d", "roms", "-j=many"}, "invalid value \"many\" for flag -j: parse error\n"},
      {{"-min-free", "64 KiB", "-d", "roms"},
       "invalid value \"64 KiB\" for flag -min-free: give bytes (65536), K, M or G or KiB, MiB or "
       "GiB (powers of 1024), KB, MB or GB (powers of 1000), as in 64K or 1.5MiB, or a share such "
       "as 5%\n"},
      {{"-gate", "-f", "big.trx", "-f", "small.trx"},
       "flag -f given more than once with -strict (\"big.trx\", \"small.trx\"): only the last "
       "would be checked\n"},
      {{"-d", "A", "-strict", "-d", "B"},
       "flag -d given more than once with -strict (\"A\", \"B\"): only the last would be "
       "checked\n"},
      {{"-files-from", "a.txt", "-strict", "-files-from", "b.txt"},
       "flag -files-from given more than once with -strict (\"a.txt\", \"b.txt\"): only the last "
       "would be checked\n"},
      {{"-files-from", "list.txt", "-d", "roms"},
       "flags -files-from and -d cannot be given together: check a list or sweep a directory\n"},
      {{"-f", "a.trx", "-files-from", "list.txt", "-json", "list.txt"},
       "-json and -files-from name the same file: list.txt\n"},
  };
  // The test writes none of the files the rows name. A message about the options, not about a
  // missing file, shows that the command line is judged before inputs are opened.
  for (const auto& [arguments, message] : cases) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, message + usage(program));
    EXPECT_EQ(outcome.status, 2);
  }
}

// No -c is given, so these runs load the catalogue the build puts beside the program. It has to
// load, because a catalogue error is reported before the mode is checked.
TEST_F(StartUp, InsistsOnExactlyOneMode) {
  // An empty -f or -d and -lint=false all count as not given, so those rows fail like the row with
  // no arguments. -lint may go with -f or with -d, but does not make the two allowed together.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "invalid param...\n"},
      {{"-f=", "-d="}, "invalid param...\n"},
      {{"-f", "a.trx", "-d", "dir"}, "invalid param...you can not specific both file and dir!\n"},
      {{"-lint", "-f", "a.trx", "-d", "dir"},
       "invalid param...you can not specific both file and dir!\n"},
      {{"-lint=false"}, "invalid param...\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), message);
    // A missing or doubled mode ends with status 1, unlike the option errors above, which end with
    // 2 and print the usage text.
    EXPECT_EQ(outcome.status, 1);
  }
}

// With no arguments the mode check would fail as well. Only the catalogue's message is expected,
// which fixes the order of the two checks.
TEST_F(StartUp, CatalogueErrorComesBeforeTheModeCheck) {
  program = programCopy(kPrefixedHexSize.content);
  const Outcome outcome = run({});
  EXPECT_EQ(fatalMessage(outcome.err), std::string(kPrefixedHexSize.message) + "\n");
  EXPECT_EQ(outcome.status, 1);
}

// A wrapper script may set a default image that a later -f overrides.
TEST_F(StartUp, LaterImageOptionWinsWithoutStrict) {
  // The first image is 1 KiB too large. If it were checked at all, its block would show up in the
  // output and the verdict would be Error.
  writeImage(dir / "big.trx", "DEMO-1", kDemoMax + 1024);
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome =
      run({"-c", catalogue(), "-f", utf8(dir / "big.trx"), "-f", utf8(dir / "fw.trx")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// Were the empty value taken as an image option, -f and -d together would be refused. Instead the
// sweep runs as if -f were not there.
TEST_F(StartUp, EmptyFileOptionCountsAsAbsent) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-f", "", "-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

using Catalogue = EndToEnd;

TEST_F(Catalogue, IsFoundBesideTheProgram) {
  // No -c is passed, so a block with DEMO-1's sizes can only come from the catalogue copied next
  // to the program.
  program = programCopy(kDemoCatalogue);
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-f", utf8(dir / "fw.trx")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Nothing is beside this copy of the program, so the search goes on to the workspace. The two
// workspaces hold different catalogues, and the output tells which one was read.
TEST_F(Catalogue, FallsBackToTheWorkspaceUnderGopathElseHome) {
  program = programCopy("");
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  writeFile(dir / "gopath" / "src" / "ostrel-utils" / "products.json", kDemoCatalogue);
  // An empty list loads but knows no product. If it were read while GOPATH is set, the first run
  // would report DEMO-1 as unknown.
  writeFile(home / "go" / "src" / "ostrel-utils" / "products.json", "[]");
  const Outcome fromGopath = run({"-f", utf8(dir / "fw.trx")}, {{"GOPATH", utf8(dir / "gopath")}});
  EXPECT_EQ(fromGopath.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  // The same image and program without GOPATH: the search now ends in the go folder under the home
  // directory, and the empty list there makes DEMO-1 unknown.
  const Outcome fromHome = run({"-f", utf8(dir / "fw.trx")});
  EXPECT_EQ(fromHome.out,
            block("fw.trx", "DEMO-1", "Err: no PID config for PID: DEMO-1\n") + "Error\n");
  EXPECT_EQ(fromHome.status, kErrorStatus);
}

// When no place has a catalogue, the run goes on as if it had read empty text, so the fatal
// message is the JSON parser's complaint about missing input. Only -v tells which paths were
// tried.
TEST_F(Catalogue, NoneToBeFoundIsTheEndOfInput) {
  program = programCopy("");
  const Outcome outcome = run({"-d", utf8(dir)});
  EXPECT_EQ(fatalMessage(outcome.err), "unexpected end of JSON input\n");
  EXPECT_EQ(outcome.status, 1);
  // -v says first where it looked, on a line of its own.
  const Outcome verbose = run({"-v", "-d", utf8(dir)});
  // If there were no line end, find() would return npos, and npos + 1 wraps to 0. The first part
  // is then empty and the checks below fail with a message, without substr throwing.
  const std::size_t lineEnd = verbose.err.find('\n');
  const std::string tried = verbose.err.substr(0, lineEnd + 1);
  // The text is compared only up to the colon after the path, because the reason that follows
  // comes from the system and differs between platforms.
  EXPECT_TRUE(tried.starts_with(
      "catalogue: none could be read, beside the program or in the workspace: open " +
      utf8(program.parent_path() / "products.json") + ": "))
      << tried;
  // The workspace path comes after the one beside the program, behind a semicolon, and lies under
  // the home directory because GOPATH is not set here.
  EXPECT_NE(
      tried.find("; open " + utf8(home / "go" / "src" / "ostrel-utils" / "products.json") + ": "),
      std::string::npos)
      << tried;
  EXPECT_EQ(fatalMessage(verbose.err.substr(lineEnd + 1)), "unexpected end of JSON input\n");
  EXPECT_EQ(verbose.status, 1);
}

// A usable catalogue waits in the workspace, and GOPATH points at it. A path given with -c must
// not fall back to it: a mistyped name would otherwise check images against another catalogue
// unnoticed.
TEST_F(Catalogue, NamedOneThatCannotBeOpenedIsFatal) {
  writeFile(dir / "gopath" / "src" / "ostrel-utils" / "products.json", kDemoCatalogue);
  const std::string missing = utf8(dir / "missing.json");
  const Outcome outcome = run({"-c", missing, "-d", utf8(dir)}, {{"GOPATH", utf8(dir / "gopath")}});
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(fatalMessage(outcome.err).starts_with("open " + missing + ": ")) << outcome.err;
  EXPECT_EQ(outcome.status, 1);
}

// Naming a directory with -c gives the same message as having no catalogue at all, not a read
// error as for an image.
TEST_F(Catalogue, DirectoryReadsAsEmpty) {
  const Outcome outcome = run({"-c", utf8(dir), "-d", utf8(dir)});
  EXPECT_EQ(fatalMessage(outcome.err), "unexpected end of JSON input\n");
  EXPECT_EQ(outcome.status, 1);
}

// As Notepad's "Unicode" and Windows PowerShell 5.1's ">" save it: a
// byte-order mark, then two bytes a character.
TEST_F(Catalogue, SavedAsUtf16IsNamed) {
  for (const bool bigEndian : {false, true}) {
    // The mark comes first, in the byte order of the text that follows.
    std::string content = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The demo catalogue is ASCII text, so a zero byte before each character (big-endian) or after
    // it (little-endian) is its whole conversion. '{' becomes 00 7B or 7B 00.
    for (const char c : kDemoCatalogue)
      content += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    const Outcome outcome = run({"-c", catalogue(content), "-d", utf8(dir)});
    EXPECT_EQ(outcome.out, "");
    // The message gives only the file name, although -c was given the path that catalogue()
    // returned.
    EXPECT_EQ(fatalMessage(outcome.err), "products.json: the file is UTF-16; save it as UTF-8\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(Catalogue, EmptyListKnowsNoProduct) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 100);
  // JSON null loads like an empty list. Neither is fatal: the image is still read, gets its own
  // error line, and the run ends with a verdict.
  for (const char* content : {"[]", "null"}) {
    const Outcome outcome = run({"-c", catalogue(content), "-d", utf8(dir / "roms")});
    EXPECT_EQ(outcome.out,
              block("fw.trx", "DEMO-1", "Err: no PID config for PID: DEMO-1\n") + "Error\n");
    EXPECT_EQ(outcome.status, kErrorStatus);
  }
}

using SingleImage = EndToEnd;

TEST_F(SingleImage, FitsAndDoesNot) {
  struct Case {
    std::int64_t size;
    std::string body;
    std::string verdict;
    long long status;
  };
  // Sizes are printed in whole KiB, rounded down, and padded to five characters. 500 bytes too
  // many still show as 16000 used and 0 free, so an extra line has to say why the verdict is
  // Error. At 1024 bytes too many the table itself shows 16001 and -1, and that line is left out.
  // An image of exactly the maximum size fits.
  const Case cases[] = {
      {14680064, kDemoFits, "OK\n", 0},
      {kDemoMax, sizes("16000", "16000", "0    "), "OK\n", 0},
      {kDemoMax + 500,
       sizes("16000", "16000", "0    ") + "Err: image is 500 bytes larger than MaxRomSize\n",
       "Error\n", kErrorStatus},
      {kDemoMax + 1024, sizes("16000", "16001", "-1   "), "Error\n", kErrorStatus},
  };
  for (const Case& c : cases) {
    // Each round overwrites the same fw.trx, so the cases differ in nothing but the image's size.
    writeImage(dir / "fw.trx", "DEMO-1", c.size);
    const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "fw.trx")});
    EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", c.body) + c.verdict) << c.size;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, c.status);
  }
}

// An argument after "--" is refused as unexpected, but the marker by itself is no error.
TEST_F(SingleImage, DoubleDashWithNothingAfterIsAllowed) {
  writeImage(dir / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "fw.trx"), "--"});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(SingleImage, UnknownProductIsAnError) {
  writeImage(dir / "a-long-image-name.trx", "OTHER", 4096);
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "a-long-image-name.trx")});
  // Spelt out by hand instead of with block(), so the exact layout is fixed here: the long name is
  // not cut, and OTHER is padded to 12 characters with one more space behind it.
  EXPECT_EQ(outcome.out, std::string(kOpening) +
                             "ROM          : a-long-image-name.trx \n"
                             "PID          : OTHER        \n"
                             "Err: no PID config for PID: OTHER\n" +
                             std::string(kClosing) + "Error\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// Covers ids of one character less than the 12 the field holds, of exactly 12, and with letters
// outside ASCII.
TEST_F(SingleImage, ProductIdsFillTheirField) {
  const std::string eleven = "ELEVEN-CHAR";
  const std::string twelve = "TWELVE-CHARS";
  // The products have an id and no sizes at all. Such entries load, and their maximum comes out as
  // 0 KiB.
  const std::string content = R"([{"ProductId":")" + eleven + R"("},{"ProductId":")" + twelve +
                              R"("},{"ProductId":"Prüf-ß"}])";
  for (const std::string& id : {eleven, twelve, std::string("Prüf-ß")}) {
    writeImage(dir / "fw.trx", id, 100);
    const Outcome outcome = run({"-c", catalogue(content), "-f", utf8(dir / "fw.trx")});
    // Padding counts characters, not bytes. "Prüf-ß" has 6 characters but takes 8 bytes in UTF-8,
    // so 12 - id.size() would give 4 spaces where 6 are expected. For the ASCII ids both counts
    // agree: 1 space after eleven characters, none after twelve.
    const std::string pidLine =
        "PID          : " + id + std::string(id == "Prüf-ß" ? 6 : 12 - id.size(), ' ') + " \n";
    EXPECT_NE(outcome.out.find(pidLine), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("MaxRomSize   : 0     KiB\n"), std::string::npos) << id;
  }
}

TEST_F(SingleImage, HeaderProblemsEndTheRunAfterTheOpeningRule) {
  // The contents are 64 bytes, 4 bytes and nothing. The 4-byte file gets the same message as the
  // 64-byte one, and only the empty file is reported as EOF.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x56\x19\x05\x27") + std::string(60, '\0'),
       "file [fw.trx] is not a valid ostrel firmware.\n"},
      {"PK\x03\x04", "file [fw.trx] is not a valid ostrel firmware.\n"},
      {"", "EOF\n"},
  };
  for (const auto& [content, message] : cases) {
    writeFile(dir / "fw.trx", content);
    const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "fw.trx")});
    // The opening rule is printed before the header is read, so it stands alone on standard
    // output. Neither closing rule nor verdict follows a fatal error.
    EXPECT_EQ(outcome.out, kOpening);
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1);
  }
}

// The error says "read", not "open", and comes after the opening rule: opening a directory has to
// count as success on each platform, with the failure left to the first read.
TEST_F(SingleImage, DirectoryOpensButCannotBeRead) {
  fs::create_directories(dir / "old.trx");
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "old.trx")});
  EXPECT_EQ(outcome.out, kOpening);
  EXPECT_EQ(fatalMessage(outcome.err),
            "read " + utf8(dir / "old.trx") + ": " + directoryReadText() + "\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(SingleImage, MissingFileIsFatalBeforeAnyOutput) {
  const Outcome outcome = run({"-c", catalogue(), "-f", utf8(dir / "none.trx")});
  // Opening comes before the opening rule is printed, so a missing file leaves standard output
  // empty, unlike a file that opens but cannot be read.
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(fatalMessage(outcome.err).starts_with("open " + utf8(dir / "none.trx") + ": "));
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(SingleImage, FatalReportFollowsEarlierOutputInOneStream) {
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 14680064);
  writeFile(dir / "roms" / "b.trx", "not an image");
  // Both streams go to one place here, which shows their order. Output still held in a buffer when
  // the error is written would land after it, so it has to be flushed first.
  const Outcome outcome = runMerged({"-c", catalogue(), "-d", utf8(dir / "roms")});
  const std::string expected = block("a.trx", "DEMO-1", kDemoFits) + std::string(kOpening);
  // An assertion that ends the test, because substr below throws if the output is shorter than the
  // expected start.
  ASSERT_TRUE(outcome.out.starts_with(expected)) << outcome.out;
  EXPECT_EQ(fatalMessage(outcome.out.substr(expected.size())),
            "file [b.trx] is not a valid ostrel firmware.\n");
}

using Sweep = EndToEnd;

TEST_F(Sweep, ChecksImagesDepthFirstInByteOrder) {
  const fs::path roms = dir / "roms";
  // Three of these must be left out: fw.TRX, because letter case counts, and fw.trx.bak and
  // notes.txt, because the name has to end in .trx. A bare ".trx" does count as an image.
  for (const char* name : {"a.trx", "B.trx", "c/d.trx", "fw.bin.trx", ".trx", "fw.TRX",
                           "fw.trx.bak", "notes.txt", "[x]/e.trx"}) {
    writeImage(roms / name, "DEMO-1", 14680064);
  }
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(roms)});
  std::string expected;
  // Files and folders are sorted together by the bytes of their names: '.' before 'B' before '['
  // before the small letters. A folder is gone through at its own place in that order, so
  // [x]/e.trx comes before a.trx.
  for (const char* name : {".trx", "B.trx", "[x]", "a.trx", "c", "fw.bin.trx"}) {
    // The comparison goes through string_view, since == on two const char pointers would compare
    // addresses. A folder's name stands for the image in it, because a block shows only the file
    // name.
    if (std::string_view(name) == "[x]") {
      expected += block("e.trx", "DEMO-1", kDemoFits);
    } else if (std::string_view(name) == "c") {
      expected += block("d.trx", "DEMO-1", kDemoFits);
    } else {
      expected += block(name, "DEMO-1", kDemoFits);
    }
  }
  EXPECT_EQ(outcome.out, expected + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// An image that is too large does not stop the sweep. z.trx is still checked after it, and the
// verdict covers all three.
TEST_F(Sweep, OneOversizedImageDeepDownIsAnError) {
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 1024);
  writeImage(dir / "roms" / "x" / "y" / "big.trx", "DEMO-1", kDemoMax + 1024);
  writeImage(dir / "roms" / "z.trx", "DEMO-1", 1024);
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  // 1024 bytes are 1 KiB of the 16000 allowed, which leaves 15999.
  const std::string small = sizes("16000", "1    ", "15999");
  EXPECT_EQ(outcome.out, block("a.trx", "DEMO-1", small) +
                             block("big.trx", "DEMO-1", sizes("16000", "16001", "-1   ")) +
                             block("z.trx", "DEMO-1", small) + "Error\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

TEST_F(Sweep, DirectoryNamedLikeAnImageIsSweptThenChecked) {
  writeImage(dir / "roms" / "old.trx" / "inner.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  // The folder's content comes first and succeeds. Then the folder's own name matches as an image,
  // so its opening rule is printed before the read fails and ends the run.
  EXPECT_EQ(outcome.out, block("inner.trx", "DEMO-1", kDemoFits) + std::string(kOpening));
  EXPECT_EQ(fatalMessage(outcome.err),
            "read " + utf8(dir / "roms" / "old.trx") + ": " + directoryReadText() + "\n");
  EXPECT_EQ(outcome.status, 1);
}

// A sweep that finds no image is a success unless -strict is given, so a mistyped folder content
// passes with OK and no other output.
TEST_F(Sweep, EmptyTreeFits) {
  fs::create_directories(dir / "roms" / "sub");
  writeFile(dir / "roms" / "readme.txt", "no images here");
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(Sweep, MissingDirectoryOrPlainFileIsFatal) {
  writeImage(dir / "fw.trx", "DEMO-1", 100);
  // A plain file given with -d is refused with an "open" error like a missing folder; it is not
  // checked as a single image.
  for (const fs::path& path : {dir / "missing", dir / "fw.trx"}) {
    const Outcome outcome = run({"-c", catalogue(), "-d", utf8(path)});
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(fatalMessage(outcome.err).starts_with("open " + utf8(path) + ": ")) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(Sweep, DeepTreeIsSwept) {
  fs::path deep = dir / "roms";
  // Each level adds a separator and a letter, so the path grows by 600 characters. That is beyond
  // the classic Windows path limit of 260 and deep enough to try a sweep that recurses.
  for (int level = 0; level < 300; ++level) deep /= "d";
  fs::create_directories(deep);
  writeImage(deep / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// A release of mkimage's names, with a folder of betas and old builds that
// would end the run if the sweep went in: an empty image is fatal.
TEST_F(Sweep, ChecksTheNamesMatchedOutsideWhatIsExcluded) {
  const fs::path roms = dir / "roms";
  // Of these only a.img, uImage and sub/c.img are to be checked. Giving -match replaces the usual
  // .trx rule, so fw.trx is passed over, and a pattern without a slash matches at any depth.
  for (const char* name : {"a.img", "uImage", "fw.trx", "sub/c.img", "sub/fw.bin"}) {
    writeImage(roms / name, "DEMO-1", 14680064);
  }
  writeImage(roms / "B.IMG", "DEMO-1", 14680064);
  for (const char* name : {"beta/x.img", "beta/x.trx", "sub/old/d.img", "sub/skip.img"}) {
    writeFile(roms / name, "");
  }
  const std::string products = catalogue();
  const std::vector<std::string> patterns{"-match", "*.img",    "-exclude", "beta",     "-match",
                                          "uImage", "-exclude", "**/old",   "-exclude", "sub/s*"};
  const std::string checked = block("a.img", "DEMO-1", kDemoFits) +
                              block("c.img", "DEMO-1", kDemoFits) +
                              block("uImage", "DEMO-1", kDemoFits);
  std::vector<std::string> arguments{"-c", products, "-d", utf8(roms)};
  arguments.insert(arguments.end(), patterns.begin(), patterns.end());
  const Outcome matched = run(arguments);
  EXPECT_EQ(matched.out, checked + "OK\n");
  EXPECT_EQ(matched.err, "");
  EXPECT_EQ(matched.status, 0);

  arguments.emplace_back("-strict");
  const Outcome strict = run(arguments);
  // B.IMG differs from *.img only in case. Without -strict it is passed over in silence; with it,
  // the near miss is reported ahead of the blocks and turns the verdict, while the matching images
  // are still checked.
  EXPECT_EQ(strict.out, "Err: " + utf8(roms / "B.IMG") +
                            ": not checked: the name matches *.img only in another letter "
                            "case\n" +
                            checked + "Error\n");
  EXPECT_EQ(strict.status, kErrorStatus);

  // With no -match the .trx rule is back, so fw.trx is checked and the .img files are not. The
  // empty beta/x.trx would end the run if it were not excluded.
  const Outcome trx = run({"-c", products, "-d", utf8(roms), "-exclude=beta"});
  EXPECT_EQ(trx.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(trx.status, 0);
}

TEST_F(Sweep, StrictNamesThePatternsThatFoundNoImage) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  const std::string roms = utf8(dir / "roms");
  const Outcome outcome =
      run({"-strict", "-c", catalogue(), "-d", roms, "-match", "*.img", "-match", "uImage"});
  // The message lists the patterns in the order given, and the folder as -d named it. No block is
  // printed for fw.trx, because no pattern matches it.
  EXPECT_EQ(outcome.out, "Err: no image (*.img, uImage) found under " + roms + "\nError\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

using FilesFrom = EndToEnd;

// As a build writes it on Windows, or by hand: CR LF, empty lines, no
// newline at the end; -f's image comes first, and with -strict it is no
// repeated -f.
TEST_F(FilesFrom, ChecksTheListedImagesInTheListsOrderAfterTheFImage) {
  writeImage(dir / "f.trx", "DEMO-1", 14680064);
  writeImage(dir / "out" / "b.img", "DEMO-1", kDemoMax + 1024);
  writeImage(dir / "out" / "a.img", "DEMO-1", 14680064);
  // b.img is listed before a.img, against the byte order a sweep would use, so the output shows
  // that the list's own order is kept. The last path has no line end and must still be read.
  writeFile(dir / "list.txt",
            "\r\n" + utf8(dir / "out" / "b.img") + "\r\n\r\n\n" + utf8(dir / "out" / "a.img"));
  const Outcome outcome = run({"-strict", "-c", catalogue(), "-f", utf8(dir / "f.trx"),
                               "-files-from", utf8(dir / "list.txt")});
  EXPECT_EQ(outcome.out, block("f.trx", "DEMO-1", kDemoFits) +
                             block("b.img", "DEMO-1", sizes("16000", "16001", "-1   ")) +
                             block("a.img", "DEMO-1", kDemoFits) + "Error\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// A list that names nothing checks nothing: -strict asks for images.
TEST_F(FilesFrom, EmptyListFailsUnderStrict) {
  // Two line ends and no path. Blank lines are skipped, so this is a list without images, not a
  // list with an empty name that cannot be opened.
  writeFile(dir / "list.txt", "\r\n\n");
  const Outcome lax = run({"-c", catalogue(), "-files-from", utf8(dir / "list.txt")});
  EXPECT_EQ(lax.out, "OK\n");
  EXPECT_EQ(lax.status, 0);
  const Outcome strict = run({"-strict", "-c", catalogue(), "-files-from", utf8(dir / "list.txt")});
  EXPECT_EQ(strict.out, "Err: no image listed in " + utf8(dir / "list.txt") + "\nError\n");
  EXPECT_EQ(strict.status, kErrorStatus);
}

using Lint = EndToEnd;

// DEMO-1 with its Config misspelt, which leaves 64 KiB too much for the image.
constexpr std::string_view kMisspeltCatalogue =
    R"([{"ProductId":"DEMO-1","FlashSize":"1000000","Bootloader":"30000",)"
    R"("Configs":"10000","Factory":"10000","Storage":"10000"}])";
// Appended to the catalogue's path. Columns count from 1 and point at the opening quote of the
// key: the 66 characters before "Configs" put it at column 67.
constexpr std::string_view kMisspeltFinding =
    R"(:1:67: product "DEMO-1": unknown key "Configs" is ignored; did you mean "Config"?)"
    "\n";

TEST_F(Lint, AloneListsTheFindingsThenTheVerdict) {
  writeFile(dir / "products.json", kFaultyCatalogue);
  // Without images the findings are the run's result and go to standard output. With images they
  // move to standard error, as a later test shows.
  const Outcome faulty = run({"-lint", "-c", "products.json"});
  EXPECT_EQ(faulty.out, std::string(kFaultyCatalogueFindings) + "Error\n");
  EXPECT_EQ(faulty.err, "");
  EXPECT_EQ(faulty.status, kErrorStatus);
  writeFile(dir / "products.json", kMendedCatalogue);
  const Outcome mended = run({"--lint=true", "-c", "products.json"});
  EXPECT_EQ(mended.out, "OK\n");
  EXPECT_EQ(mended.err, "");
  EXPECT_EQ(mended.status, 0);
}

TEST_F(Lint, NamesTheCatalogueWhereItWasFound) {
  program = programCopy(kMisspeltCatalogue);
  const Outcome outcome = run({"-lint"});
  // With no -c the findings carry the full path at which the catalogue was found, so the reader
  // knows which of the possible files to mend.
  EXPECT_EQ(outcome.out, utf8(program.parent_path() / "products.json") +
                             std::string(kMisspeltFinding) + "Error\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// Text that is not JSON has no products to examine, so -lint gives no findings and no verdict,
// only the fatal message that loading gives. Column 3 of "[{]" is the bracket the parser trips
// over.
TEST_F(Lint, LoadErrorsStayFatal) {
  // A size that does not load is one of -lint's findings; what does not parse
  // is not.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[{]",
       "products.json: parse error at line 1, column 3: syntax error while parsing object key - "
       "unexpected ']'; expected string literal"},
  };
  for (const auto& [content, message] : cases) {
    const Outcome outcome = run({"-lint", "-c", catalogue(content)});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), std::string(message) + "\n") << content;
    EXPECT_EQ(outcome.status, 1);
  }
}

// Loading stops at the first size it cannot read; -lint points at each, and
// images still need a catalogue that loads.
TEST_F(Lint, PointsAtEverySizeThatDoesNotLoad) {
  // Three sizes are faulty, two of them in one product, so reporting has to go on after the first
  // within a product and across products.
  const std::string path =
      catalogue(R"([{"ProductId":"A","FlashSize":"0x2000000","Storage":"1 000"},)"
                "\n"
                R"({"ProductId":"B","FlashSize":"80000000"}])");
  // Columns point at the value's opening quote, not at the key: in the first line FlashSize starts
  // at column 19 and its value at 31. Line breaks start the column count again. 80000000 in
  // hexadecimal is 2147483648, one more than the largest signed 32-bit number.
  const std::string findings =
      path +
      R"(:1:31: product "A": FlashSize "0x2000000" is not a hexadecimal size; drop the )"
      "0x prefix\n" +
      path +
      R"(:1:53: product "A": Storage "1 000" is not a hexadecimal size; write it )"
      "without spaces or separators\n" +
      path +
      R"(:2:30: product "B": FlashSize "80000000" is not a hexadecimal size; it lies )"
      "outside the signed 32-bit range, -80000000 to 7FFFFFFF\n";
  // Loading names only the first faulty size, with the bare file name and no advice. The finding
  // for the same size has the full path, its position and what to change.
  const std::string loadError =
      R"(products.json: product "A": FlashSize "0x2000000" is not a hexadecimal size)"
      "\n";
  const Outcome alone = run({"-lint", "-c", path});
  EXPECT_EQ(alone.out, findings + "Error\n");
  EXPECT_EQ(alone.err, "");
  EXPECT_EQ(alone.status, kErrorStatus);

  writeImage(dir / "roms" / "fw.trx", "A", 4096);
  // The findings go to standard error first, and the fatal load error follows them there. No image
  // is checked, so standard output stays empty and there is no verdict.
  const Outcome swept = run({"-lint", "-c", path, "-d", utf8(dir / "roms")});
  EXPECT_EQ(swept.out, "");
  // Has to hold before the findings are cut off below, since substr throws when the text is
  // shorter than that.
  ASSERT_TRUE(swept.err.starts_with(findings)) << swept.err;
  EXPECT_EQ(fatalMessage(swept.err.substr(findings.size())), loadError);
  EXPECT_EQ(swept.status, 1);
  const Outcome unlinted = run({"-c", path, "-d", utf8(dir / "roms")});
  EXPECT_EQ(unlinted.out, "");
  EXPECT_EQ(fatalMessage(unlinted.err), loadError);
  EXPECT_EQ(unlinted.status, 1);
}

TEST_F(Lint, WithImagesFindingsComeFirstOnStandardErrorAndTurnTheVerdict) {
  const fs::path roms = dir / "roms";
  writeImage(roms / "demo-1" / "fw-1.0.trx", "DEMO-1", 14680064);
  writeImage(roms / "demo-1" / "fw-1.1.trx", "DEMO-1", 16384000);
  const std::string path = catalogue(kMisspeltCatalogue);
  const std::string findings = path + std::string(kMisspeltFinding);
  // The misspelt Config takes nothing off, so the maximum is 16000 + 64 = 16064 KiB. The first
  // image uses 14336 of them and leaves 1728; the second would fill DEMO-1's real maximum exactly
  // and seems to have 64 to spare.
  const std::string first = block("fw-1.0.trx", "DEMO-1", sizes("16064", "14336", "1728 "));
  const std::string second = block("fw-1.1.trx", "DEMO-1", sizes("16064", "16000", "64   "));

  const Outcome swept = run({"-lint", "-c", path, "-d", utf8(roms)});
  // Both images fit, yet the verdict is Error: the finding alone turns it, because sizes worked
  // out from a faulty catalogue cannot be relied on.
  EXPECT_EQ(swept.out, first + second + "Error\n");
  EXPECT_EQ(swept.err, findings);
  EXPECT_EQ(swept.status, kErrorStatus);
  // In one stream the findings must come before the first block. -lint is given last here, so its
  // place among the options makes no difference.
  const Outcome merged = runMerged({"-c", path, "-d", utf8(roms), "-lint"});
  EXPECT_EQ(merged.out, findings + first + second + "Error\n");
  // A single image behaves as the sweep does: block and verdict on standard output, the findings
  // apart on standard error.
  const Outcome single = run({"-lint", "-c", path, "-f", utf8(roms / "demo-1" / "fw-1.0.trx")});
  EXPECT_EQ(single.out, first + "Error\n");
  EXPECT_EQ(single.err, findings);
  EXPECT_EQ(single.status, kErrorStatus);
}

// Keeps the example catalogue and the linter in step: a new check that objects to the example, or
// a slip in the example itself, fails here.
TEST_F(Lint, BundledExampleIsClean) {
  const Outcome outcome = run({"-lint"});  // the build puts it beside the program
  EXPECT_EQ(outcome.out, "OK\n");
  EXPECT_EQ(outcome.status, 0);
}

// A catalogue without findings adds nothing to either stream, so the output is the same as without
// -lint.
TEST_F(Lint, CleanCatalogueLeavesTheVerdictToTheImages) {
  writeImage(dir / "roms" / "fw.trx", "DEMO-1", 14680064);
  const Outcome outcome = run({"-lint", "-c", catalogue(), "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out, block("fw.trx", "DEMO-1", kDemoFits) + "OK\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
