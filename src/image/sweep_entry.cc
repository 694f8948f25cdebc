#include "image/sweep_entry.h"

#include <string_view>

#include "image/sweep_results.h"

bool isImageName(std::string_view name) { return name.ends_with(".trx"); }

namespace {

Visit visitByKind(platform::EntryKind kind, std::string_view name, bool strict) {
  if (kind == platform::EntryKind::kDirectory) return Visit::kEnter;
  if (isImageName(name)) {
    return kind == platform::EntryKind::kFile ? Visit::kCheckAhead : Visit::kCheckInTurn;
  }
  if (strict && hasMiscasedImageExtension(name)) return Visit::kMiscased;
  return Visit::kSkip;
}

}  // namespace

std::optional<Visit> visitByListing(const platform::DirEntry& entry, bool strict) {
  if (entry.kind == platform::EntryKind::kUnknown) return std::nullopt;
  return visitByKind(entry.kind, entry.name, strict);
}

Result<Visit> visitOf(const platform::File& dir, const platform::DirEntry& entry, bool strict) {
  if (const std::optional<Visit> visit = visitByListing(entry, strict)) return {*visit, {}};
  const Result<bool> directory = platform::entryIsDirectory(dir, entry);
  if (directory.error) return {Visit::kSkip, directory.error};
  const auto kind = directory.value ? platform::EntryKind::kDirectory : platform::EntryKind::kOther;
  return {visitByKind(kind, entry.name, strict), {}};
}
