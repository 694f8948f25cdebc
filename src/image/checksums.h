#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "image/header.h"
#include "platform/error.h"
#include "platform/platform.h"

// Checks an image as the boot loader does: the CRC-32 of its 64-byte
// header's bytes (the checksum field counted as zero) against the header's
// checksum, and the CRC-32 of the data after it, as long as the header
// says, against the data checksum. The file, `size` bytes long, is read on
// from the end of the header. One text for each check that fails. Reading
// stops between blocks once `ending` is asked to stop, with an error.
Result<std::vector<std::string>> verifyChecksums(const platform::File& file,
                                                 const RomHeader& header, std::int64_t size,
                                                 const std::stop_token& ending = {});
