#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/rom_config.h"
#include "platform/error.h"

// A place in the catalogue: line and column counted from 1, columns in bytes.
struct TextPosition {
  std::size_t line = 0;
  std::size_t column = 0;

  bool operator==(const TextPosition&) const = default;
};

// One key of a record as the file writes it.
struct KeyEntry {
  std::string name;
  std::optional<Field> field;  // none for a key that is not a record key
  TextPosition key;
  TextPosition value;
  bool null = false;  // a null value leaves the field as it was
};

// Where a record stands and every key it has, unknown ones too, in file order.
struct RecordLayout {
  TextPosition start;  // its "{", or the null that stands for it
  std::vector<KeyEntry> keys;
};

// The records of catalogue content, in file order, and where each stands:
// layouts[i] belongs to records[i].
struct ParsedCatalogue {
  std::vector<OstrelRomConfig> records;
  std::vector<RecordLayout> layouts;
};

// `fileName` starts every error text but the one for empty or truncated
// content.
Result<ParsedCatalogue> parseCatalogue(std::string_view content, std::string_view fileName);
