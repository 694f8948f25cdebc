#pragma once

#include <string>
#include <string_view>

#include "image/image_result.h"
#include "platform/error.h"

// The result of a directory the sweep could not go into, or of an entry it
// could not tell apart, reached as `path`.
ImageResult unsweptEntry(std::string path, const Error& problem);

// "FW.TRX", "fw.Trx": named as images are, but in another letter case, so
// the sweep passes them by.
bool hasMiscasedImageExtension(std::string_view name);
ImageResult miscasedImage(std::string path);
