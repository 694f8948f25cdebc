#pragma once

#include <optional>
#include <string_view>

#include "image/validate_rom.h"
#include "platform/error.h"
#include "platform/platform.h"

// What the sweep does with an entry of a directory it walks.
enum class Visit { kSkip, kEnter, kCheckAhead, kCheckInTurn, kMiscased };

// By the listing alone; nothing for a link or an entry whose kind the listing
// does not tell. Only a regular file is checked ahead: whatever else is
// opened when one image at a time would open it. With -strict, a name that
// is an image's in another letter case is noted.
std::optional<Visit> visitByListing(const platform::DirEntry& entry, const CheckSettings& settings);

// Looks, where the listing cannot tell, at what the entry of `dir` leads to,
// so that the same rules hold whatever the file system reports.
Result<Visit> visitOf(const platform::File& dir, const platform::DirEntry& entry,
                      const CheckSettings& settings);
