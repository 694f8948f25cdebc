// What the user asks beyond the default: -verify checks the checksums as the
// boot loader does, -keep-going turns a file that cannot be checked into a
// failing result and sweeps on, -strict never says "OK" on less than was
// asked. Without them, the same inputs give what they always gave.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "fixture.h"

namespace {

// The image the boot loader's image maker made at build time: DEMO-1, with
// 1008 data bytes.
std::string demoImage() {
  // Reads the file anew on each call, so every test gets a string of its own to damage. It is
  // looked up beside the built program, where the build leaves it, not in the test's own folder.
  return contentOf(utf8(builtProgram().parent_path() / "fixtures" / "demo-1.trx"));
}

// Bit by bit, as the polynomial defines it, apart from any library.
std::uint32_t crc32Of(std::string_view bytes) {
  // Starts from all ones and is complemented at the end, as the usual CRC-32 is; no bytes at all
  // give 0.
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char byte : bytes) {
    // char may be signed: without the cast, a byte such as 0xF0 would be sign-extended and flip
    // the upper 24 bits too.
    crc ^= static_cast<unsigned char>(byte);
    // The lowest bit goes first, so the polynomial is in its reflected form. 0 - (crc & 1) is all
    // ones when that bit is set and 0 when not, which applies the XOR or leaves it out without a
    // branch: from 1 the register becomes 0xEDB88320, from 2 it becomes 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The bytes 12 34 56 78 give 0x12345678, whatever the host's own byte order. The caller sees to it
// that four bytes follow `at`. In an image's header the header checksum stands at 4 and the data
// checksum at 24.
std::uint32_t bigEndianWordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<unsigned char>(bytes[at + i]);
  return word;
}

// As the program prints a checksum: lower case, with leading zeros kept, so that 0x1f reads
// "0x0000001f". That takes ten characters and the terminator, within the 16 there are.
std::string hex(std::uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", word);
  return text;
}

// A number as the size lines hold it, padded on the right to five characters: 1 becomes "1" and
// four spaces.
std::string kib(std::int64_t value) {
  std::string text = std::to_string(value);
  // The maximum keeps a number of more than five digits whole, since resize to 5 would cut it.
  text.resize(std::max<std::size_t>(text.size(), 5), ' ');
  return text;
}

// The size lines of a DEMO-1 image of `bytes` bytes.
std::string demoSizes(std::int64_t bytes) {
  // 16000 KiB is the 16384000 bytes DEMO-1 leaves for an image. The size is rounded down and the
  // free space taken from the rounded number: 1072 bytes show as 1 used and 15999 free, 564 bytes
  // as 0 and 16000.
  return sizes("16000", kib(bytes / 1024).c_str(), kib(16000 - bytes / 1024).c_str());
}

using Verify = EndToEnd;

// Each case pairs a file's content with the lines -verify adds to its block. No lines means the
// image passes, so that one string settles the expected text, verdict and exit status.
TEST_F(Verify, ChecksTheChecksumsAsTheBootLoaderDoes) {
  const std::string good = demoImage();
  // Stops the test here if the fixture has another size, as the offsets below index into it
  // unchecked.
  ASSERT_EQ(good.size(), 64 + 1008);
  std::string timeFlipped = good;
  // Byte 8 is in the header but outside both checksum fields, so the header sum fails while the
  // data sum still holds: one line is expected, not two.
  timeFlipped[8] ^= 0x01;
  std::string summedHeader = timeFlipped.substr(0, 64);
  // The header's checksum is computed with its own four bytes taken as zero. Four bytes replace
  // four, so the length stays 64.
  summedHeader.replace(4, 4, 4, '\0');
  std::string dataFlipped = good;
  // A byte of the data, past the header: the header's checksum still holds and the data's alone
  // fails.
  dataFlipped[64 + 500] ^= 0x20;
  // In the two files cut short the header is intact and the data is not all there: the missing
  // length is the one failure named, with no data checksum beside it.
  const std::pair<std::string, std::string> cases[] = {
      {good, ""},
      // A file system may follow the data the header covers.
      {good + std::string(5000, 'F'), ""},
      {timeFlipped, "Err: header checksum is " + hex(bigEndianWordAt(good, 4)) + ", computed " +
                        hex(crc32Of(summedHeader)) + "\n"},
      {dataFlipped, "Err: data checksum is " + hex(bigEndianWordAt(good, 24)) + ", computed " +
                        hex(crc32Of(std::string_view(dataFlipped).substr(64))) + "\n"},
      {good.substr(0, 64 + 500), "Err: image holds 500 data bytes, header says 1008\n"},
      {good.substr(0, 64), "Err: image holds 0 data bytes, header says 1008\n"},
  };
  const std::string products = catalogue();
  for (const auto& [content, lines] : cases) {
    writeFile(dir / "fw.trx", content);
    const auto size = static_cast<std::int64_t>(content.size());
    const Outcome verified = run({"-verify", "-c", products, "-f", utf8(dir / "fw.trx")});
    EXPECT_EQ(verified.out, block("fw.trx", "DEMO-1", demoSizes(size) + lines) +
                                (lines.empty() ? "OK\n" : "Error\n"));
    EXPECT_EQ(verified.err, "");
    EXPECT_EQ(verified.status, lines.empty() ? 0 : kErrorStatus);
    // The same bytes without -verify: the same size lines, no checksum failure, and "OK" even for
    // the damaged ones.
    const Outcome unverified = run({"-c", products, "-f", utf8(dir / "fw.trx")});
    EXPECT_EQ(unverified.out, block("fw.trx", "DEMO-1", demoSizes(size)) + "OK\n");
    EXPECT_EQ(unverified.status, 0);
  }
}

// A header cut short holds no checksum: it is no firmware to the boot loader.
TEST_F(Verify, HeaderCutShortIsNoFirmware) {
  // 40 bytes hold the magic and the first four bytes of the product id. Without -verify such a
  // file would be read as if zeros followed.
  writeFile(dir / "roms" / "cut.trx", demoImage().substr(0, 40));
  const std::string products = catalogue();
  // The opening is printed before the image is found wanting, so standard output is not empty
  // although the run ends fatally.
  const Outcome single = run({"-verify", "-c", products, "-f", utf8(dir / "roms" / "cut.trx")});
  EXPECT_EQ(single.out, kOpening);
  EXPECT_EQ(fatalMessage(single.err), "file [cut.trx] is not a valid ostrel firmware.\n");
  EXPECT_EQ(single.status, 1);
  // In a sweep that keeps going, the same file is a failing result with its exact reason, and the
  // status is that of an "Error" verdict instead of 1.
  const Outcome swept = run({"-verify", "-keep-going", "-c", products, "-d", utf8(dir / "roms")});
  EXPECT_EQ(swept.out,
            notChecked("cut.trx", dir / "roms" / "cut.trx", "header cut short: 40 of 64 bytes") +
                "Error\n");
  EXPECT_EQ(swept.status, kErrorStatus);
}

// A checksum that does not hold is a result, not a problem that ends the run: without -keep-going,
// the image after it is still checked and reported.
TEST_F(Verify, SweepChecksEveryImage) {
  const std::string good = demoImage();
  std::string corrupt = good;
  // Byte 100 is byte 36 of the data, so the header's checksum still holds.
  corrupt[100] ^= 0x01;
  writeFile(dir / "roms" / "a.trx", corrupt);
  writeFile(dir / "roms" / "sub" / "b.trx", good);
  const Outcome outcome = run({"-verify", "-v", "-c", catalogue(), "-d", utf8(dir / "roms"),
                               "-json", utf8(dir / "report.json")});
  // Kept without "Err: " and the line end, since the JSON report gives the bare finding where the
  // text puts it on a line of its own.
  const std::string finding = "data checksum is " + hex(bigEndianWordAt(good, 24)) + ", computed " +
                              hex(crc32Of(std::string_view(corrupt).substr(64)));
  EXPECT_EQ(outcome.out, block("a.trx", "DEMO-1", demoSizes(1072) + "Err: " + finding + "\n") +
                             block("b.trx", "DEMO-1", demoSizes(1072)) + "Error\n");
  // Only the end is compared: -v also says which catalogue is used and names the failing image
  // before this line.
  EXPECT_TRUE(outcome.err.ends_with(
      "checked 2 images: 1 fit, 0 too large, 0 unknown products, 1 corrupt\n"))
      << outcome.err;
  EXPECT_EQ(outcome.status, kErrorStatus);
  const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(dir / "report.json")));
  EXPECT_EQ(report["images"][0]["outcome"], "corrupt");
  EXPECT_EQ(report["images"][0]["findings"], nlohmann::json::array({finding}));
  EXPECT_EQ(report["images"][1]["outcome"], "fits");
  EXPECT_EQ(report["counts"]["corrupt"], 1);
}

// The one-word outcome says corrupt, but no report drops the size failure
// beside it: an image too large for its product, and one of an unknown
// product, each with a checksum that does not hold.
TEST_F(Verify, KeepsEveryFailureOfAnImage) {
  const std::string good = demoImage();
  std::string dataFlipped = good;
  dataFlipped[64 + 500] ^= 0x20;
  std::string otherId = good;
  // The id starts at byte 36 and is replaced by one of the same length, so nothing else moves. The
  // change is within the header: its checksum no longer holds, while the data's does.
  otherId.replace(36, 6, "OTHR-1");
  std::string summedHeader = otherId.substr(0, 64);
  summedHeader.replace(4, 4, 4, '\0');
  writeFile(dir / "roms" / "a.trx", dataFlipped);
  writeFile(dir / "roms" / "b.trx", otherId);
  // DEMO-1 leaves 1024 bytes, 48 fewer than the image holds.
  const std::string products = catalogue(R"([{"ProductId":"DEMO-1","FlashSize":"400"}])");
  // FlashSize is hexadecimal: 400 is 1024 bytes, and 1072 - 1024 gives the 48. The catalogue has
  // no record for OTHR-1, so b.trx has no maximum to be measured against.
  const Outcome outcome = run({"-verify", "-v", "-c", products, "-d", utf8(dir / "roms"), "-json",
                               utf8(dir / "report.json"), "-junit", utf8(dir / "report.xml")});
  // In the order every report keeps: the size or product failure first, then the checksum. This is
  // the long form, with both sizes in brackets; the text report leaves the brackets out.
  const std::vector<std::string> aFailures = {
      "image is 48 bytes larger than MaxRomSize (1072 > 1024)",
      "data checksum is " + hex(bigEndianWordAt(good, 24)) + ", computed " +
          hex(crc32Of(std::string_view(dataFlipped).substr(64)))};
  const std::vector<std::string> bFailures = {
      "no PID config for PID: OTHR-1", "header checksum is " + hex(bigEndianWordAt(good, 4)) +
                                           ", computed " + hex(crc32Of(summedHeader))};
  // In whole KiB, 1072 and 1024 bytes both show as 1 and the free space as 0, so the overrun can
  // be seen in the "Err" line alone. An image of an unknown product has no size lines.
  EXPECT_EQ(
      outcome.out,
      block("a.trx", "DEMO-1",
            sizes(kib(1).c_str(), kib(1).c_str(), kib(0).c_str()) +
                "Err: image is 48 bytes larger than MaxRomSize\nErr: " + aFailures[1] + "\n") +
          block("b.trx", "OTHR-1", "Err: " + bFailures[0] + "\nErr: " + bFailures[1] + "\n") +
          "Error\n");
  // -v names each failing image by its path, each failure on a line of its own.
  const std::string a = utf8(dir / "roms" / "a.trx") + ": ";
  const std::string b = utf8(dir / "roms" / "b.trx") + ": ";
  // An image counts under each kind of failure it has: two images give one too large, one unknown
  // product and two corrupt.
  EXPECT_TRUE(outcome.err.ends_with(
      "failing: " + a + aFailures[0] + "\nfailing: " + a + aFailures[1] + "\nfailing: " + b +
      bFailures[0] + "\nfailing: " + b + bFailures[1] +
      "\nchecked 2 images: 0 fit, 1 too large, 1 unknown product, 2 corrupt\n"))
      << outcome.err;
  EXPECT_EQ(outcome.status, kErrorStatus);
  const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(dir / "report.json")));
  EXPECT_EQ(report["images"][0]["outcome"], "corrupt");
  EXPECT_EQ(report["images"][0]["findings"], nlohmann::json(aFailures));
  EXPECT_EQ(report["images"][1]["outcome"], "corrupt");
  EXPECT_EQ(report["images"][1]["findings"], nlohmann::json(bFailures));
  // "failed" counts images, not failures: 2, though there are four findings. The whole object is
  // compared, so a count added to the report has to be added here too.
  EXPECT_EQ(report["counts"], nlohmann::json({{"images", 2},
                                              {"fits", 0},
                                              {"failed", 2},
                                              {"tooLarge", 1},
                                              {"unknownProduct", 1},
                                              {"corrupt", 2},
                                              {"lowHeadroom", 0},
                                              {"grewTooMuch", 0},
                                              {"notChecked", 0},
                                              {"notSwept", 0}}));
  const std::string junit = contentOf(utf8(dir / "report.xml"));
  // A JUnit test case has one failure element here, its messages joined by "; ". The first is
  // written out again because ">" is escaped in XML.
  for (const std::string& message :
       {"image is 48 bytes larger than MaxRomSize (1072 &gt; 1024); " + aFailures[1],
        bFailures[0] + "; " + bFailures[1]}) {
    EXPECT_NE(junit.find("<failure message=\"" + message + "\"/>"), std::string::npos) << junit;
  }
  EXPECT_NE(junit.find(R"(tests="2" failures="2" errors="0">)"), std::string::npos) << junit;
}

using KeepGoing = EndToEnd;

// The tree holds an image that fits, an empty file, a gzip file and an image too large, in sorted
// order. The run has to reach the last one past two files it cannot check.
TEST_F(KeepGoing, NamesEachProblemAndSweepsOn) {
  const fs::path roms = dir / "roms";
  writeMixedTree(roms);
  const std::string products = catalogue();
  const Outcome outcome = run({"-keep-going", "-v", "-c", products, "-d", utf8(roms), "-json",
                               utf8(dir / "report.json"), "-junit", utf8(dir / "report.xml")});
  // The second argument is what the report says of a further entry between the gzip file and the
  // large image; this tree has none.
  EXPECT_EQ(outcome.out, mixedTreeReport(roms, "") + "Error\n");
  EXPECT_EQ(outcome.err,
            "catalogue: " + products + " (1 product)\nfailing: " + utf8(roms / "b-empty.trx") +
                ": empty file\nfailing: " + utf8(roms / "c-gzip.trx") +
                ": not an image: gzip data (1f 8b)\nfailing: " + utf8(roms / "e-big.trx") +
                ": image is 1024 bytes larger than MaxRomSize (16385024 > 16384000)\n"
                "checked 4 images: 1 fit, 1 too large, 0 unknown products, 2 not checked\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
  EXPECT_EQ(jsonResultLines(dir / "report.json"), mixedTreeJsonLines(roms, ""));
  // An image that was checked and is too large is a failure; a file that could not be checked is
  // an error, and has its size but no maximum or free space. Free space goes below zero: 16384000
  // - 16385024 is -1024. Times differ from run to run, so they are replaced by T before comparing.
  EXPECT_EQ(junitWithoutTimes(contentOf(utf8(dir / "report.xml"))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuite name=\"rom-size-validator\" tests=\"4\" failures=\"1\" errors=\"2\">\n"
            "  <testcase classname=\".\" name=\"a-good.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"14680064\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"1703936\"/>\n"
            "    </properties>\n"
            "  </testcase>\n"
            "  <testcase classname=\".\" name=\"b-empty.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"0\"/>\n"
            "    </properties>\n"
            "    <error message=\"empty file\"/>\n"
            "  </testcase>\n"
            "  <testcase classname=\".\" name=\"c-gzip.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"12\"/>\n"
            "    </properties>\n"
            "    <error message=\"not an image: gzip data (1f 8b)\"/>\n"
            "  </testcase>\n"
            "  <testcase classname=\".\" name=\"e-big.trx\" time=\"T\">\n"
            "    <properties>\n"
            "      <property name=\"size\" value=\"16385024\"/>\n"
            "      <property name=\"maximum\" value=\"16384000\"/>\n"
            "      <property name=\"free\" value=\"-1024\"/>\n"
            "    </properties>\n"
            "    <failure message=\"image is 1024 bytes larger than MaxRomSize "
            "(16385024 &gt; 16384000)\"/>\n"
            "  </testcase>\n"
            "</testsuite>\n");
  // Without it, the first problem ends the run, as it always did.
  const Outcome stopped = run({"-c", products, "-d", utf8(roms)});
  // The good image's block is out before the empty file is met, and the opening of that file's own
  // block follows it.
  EXPECT_EQ(stopped.out, block("a-good.trx", "DEMO-1", kDemoFits) + std::string(kOpening));
  EXPECT_EQ(fatalMessage(stopped.err), "EOF\n");
  EXPECT_EQ(stopped.status, 1);
}

TEST_F(KeepGoing, NamesWhatWasFoundInPlaceOfAnImage) {
  // The first file is as long as a whole header, so its magic is all there is to object to. Its
  // zeros are added as a std::string, since a literal read as a C string ends at the first one.
  // "ELF" stands in a literal of its own because "\x7fE" would be read as one hexadecimal escape.
  // Content of no known kind is described by its first four bytes: "#!/b" is 23 21 2f 62.
  const std::pair<std::string, std::string> cases[] = {
      {"\x56\x19\x05\x27" + std::string(60, '\0'), "magic bytes in reverse order (56 19 05 27)"},
      {"\x7f"
       "ELF\x02\x01\x01",
       "ELF executable"},
      {"PK\x03\x04\x14\x00", "ZIP archive"},
      {"#!/bin/sh\n", "starts with 23 21 2f 62"},
  };
  // Each case overwrites the same file, so every sweep finds exactly one.
  for (const auto& [content, what] : cases) {
    writeFile(dir / "roms" / "x.trx", content);
    const Outcome outcome = run({"-keep-going", "-c", catalogue(), "-d", utf8(dir / "roms")});
    EXPECT_EQ(outcome.out,
              notChecked("x.trx", dir / "roms" / "x.trx", "not an image: " + what) + "Error\n");
  }
}

// The file -f names is the argument itself: its problems stay fatal.
TEST_F(KeepGoing, SingleImageProblemStaysFatal) {
  // The sweep above makes a failing result of an empty file; named by -f, it ends the run with
  // status 1.
  writeFile(dir / "empty.trx", "");
  const Outcome outcome = run({"-keep-going", "-c", catalogue(), "-f", utf8(dir / "empty.trx")});
  EXPECT_EQ(outcome.out, kOpening);
  EXPECT_EQ(fatalMessage(outcome.err), "EOF\n");
  EXPECT_EQ(outcome.status, 1);
}

using Strict = EndToEnd;

TEST_F(Strict, NeverSaysOkOnLessThanWasAsked) {
  fs::create_directories(dir / "empty");
  // Too large for DEMO-1 on purpose: its size is never looked at, as the name does not match, and
  // without -strict the run says "OK".
  writeImage(dir / "upper" / "FW.TRX", "DEMO-1", kDemoMax + 4096);
  writeImage(dir / "mixed" / "A.trx", "DEMO-1", 14680064);
  writeImage(dir / "mixed" / "B.TRX", "DEMO-1", 14680064);
  writeImage(dir / "mixed" / "c" / "fw.Trx", "DEMO-1", 14680064);
  // Without a line end, unlike `miscased` below, because the JSON and JUnit reports are searched
  // for this very text.
  const auto noImage = [&](const char* tree) {
    return "no image (*.trx) found under " + utf8(dir / tree);
  };
  const auto miscased = [&](const fs::path& path) {
    return utf8(path) + ": not checked: the extension is not exactly .trx\n";
  };
  // `text` is the output up to the verdict, `jsonResults` the results as jsonResultLines gives
  // them, and `runFindings` what is wrong with the sweep as a whole and belongs to no entry.
  struct Case {
    const char* tree;
    std::string text;
    std::string jsonResults;
    std::vector<std::string> runFindings;
  };
  // A miscased name is not an image found, so "upper" gets both complaints. In "mixed" one image
  // was found, which leaves the two names, one of them in a subfolder, and no finding about the
  // run.
  const Case cases[] = {
      {"empty", "Err: " + noImage("empty") + "\n", "", {noImage("empty")}},
      {"upper",
       "Err: " + miscased(dir / "upper" / "FW.TRX") + "Err: " + noImage("upper") + "\n",
       "not-checked " + miscased(dir / "upper" / "FW.TRX"),
       {noImage("upper")}},
      {"mixed",
       block("A.trx", "DEMO-1", kDemoFits) + "Err: " + miscased(dir / "mixed" / "B.TRX") +
           "Err: " + miscased(dir / "mixed" / "c" / "fw.Trx"),
       "fits " + utf8(dir / "mixed" / "A.trx") + "\nnot-checked " +
           miscased(dir / "mixed" / "B.TRX") + "not-checked " +
           miscased(dir / "mixed" / "c" / "fw.Trx"),
       {}},
  };
  const std::string products = catalogue();
  for (const Case& c : cases) {
    const std::string tree = utf8(dir / c.tree);
    const Outcome strict = run({"-strict", "-c", products, "-d", tree});
    EXPECT_EQ(strict.out, c.text + "Error\n") << c.tree;
    EXPECT_EQ(strict.status, kErrorStatus) << c.tree;
    // Run again for the reports alone; the text and status were compared above.
    run({"-strict", "-c", products, "-d", tree, "-json", utf8(dir / "report.json"), "-junit",
         utf8(dir / "report.xml")});
    EXPECT_EQ(jsonResultLines(dir / "report.json"), c.jsonResults) << c.tree;
    const nlohmann::json report = nlohmann::json::parse(contentOf(utf8(dir / "report.json")));
    EXPECT_EQ(report["findings"], nlohmann::json(c.runFindings)) << c.tree;
    EXPECT_EQ(report["verdict"], "Error") << c.tree;
    const std::string junit = contentOf(utf8(dir / "report.xml"));
    for (const std::string& finding : c.runFindings) {
      // A finding about the run has no file to stand under, so JUnit gets a test case named
      // "sweep" for it.
      EXPECT_NE(junit.find(R"(<testcase classname="rom-size-validator" name="sweep">)"
                           "\n    <failure message=\"" +
                           finding + "\"/>"),
                std::string::npos)
          << junit;
    }
    // Each tree passes without -strict, which shows that the failures above are its doing.
    const Outcome lenient = run({"-c", products, "-d", tree});
    EXPECT_TRUE(lenient.out.ends_with("OK\n")) << c.tree;
    EXPECT_EQ(lenient.out.find("Err:"), std::string::npos) << c.tree;
    EXPECT_EQ(lenient.status, 0) << c.tree;
  }
}

}  // namespace

using Gate = EndToEnd;

// What a release gate must not let through, each named where it stands.
TEST_F(Gate, NamesEveryProblemTheOtherChecksFind) {
  // One file or mistake for each check: D.TRX for -strict, the image cut short for -verify, the
  // empty file for -keep-going and the misspelt key for -lint.
  const std::string good = demoImage();
  const fs::path roms = dir / "roms";
  writeFile(roms / "D.TRX", good);
  writeFile(roms / "a-good.trx", good);
  writeFile(roms / "b-cut.trx", good.substr(0, 64 + 500));
  writeFile(roms / "c-empty.trx", "");
  std::string typo(kDemoCatalogue);
  // Puts the key before the last two characters, which have to be the "}]" that closes the only
  // record and the list; anything after them in the constant would break the JSON.
  typo.insert(typo.size() - 2, R"(,"Kernal":"10000")");
  const std::string products = catalogue(typo);
  // find counts from 0 and the message's columns from 1. The position serves as the column only
  // while the catalogue is a single line.
  const auto column = std::to_string(typo.find(R"("Kernal")") + 1);
  const Outcome gated = run({"-gate", "-c", products, "-d", utf8(roms)});
  // D.TRX comes first because names sort by their bytes, capitals before small letters.
  EXPECT_EQ(gated.out,
            "Err: " + utf8(roms / "D.TRX") + ": not checked: the extension is not exactly .trx\n" +
                block("a-good.trx", "DEMO-1", demoSizes(1072)) +
                block("b-cut.trx", "DEMO-1",
                      demoSizes(564) + "Err: image holds 500 data bytes, header says 1008\n") +
                notChecked("c-empty.trx", roms / "c-empty.trx", "empty file") + "Error\n");
  // The catalogue's mistake goes to standard error and leaves the text report as it is.
  EXPECT_EQ(gated.err, products + ":1:" + column +
                           ": product \"DEMO-1\": unknown key \"Kernal\" is ignored; did you mean "
                           "\"Kernel\"?\n");
  EXPECT_EQ(gated.status, kErrorStatus);
  // The same tree and catalogue pass by default: each check is the gate's.
  std::filesystem::remove(roms / "c-empty.trx");
  // The empty file had to go first: without -keep-going it would end the run with "EOF". D.TRX is
  // now passed over in silence, and the image cut short is judged by its size alone.
  const Outcome lenient = run({"-c", products, "-d", utf8(roms)});
  EXPECT_EQ(lenient.out, block("a-good.trx", "DEMO-1", demoSizes(1072)) +
                             block("b-cut.trx", "DEMO-1", demoSizes(564)) + "OK\n");
  EXPECT_EQ(lenient.status, 0);
}

// A check given =false stays off, before -gate or after it.
TEST_F(Gate, LeavesOffEachCheckGivenFalse) {
  const std::string good = demoImage();
  const fs::path roms = dir / "roms";
  writeFile(roms / "D.TRX", good);
  writeFile(roms / "a-good.trx", good);
  writeFile(roms / "c-empty.trx", "");
  std::string typo(kDemoCatalogue);
  typo.insert(typo.size() - 2, R"(,"Kernal":"10000")");
  const std::string products = catalogue(typo);
  // One check is turned off before -gate and one after, so neither order lets -gate turn it on
  // again.
  const Outcome outcome =
      run({"-lint=false", "-gate", "-strict=false", "-c", products, "-d", utf8(roms)});
  // No line for D.TRX, as -strict is off. The empty file is still a failing result and not the end
  // of the run, so -keep-going is still on.
  EXPECT_EQ(outcome.out, block("a-good.trx", "DEMO-1", demoSizes(1072)) +
                             notChecked("c-empty.trx", roms / "c-empty.trx", "empty file") +
                             "Error\n");
  // The misspelt key is in the catalogue, so silence here shows that -lint is off.
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

// It is the -strict within -gate that fails this run: no file is there for the other checks to
// object to.
TEST_F(Gate, FailsASweepThatFindsNoImage) {
  fs::create_directories(dir / "empty");
  const Outcome outcome = run({"-gate", "-c", catalogue(), "-d", utf8(dir / "empty")});
  EXPECT_EQ(outcome.out, "Err: no image (*.trx) found under " + utf8(dir / "empty") + "\nError\n");
  EXPECT_EQ(outcome.status, kErrorStatus);
}
