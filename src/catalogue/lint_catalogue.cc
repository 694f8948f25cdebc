/*
 * Examines parsed catalogue records for content that is ignored, contradictory or unlikely to be
 * meant, and words each case as a finding with a place in the file. lintCatalogue pairs every
 * record with its layout and runs the checks on keys, product id, sizes and derived maximum, which
 * append to one shared list. The record tells what value a field ended up with, the layout which
 * keys were written and where. Repeated ids are looked for afterwards, as that takes the whole
 * catalogue, and then the list is sorted by position. The last functions turn findings into text
 * lines.
 */
#include "catalogue/lint_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "catalogue/load_rom_configs.h"
#include "catalogue/size_text.h"

namespace {

// The text fields that hold sizes, which is why ProductId is not among them. checkSizes looks at
// these alone, so a new size field has to be added here to be checked.
constexpr TextField kSizeFields[] = {
    &OstrelRomConfig::FlashSize, &OstrelRomConfig::Bootloader,
    &OstrelRomConfig::BootEnv,   &OstrelRomConfig::Config,
    &OstrelRomConfig::Factory,   &OstrelRomConfig::Kernel,
    &OstrelRomConfig::RootFS,    &OstrelRomConfig::Storage,
    &OstrelRomConfig::RWFS,      &OstrelRomConfig::OtherPartitionTotal,
};
// Read and carried, but never used: the maximum is always derived.
constexpr NumberField kIgnoredFields[] = {
    &OstrelRomConfig::MaxRomSize,
    &OstrelRomConfig::RomSize,
    &OstrelRomConfig::FreeSize,
};
// The message in checkProductId spells this number out as 12, so the two must change together.
constexpr std::size_t kHeaderIdBytes = 12;
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

// One record under examination, and the list its findings join.
struct RecordInView {
  // References, not copies: a view must not outlive the catalogue or the list. A const view can
  // still add findings, since const does not reach through the reference.
  const OstrelRomConfig& record;
  const RecordLayout& layout;
  std::vector<Finding>& findings;
};

// Files the finding under the record's ProductId, which may be empty, whatever field it is about.
void report(const RecordInView& view, TextPosition at, std::string message) {
  view.findings.push_back({at, view.record.ProductId, std::move(message)});
}

// A text as JSON writes it, so that no byte of it can garble a line.
std::string asJson(std::string_view text) {
  // The result includes the quotes. The replace handler turns invalid UTF-8 into U+FFFD; the
  // default one would throw.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Searches from the back because the later of two keys wins. After "RomSize":7,"RomSize":null it
// returns the first key if withValue is set and the second if not. The pointer leads into
// layout.keys and is null when no key fits; unknown keys have no field and so never match.
const KeyEntry* lastKey(const RecordLayout& layout, const Field& field, bool withValue) {
  const auto found = std::find_if(
      layout.keys.rbegin(), layout.keys.rend(),
      [&](const KeyEntry& key) { return key.field == field && !(withValue && key.null); });
  return found == layout.keys.rend() ? nullptr : &*found;
}

// Where the value that a field holds starts: that of the last key with a
// value other than null, else that of the last key, else the record's start.
TextPosition valueAt(const RecordLayout& layout, const Field& field) {
  const KeyEntry* key = lastKey(layout, field, true);
  if (!key) key = lastKey(layout, field, false);
  return key ? key->value : layout.start;
}

// Why a text field is empty.
std::string emptiness(const RecordLayout& layout, TextField field) {
  // Meant for a field already known to be empty: a key with a value must then have held "", keys
  // that are all null give "null", and no key at all gives "missing".
  if (lastKey(layout, field, true)) return "empty";
  return lastKey(layout, field, false) ? "null" : "missing";
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The fewest single-byte insertions, deletions and substitutions that turn one
// text into the other, letter case ignored.
std::size_t editDistance(std::string_view from, std::string_view to) {
  // One row of the usual distance table is enough. After round i, row[j] is the distance from the
  // first i bytes of `from` to the first j bytes of `to`; at the start i is 0, so row[j] is j
  // insertions.
  std::vector<std::size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= from.size(); ++i) {
    // Keeps the previous round's row[j - 1], which the inner loop has overwritten by the time the
    // substitution needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution =
          diagonal + (lowerCase(from[i - 1]) == lowerCase(to[j - 1]) ? 0 : 1);
      // The three ways to get here: delete a byte of `from`, insert one of `to`, or pair the two
      // bytes at no cost if they match. "Kernal" reaches "Kernel" with one substitution.
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::string unknownKeyMessage(std::string_view name) {
  std::string message = "unknown key " + asJson(name) + " is ignored";
  const CatalogueKey* nearest = nullptr;
  std::size_t nearestDistance = 3;  // within two edits
  for (const CatalogueKey& key : kCatalogueKeys) {
    const std::size_t distance = editDistance(name, key.name);
    // Strictly less, so a distance of 2 is accepted, 3 is not, and a tie goes to the key listed
    // first. "KERNEL " with a trailing space is 1 away from "Kernel"; "Con" is 3 away from
    // "Config", too far to suggest it.
    if (distance < nearestDistance) {
      nearest = &key;
      nearestDistance = distance;
    }
  }
  if (nearest) message += "; did you mean \"" + std::string(nearest->name) + "\"?";
  return message;
}

void checkKeys(const RecordInView& view) {
  const std::vector<KeyEntry>& keys = view.layout.keys;
  for (auto key = keys.begin(); key != keys.end(); ++key) {
    if (!key->field) {
      report(view, key->key, unknownKeyMessage(key->name));
      continue;
    }
    const auto first = std::find_if(
        keys.begin(), key, [&](const KeyEntry& earlier) { return earlier.field == key->field; });
    if (first == key) continue;
    report(view, key->key,
           asJson(key->name) + " sets " + std::string(keyName(*key->field)) +
               " again (first on line " + std::to_string(first->key.line) + "); " +
               (key->null ? "its null leaves the value as it was" : "this later value counts"));
  }
}

// ASCII's control characters; a byte of 0x80 or more belongs to a UTF-8
// sequence, as in "Gerät-1".
bool isControlCharacter(char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would pass for a control character
  // without the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

void checkProductId(const RecordInView& view) {
  const std::string& id = view.record.ProductId;
  std::string problem;
  // The first case that applies gives the record's one finding about its id. Emptiness has to come
  // first, since front() and back() below need at least one byte.
  if (id.empty()) {
    problem = "is " + emptiness(view.layout, &OstrelRomConfig::ProductId) +
              ": only an image without a product id matches it";
  } else if (id.size() > kHeaderIdBytes) {
    // The length is in bytes, not characters: "Gerät-1" counts as 8.
    problem = "is " + std::to_string(id.size()) +
              " bytes long; an image header holds 12, so no image can match it";
  } else if (id.find('\0') != std::string::npos) {
    // A zero byte is a control character too, so it must be tested before them to get the stronger
    // message.
    problem = "holds a zero byte, where an image's id ends, so no image can match it";
  } else if (std::any_of(id.begin(), id.end(), isControlCharacter)) {
    problem = "holds a control character: it matches only an image id with the same one";
  } else if (id.front() == ' ' || id.back() == ' ') {
    problem = "begins or ends with a space: it matches only an image id with the same spaces";
  }
  if (!problem.empty()) {
    report(view, valueAt(view.layout, &OstrelRomConfig::ProductId), "ProductId " + problem);
  }
}

// Expects whole KiB, as the division drops any rest; meantAsDecimal returns multiples of 64 KiB.
// 16777216 gives "16 MiB" and 1572864 gives "1536 KiB".
std::string inUnits(std::int64_t bytes) {
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes / kKiB) + " KiB";
}

// Decimal digits alone that make a whole number of 64 KiB blocks, read as a
// hexadecimal size that is not a whole number of 4 KiB: the decimal reading,
// which was most likely meant.
std::optional<std::int64_t> meantAsDecimal(std::string_view text, std::int64_t hexadecimal) {
  // An empty text passes this test, but from_chars then reports an error and the result is none
  // all the same.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t decimal = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), decimal);
  // "16777216" is 16 MiB in decimal, while 0x16777216 ends in 216 and is no multiple of 4 KiB, so
  // the decimal reading is returned. "1000000" is a round 16 MiB in hexadecimal and is left alone.
  // A decimal too large for 64 bits ends here as well.
  if (read.ec != std::errc() || decimal % (64 * kKiB) != 0 || hexadecimal % (4 * kKiB) == 0) {
    return std::nullopt;
  }
  return decimal;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// How to mend a size text that is none, as far as its text tells.
std::string sizeHint(std::string_view text) {
  // Call this only with a text that hex2int refused; the range hint below relies on it. The sign
  // is set aside just to look at what follows.
  std::string_view digits = text;
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    // Puts the sign back in front of what follows the prefix: "-0x1000" becomes "-1000". If that
    // is still no size, a second hint is added by calling this again, which ends because the text
    // gets two bytes shorter each time.
    const std::string rest =
        std::string(text.substr(0, text.size() - digits.size())) + std::string(digits.substr(2));
    return "drop the 0x prefix" + (hex2int(rest) ? "" : "; " + sizeHint(rest));
  }
  // Digits alone that were refused leave the range as the reason. Without the test for emptiness,
  // a lone "-" would also be called out of range.
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), isHexDigit)) {
    return "it lies outside the signed 32-bit range, -80000000 to 7FFFFFFF";
  }
  std::string joined(text);
  std::erase_if(joined, [](char c) { return c == ' ' || c == '_' || c == ',' || c == '\''; });
  // Gives this advice only if following it yields a size: "1,000,000" does, "16 MB" does not and
  // gets the general hint.
  if (hex2int(joined)) return "write it without spaces or separators";
  return "write hexadecimal digits alone, such as 1000000 for 16 MiB";
}

void checkSizes(const RecordInView& view) {
  for (const TextField field : kSizeFields) {
    const std::string& text = view.record.*field;
    // At most one finding for each field: not a size, then negative, then probably decimal.
    const std::optional<std::int64_t> size = hex2int(text);
    std::string message = std::string(keyName(field)) + " " + asJson(text);
    if (!size) {
      // Loading refuses it, or never reads it (Kernel, RootFS).
      message += " is not a hexadecimal size; " + sizeHint(text);
    } else if (*size < 0) {
      message += " is a negative size (" + std::to_string(*size) + " bytes)";
    } else if (const std::optional<std::int64_t> decimal = meantAsDecimal(text, *size)) {
      // Only decimal digits get this far, so "0x" in front of the text is a correct way to write
      // the value that was read.
      message += " is read as hexadecimal (0x" + text + " = " + std::to_string(*size) +
                 " bytes); as decimal it would be " + inUnits(*decimal);
    } else {
      continue;
    }
    report(view, valueAt(view.layout, field), std::move(message));
  }
}

void checkFlashSize(const RecordInView& view, std::int64_t max) {
  const std::string& flashText = view.record.FlashSize;
  const TextPosition at = valueAt(view.layout, &OstrelRomConfig::FlashSize);
  // Tested before the limit, so a record without a flash size gets this finding and not the one
  // about its partitions as well.
  if (flashText.empty()) {
    report(view, at,
           "FlashSize is " + emptiness(view.layout, &OstrelRomConfig::FlashSize) +
               ": the flash counts as 0 bytes, so MaxRomSize is " + std::to_string(max));
  } else if (max <= 0) {
    const std::int64_t flash = hex2int(flashText).value_or(0);
    report(view, at,
           "the partitions outside the image add up to " + std::to_string(flash - max) +
               " bytes, while the flash holds " + std::to_string(flash) + ", so MaxRomSize is " +
               std::to_string(max));
  }
}

void checkImagePartitions(const RecordInView& view, std::int64_t max) {
  const OstrelRomConfig& record = view.record;
  const std::optional<std::int64_t> kernel = hex2int(record.Kernel);
  const std::optional<std::int64_t> rootFs = hex2int(record.RootFS);
  // The sum means something only if both sizes are given and readable; checkSizes reports an
  // unreadable one.
  if (record.Kernel.empty() || record.RootFS.empty() || !kernel || !rootFs) return;
  // An exact fit is accepted. Sizes stay within signed 32 bits, so the sum cannot overflow.
  if (max <= 0 || *kernel + *rootFs <= max) return;  // a maximum of 0 or less is reported apart
  report(view, valueAt(view.layout, &OstrelRomConfig::Kernel),
         "Kernel and RootFS add up to " + std::to_string(*kernel + *rootFs) +
             " bytes, more than the MaxRomSize of " + std::to_string(max) + " bytes");
}

void checkIgnoredSizes(const RecordInView& view, std::int64_t max) {
  for (const NumberField field : kIgnoredFields) {
    // A null counts here too, because it is the key itself that has no use; the finding points at
    // the key, not the value.
    const KeyEntry* key = lastKey(view.layout, field, false);
    if (!key) continue;
    std::string message = std::string(keyName(field)) + " is ignored: ";
    if (field != &OstrelRomConfig::MaxRomSize) {
      message += "nothing uses it";
    } else {
      message += "the maximum is always derived from the sizes";
      const std::int64_t written = view.record.MaxRomSize;
      // With nothing but null written, record.MaxRomSize is no number from the file, so there is
      // nothing to compare. A written 1 against a derived 16777216 adds "here 16777216 bytes, not
      // 1".
      if (lastKey(view.layout, field, true) && written != max) {
        message += ", here " + std::to_string(max) + " bytes, not " + std::to_string(written);
      }
    }
    report(view, key->key, message);
  }
}

void checkLimit(const RecordInView& view) {
  const Result<std::int64_t> max = maxRomSize(view.record, "");
  // Without a maximum all three checks are left out, even the one on ignored fields. checkSizes
  // has run on its own by then.
  if (max.error) return;  // loading refuses it
  checkFlashSize(view, max.value);
  checkImagePartitions(view, max.value);
  checkIgnoredSizes(view, max.value);
}

void checkRepeatedIds(const ParsedCatalogue& catalogue, std::vector<Finding>& findings) {
  // The keys are views of the ids in the catalogue, which must stay unchanged while the map lives.
  std::unordered_map<std::string_view, TextPosition> lastGiven;
  for (std::size_t i = 0; i < catalogue.records.size(); ++i) {
    const std::string& id = catalogue.records[i].ProductId;
    const TextPosition at = valueAt(catalogue.layouts[i], &OstrelRomConfig::ProductId);
    // Adds the id if it is new, else leaves the entry alone and hands back the place stored
    // before. Two records without an id count as repeats of the empty one.
    const auto [earlier, first] = lastGiven.try_emplace(id, at);
    if (first) continue;
    findings.push_back({at, id,
                        "ProductId repeats the one on line " +
                            std::to_string(earlier->second.line) +
                            ", whose record this one replaces"});
    earlier->second = at;
  }
}

}  // namespace

std::vector<Finding> lintCatalogue(const ParsedCatalogue& catalogue) {
  std::vector<Finding> findings;
  // Relies on layouts[i] belonging to records[i], as ParsedCatalogue promises.
  for (std::size_t i = 0; i < catalogue.records.size(); ++i) {
    const RecordInView view{catalogue.records[i], catalogue.layouts[i], findings};
    checkKeys(view);
    checkProductId(view);
    checkSizes(view);
    checkLimit(view);
  }
  checkRepeatedIds(catalogue, findings);
  // Stable, so findings at one place keep the order of the checks. Fields that are missing all
  // point at the record's start: for "{}" the ProductId finding comes before the one on FlashSize.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.at.line, a.at.column) < std::tie(b.at.line, b.at.column);
  });
  return findings;
}

std::string findingPlace(std::string_view path, const Finding& finding) {
  return std::string(path) + ":" + std::to_string(finding.at.line) + ":" +
         std::to_string(finding.at.column);
}

std::string findingText(const Finding& finding) {
  // Quoting the id as JSON writes a line break in it as \n, which keeps the finding on one line.
  return "product " + asJson(finding.productId) + ": " + finding.message;
}

// Every line ends in a line break, the last one too; without findings the result is empty.
std::string findingLines(std::string_view path, const std::vector<Finding>& findings) {
  std::string lines;
  for (const Finding& finding : findings) {
    lines += findingPlace(path, finding) + ": " + findingText(finding) + "\n";
  }
  return lines;
}
