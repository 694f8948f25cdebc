#pragma once

#include <string>
#include <string_view>

#include "image/image_result.h"
#include "image/sweep_names.h"
#include "platform/error.h"

// The result of a directory the sweep could not go into, or of an entry it
// could not tell apart, reached as `path`.
ImageResult unsweptEntry(std::string path, const Error& problem);

// A name that `names` would take for an image's but for its letter case.
ImageResult miscasedImage(std::string path, const SweepNames& names);
