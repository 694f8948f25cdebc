#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_json.h"

// A catalogue mistake that loading accepts without a word, though it moves a
// product's limit or keeps it from ever being found.
struct Finding {
  TextPosition at;  // the key or value concerned, else the record's start
  std::string productId;
  std::string message;
};

// The findings of a catalogue that loads, in file order.
std::vector<Finding> lintCatalogue(const ParsedCatalogue& catalogue);

// One line a finding, "PATH:LINE:COLUMN: product "ID": MESSAGE", the form
// compilers use, so that editors and CI annotate the line.
std::string findingLines(std::string_view path, const std::vector<Finding>& findings);
