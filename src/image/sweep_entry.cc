/*
 * Decides what the sweep does with a directory entry, from its kind and its name. The listing's
 * kind is used where it is known; otherwise the file system is asked, and the same rules are
 * applied to the answer.
 */
#include "image/sweep_entry.h"

#include <string_view>

namespace {

Visit visitByKind(platform::EntryKind kind, std::string_view name, const CheckSettings& settings) {
  // Tested before the name, so a directory called "old.trx" is entered, not checked as an image.
  if (kind == platform::EntryKind::kDirectory) return Visit::kEnter;
  if (isImageName(settings.names, name)) {
    return kind == platform::EntryKind::kFile ? Visit::kCheckAhead : Visit::kCheckInTurn;
  }
  if (settings.strict && isMiscasedImageName(settings.names, name)) return Visit::kMiscased;
  return Visit::kSkip;
}

}  // namespace

std::optional<Visit> visitByListing(const platform::DirEntry& entry,
                                    const CheckSettings& settings) {
  if (entry.kind == platform::EntryKind::kUnknown) return std::nullopt;
  return visitByKind(entry.kind, entry.name, settings);
}

Result<Visit> visitOf(const platform::File& dir, const platform::DirEntry& entry,
                      const CheckSettings& settings) {
  if (const std::optional<Visit> visit = visitByListing(entry, settings)) return {*visit, {}};
  const Result<bool> directory = platform::entryIsDirectory(dir, entry);
  if (directory.error) return {Visit::kSkip, directory.error};
  // Anything but a directory becomes kOther, so an image found this way is checked in turn, never
  // ahead.
  const auto kind = directory.value ? platform::EntryKind::kDirectory : platform::EntryKind::kOther;
  return {visitByKind(kind, entry.name, settings), {}};
}
