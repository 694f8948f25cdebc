// Inputs as they arrive from hand edits, broken copies and build servers: each
// ends with a message that says what is wrong, or is read as documented.
#include <functional>
#include <map>
#include <sstream>

#include "catalogue/bad_catalogue_fixture.h"
#include "fixture.h"

namespace {

using BadCatalogue = EndToEnd;

TEST_F(BadCatalogue, EmptyOrCutShortIsTheEndOfInput) {
  for (const char* content : {"", " \n", R"([{"ProductId":"DEMO-1","FlashSize":"10)"}) {
    const Outcome outcome = run({"-c", catalogue(content), "-d", utf8(dir)});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), "unexpected end of JSON input\n") << content;
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(BadCatalogue, NamesWhatIsWrongAndWhere) {
  for (const auto& [content, message] : kBadCatalogues) {
    const Outcome outcome = run({"-c", catalogue(content), "-d", utf8(dir)});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(fatalMessage(outcome.err), std::string(message) + "\n") << content;
    EXPECT_EQ(outcome.status, 1);
  }
}

// Up to 64 MiB is read as a catalogue, here zeros, which are no JSON; a byte
// more is refused before it is parsed.
TEST_F(BadCatalogue, LargerThan64MiBIsRefused) {
  const std::string products = catalogue("");
  const std::pair<std::uintmax_t, std::string> cases[] = {
      {std::uintmax_t{64} << 20,
       "products.json: parse error at line 1, column 1: syntax error - "
       "unexpected zero byte\n"},
      {(std::uintmax_t{64} << 20) + 1, "products.json: larger than 64 MiB; not a catalogue\n"},
  };
  for (const auto& [size, message] : cases) {
    fs::resize_file(products, size);
    const Outcome outcome = run({"-c", products, "-d", utf8(dir)});
    EXPECT_EQ(fatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1);
  }
}

// As saved by an editor in Windows-1252, where "é" is the one byte E9: that
// byte reads as U+FFFD, in a note as in an id, which then matches no image.
TEST_F(BadCatalogue, TextInALegacyCodePageIsReadAsReplacementCharacters) {
  const std::string products = catalogue(
      "[{\"ProductId\":\"DEMO-1\",\"FlashSize\":\"1000000\",\"Bootloader\":\"30000\","
      "\"Config\":\"10000\",\"Factory\":\"10000\",\"Storage\":\"10000\",\"Note\":\"Caf\xE9\"},"
      "{\"ProductId\":\"DEMO-\xE9\",\"FlashSize\":\"7FFFFFFF\"}]");
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 14680064);
  writeImage(dir / "roms" / "b.trx", "DEMO-\xE9", 100);
  const Outcome outcome = run({"-c", products, "-d", utf8(dir / "roms")});
  EXPECT_EQ(outcome.out,
            block("a.trx", "DEMO-1", kDemoFits) +
                block("b.trx", "DEMO-\xE9", "Err: no PID config for PID: DEMO-\xE9\n") + "Error\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, kErrorStatus);
}

using BadImage = EndToEnd;

// The header of a file shorter than 64 bytes is read as if zeros followed.
TEST_F(BadImage, ShortOneIsReadAsIfZeroFilled) {
  // A record without a ProductId is filed under the empty id.
  const std::string products =
      catalogue(R"([{"ProductId":"DEMO","FlashSize":"1000000"},{"FlashSize":"800"}])");
  writeImage(dir / "cut.trx", "DEMO-1", 40);   // ends four bytes into the id
  writeImage(dir / "magic.trx", "DEMO-1", 4);  // the magic alone
  const std::pair<const char*, std::string> cases[] = {
      {"cut.trx", block("cut.trx", "DEMO", sizes("16384", "0    ", "16384"))},
      {"magic.trx", block("magic.trx", "", sizes("2    ", "0    ", "2    "))},
  };
  for (const auto& [name, expected] : cases) {
    const Outcome outcome = run({"-c", products, "-f", utf8(dir / name)});
    EXPECT_EQ(outcome.out, expected + "OK\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// What a run could change on disk: every entry's kind, time of last change
// and content (as a hash, to keep a failure's report short). The harness's
// own captures of the output are left out.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path relative = entry.path().lexically_relative(root);
    if (relative == "stdout.txt" || relative == "stderr.txt") continue;
    std::ostringstream facts;
    facts << static_cast<int>(entry.symlink_status().type()) << ' '
          << entry.last_write_time().time_since_epoch().count();
    if (entry.is_regular_file())
      facts << ' ' << std::hash<std::string>{}(contentOf(utf8(entry.path())));
    entries[utf8(relative)] = facts.str();
  }
  return entries;
}

using ReadOnly = EndToEnd;

TEST_F(ReadOnly, RunsLeaveEveryFileAsItWas) {
  program = programCopy(kDemoCatalogue);
  writeImage(dir / "roms" / "a.trx", "DEMO-1", 4096);
  writeImage(dir / "roms" / "sub" / "other.trx", "OTHER", 64);
  writeFile(dir / "roms" / "notes.txt", "release notes");
  writeFile(dir / "roms" / "z" / "bad.trx", "not an image");
  const std::map<std::string, std::string> before = snapshot(dir);
  const std::pair<std::vector<std::string>, long long> runs[] = {
      {{"-f", utf8(dir / "roms" / "a.trx")}, 0},
      {{"-d", utf8(dir / "roms" / "sub")}, kErrorStatus},
      {{"-d", utf8(dir / "roms")}, 1},
      {{"-c", utf8(dir / "roms" / "notes.txt"), "-d", utf8(dir / "roms")}, 1},
  };
  for (const auto& [arguments, status] : runs) EXPECT_EQ(run(arguments).status, status);
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
