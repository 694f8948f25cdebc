// Image headers as any file may begin, and the report each leads to. The
// input's first 64 bytes are the image file, as short as the input makes it;
// the bytes after them choose the image's name and size and its product.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "image/header.h"
#include "image/validate_rom.h"
#include "invariant.h"
#include "report/text_report.h"
#include "report/wording.h"

namespace {

constexpr std::string_view kMagic = "\x27\x05\x19\x56";
constexpr std::size_t kProductIdOffset = 36;
constexpr std::size_t kProductIdSize = 12;

// Up to `count` bytes (8 at most) taken from the front of `bytes`, as one
// number; when fewer are left, a smaller one. Plain bytes, so that the corpus
// runs without libFuzzer too.
std::uint64_t takeNumber(std::string_view& bytes, std::size_t count) {
  std::uint64_t number = 0;
  count = std::min(bytes.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    number = number << 8 | static_cast<unsigned char>(bytes[i]);
  }
  bytes.remove_prefix(count);
  return number;
}

// The header is read the way the tool reads it, from a file; one in memory
// takes any length and leaves nothing on disk.
Result<RomHeader> headerOf(std::string_view fileBytes) {
  static const platform::File file(memfd_create("fuzz.trx", MFD_CLOEXEC), "fuzz.trx");
  const int fd = static_cast<int>(file.handle);
  invariant(fd >= 0, "a file in memory can be made");
  invariant(ftruncate(fd, 0) == 0 &&
                pwrite(fd, fileBytes.data(), fileBytes.size(), 0) ==
                    static_cast<ssize_t>(fileBytes.size()) &&
                lseek(fd, 0, SEEK_SET) == 0,
            "the file in memory takes the bytes");
  return readRomHeader(file);
}

// The id is the field's bytes up to the first zero byte, missing bytes being zero.
void checkProductId(std::string_view fileBytes, const std::string& id) {
  std::string field(kProductIdSize, '\0');
  if (fileBytes.size() > kProductIdOffset) {
    const std::string_view present = fileBytes.substr(kProductIdOffset, kProductIdSize);
    std::copy(present.begin(), present.end(), field.begin());
  }
  invariant(id.size() <= kProductIdSize && id.find('\0') == std::string::npos,
            "the id holds no zero byte and fits its field");
  invariant(field.starts_with(id), "the id is the start of its field");
  invariant(id.size() == kProductIdSize || field[id.size()] == '\0', "the id ends at a zero byte");
}

// The name's line of a block, padded to its width of 12 characters.
void checkPadding(std::string_view text) {
  constexpr std::size_t kWidth = 12;
  const std::string before = std::string(kOpeningRule) + "ROM          : ";
  const std::string after = std::string(" \nErr: p: r\n") + std::string(kClosingRule);
  const std::string block = textBlock({.path = "p", .name = std::string(text), .reason = "r"});
  invariant(block.starts_with(before) && block.ends_with(after), "the name's line is framed");
  const std::string_view line =
      std::string_view(block).substr(before.size(), block.size() - before.size() - after.size());
  const std::size_t count = characterCount(text);
  invariant(count <= text.size() && count * 4 >= text.size(), "a character is one to four bytes");
  invariant(line.substr(0, text.size()) == text, "padding never cuts the text");
  invariant(line.find_first_not_of(' ', text.size()) == std::string_view::npos,
            "padding adds spaces only");
  invariant(characterCount(line) == std::max(count, kWidth), "padding reaches the width");
}

// A verdict of yes needs a known product and an image no larger than its
// maximum in bytes; a no always shows its reason in the block.
void checkReport(const ImageResult& result, const OstrelRomConfig* product) {
  const bool fits = result.outcome == ImageOutcome::kFits;
  invariant(fits == (product != nullptr && result.size <= product->MaxRomSize),
            "the verdict is yes exactly when a known product's maximum holds the image");
  const std::string block = textBlock(result);
  invariant(block.starts_with(kOpeningRule) && block.ends_with(kClosingRule),
            "the block stands between its rules");
  const std::string lines = block.substr(0, block.size() - kClosingRule.size());
  if (!product) {
    invariant(lines.ends_with("Err: no PID config for PID: " + result.productId + "\n"),
              "an unknown product is named");
    return;
  }
  // The name may hold any text; the sizes come after it.
  const std::string_view sizes = std::string_view(lines).substr(lines.rfind("Free Size    : "));
  const bool negative = sizes.substr(15).starts_with('-');
  const bool errLine = sizes.find("\nErr: image is ") != std::string_view::npos;
  invariant(fits ? !negative && !errLine : negative != errLine,
            "an image that does not fit shows a negative free size or a line that says so");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view fileBytes = input.substr(0, kHeaderSize);
  const Result<RomHeader> header = headerOf(fileBytes);
  invariant(header.error ? fileBytes.empty() && header.error.text == "EOF" : !fileBytes.empty(),
            "only an empty file has no header");
  if (header.error) return 0;
  invariant(headerBytes(header.value) == fileBytes, "the bytes are those the file holds");
  invariant(hasImageMagic(header.value.fields) == fileBytes.starts_with(kMagic),
            "the magic is 27 05 19 56 in file order");
  const std::string id(productId(header.value.fields));
  checkProductId(fileBytes, id);

  // Whether the product is known, its maximum, the image's size, its name.
  std::string_view choices = input.substr(fileBytes.size());
  const bool known = (takeNumber(choices, 1) & 1) != 0;
  OstrelRomConfig product;
  product.ProductId = id;
  const auto span = static_cast<std::uint64_t>(kHighestMaxRomSize - kLowestMaxRomSize) + 1;
  product.MaxRomSize = kLowestMaxRomSize + static_cast<std::int64_t>(takeNumber(choices, 8) % span);
  const auto imageSize =
      static_cast<std::int64_t>(takeNumber(choices, 8) & std::numeric_limits<std::int64_t>::max());
  const std::string name(choices);
  checkPadding(name);
  checkPadding(id);
  const OstrelRomConfig* found = known ? &product : nullptr;
  ImageResult result{
      .kind = ResultKind::kChecked, .name = name, .productId = id, .size = imageSize};
  if (found) result.maxRomSize = found->MaxRomSize;
  result.outcome = sizeOutcome(result.maxRomSize, imageSize);
  checkReport(result, found);
  return 0;
}
