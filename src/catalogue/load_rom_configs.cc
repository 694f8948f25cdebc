#include "catalogue/load_rom_configs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "catalogue/size_text.h"
#include "platform/file_pieces.h"
#include "platform/platform.h"

namespace {

constexpr TextField kFlashSize = &OstrelRomConfig::FlashSize;

Result<std::int64_t> sizeOf(const OstrelRomConfig& record, TextField field,
                            std::string_view fileName) {
  const std::string& text = record.*field;
  const std::optional<std::int64_t> size = hex2int(text);
  if (size) return {*size, {}};
  return {0,
          {std::string(fileName) + ": product \"" + record.ProductId +
           "\": " + std::string(keyName(field)) + " \"" + text + "\" is not a hexadecimal size"}};
}

// Thousands of times any real catalogue; more is a device such as /dev/zero
// or a file given by mistake, which must not take all memory.
constexpr std::size_t kLargestCatalogue = std::size_t{64} * 1024 * 1024;

// What could be read, up to a little more than the largest catalogue; a read
// error leaves the content short, and parsing then says what is wrong with it.
// The room grows only as the input needs: a regular file's size is known, so
// it takes one allocation; a pipe or a device doubles it as it delivers, never
// past the largest catalogue, so that an endless source such as /dev/zero is
// refused and a run under an address-space limit can still read a small one.
std::string readAll(const platform::File& file) {
  constexpr std::size_t kMostRoom = kLargestCatalogue + platform::PieceReader::kPieceSize;
  const Result<platform::FileStatus> status = platform::fileStatus(file);
  const bool sized = !status.error && status.value.kind == platform::FileKind::kRegular;
  const auto size = static_cast<std::size_t>(sized ? status.value.size : 0);
  std::string content;
  content.reserve(std::min(size, kLargestCatalogue) + platform::PieceReader::kPieceSize);
  platform::PieceReader reader(file);
  while (content.size() <= kLargestCatalogue) {
    const std::string_view piece = platform::nextPiece(reader);
    if (piece.empty()) break;
    if (content.capacity() < content.size() + piece.size()) {
      content.reserve(std::min(2 * content.capacity(), kMostRoom));
    }
    content += piece;
  }
  return content;
}

CatalogueOrigin catalogueOrigin(std::string productsPath) {
  const CatalogueSource source =
      productsPath.empty() ? CatalogueSource::kBesideProgram : CatalogueSource::kOption;
  return {std::move(productsPath), source, {}};
}

// No file, and no error, when neither the default nor the workspace catalogue
// can be opened: the empty content then says so.
Result<std::optional<platform::File>> openCatalogue(CatalogueOrigin& origin) {
  const Result<std::string> program = platform::executablePath();
  if (program.error) return {{}, program.error};
  if (origin.foundBy == CatalogueSource::kBesideProgram) {
    origin.path = defaultCataloguePath(program.value, platform::kPathRules);
  }
  Result<platform::File> file = platform::openForReading(origin.path);
  if (file.error && origin.foundBy == CatalogueSource::kBesideProgram) {
    origin.foundBy = CatalogueSource::kWorkspace;
    origin.fallbackReason = file.error.text;
    origin.path = workspaceCataloguePath(platform::environmentVariable("GOPATH"),
                                         platform::environmentVariable(platform::kHomeVariable),
                                         platform::kPathRules);
    file = platform::openForReading(origin.path);
    if (file.error) {
      origin.missingReason = file.error.text;
      return {};
    }
  }
  if (file.error) return {{}, file.error};
  // A pipe delivers the catalogue as fast as its writer makes it.
  if (const Error waiting = platform::letReadsWait(file.value)) {
    return {{}, waiting};
  }
  return {std::move(file.value), {}};
}

}  // namespace

std::string cataloguesTried(const CatalogueOrigin& origin) {
  if (origin.missingReason.empty()) return "";
  return "catalogue: none could be read, beside the program or in the workspace: " +
         origin.fallbackReason + "; " + origin.missingReason;
}

Result<std::int64_t> maxRomSize(const OstrelRomConfig& record, std::string_view fileName) {
  Result<std::int64_t> max = sizeOf(record, kFlashSize, fileName);
  for (const TextField key : kPartitionFields) {
    if (max.error) break;
    const Result<std::int64_t> partition = sizeOf(record, key, fileName);
    max.value -= partition.value;
    max.error = partition.error;
  }
  return max;
}

std::string defaultCataloguePath(std::string_view programPath, PathRules rules) {
  std::string path(directoryPart(programPath, rules));
  const char separator = pathSeparator(rules);
  if (!path.ends_with(separator)) path += separator;
  return path + "products.json";
}

std::string workspaceCataloguePath(std::string_view gopath, std::string_view home,
                                   PathRules rules) {
  const std::string root = !gopath.empty() ? std::string(gopath)
                           : !home.empty() ? joinClean({home, "go"}, rules)
                                           : std::string();
  return joinClean({root, "src", "ostrel-utils", "products.json"}, rules);
}

Result<RomConfigs> indexRomConfigs(std::vector<OstrelRomConfig> records,
                                   std::string_view fileName) {
  Result<RomConfigs> index;
  index.value.reserve(20);
  for (OstrelRomConfig& record : records) {
    const Result<std::int64_t> max = maxRomSize(record, fileName);
    if (max.error) return {{}, max.error};
    record.MaxRomSize = max.value;
    std::string id = record.ProductId;
    index.value.insert_or_assign(std::move(id), std::move(record));
  }
  return index;
}

Result<FoundCatalogue> findCatalogue(std::string productsPath) {
  Result<FoundCatalogue> found{{.origin = catalogueOrigin(std::move(productsPath))}, {}};
  Result<std::optional<platform::File>> file = openCatalogue(found.value.origin);
  found.value.file = std::move(file.value);
  found.error = file.error;
  return found;
}

Result<LoadedCatalogue> loadRomConfigs(FoundCatalogue& found) {
  const CatalogueOrigin& origin = found.origin;
  std::string content;
  if (found.file) {
    content = readAll(*found.file);
    if (const Error closed = platform::closeFile(*found.file)) return {{}, closed};
  }
  const std::string_view fileName = baseName(origin.path, platform::kPathRules);
  if (content.size() > kLargestCatalogue) {
    return {{}, {std::string(fileName) + ": larger than 64 MiB; not a catalogue"}};
  }
  Result<ParsedCatalogue> parsed = parseCatalogue(content, fileName);
  if (parsed.error) return {{}, parsed.error};
  Result<RomConfigs> index = indexRomConfigs(parsed.value.records, fileName);
  return {{std::move(parsed.value), std::move(index.value), true}, std::move(index.error)};
}
