#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

enum class ImageOutcome { kFits, kTooLarge, kUnknownProduct, kNotChecked };

// What checking one image found; every report is rendered from these alone.
struct ImageResult {
  std::string path;       // as reached: the directory as given, then the names below it
  std::string name;       // the base name, as the text report shows it
  std::string productId;  // from the header
  std::int64_t size = 0;  // in bytes
  std::optional<std::int64_t> maxRomSize;  // when the product is known
  ImageOutcome outcome = ImageOutcome::kNotChecked;
  std::vector<std::string> findings;
  // Why the image could not be checked (outcome kNotChecked).
  Error problem;
  // The file was opened and sized before the problem, so the text report's
  // opening rule stands before it.
  bool started = false;
};
