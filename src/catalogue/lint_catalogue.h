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

// The findings of a catalogue that parses, in file order: sizes that keep it
// from loading among them, each with how to mend it.
std::vector<Finding> lintCatalogue(const ParsedCatalogue& catalogue);

// Where a finding is, "PATH:LINE:COLUMN", the form compilers use, so that
// editors and CI annotate the line.
std::string findingPlace(std::string_view path, const Finding& finding);
// What it says: "product "ID": MESSAGE".
std::string findingText(const Finding& finding);
// One line a finding: its place, then what it says.
std::string findingLines(std::string_view path, const std::vector<Finding>& findings);
