#pragma once

#include <string>

// An error is the text that describes it; an empty text means success.
struct [[nodiscard]] Error {
  std::string text;
  // The system's own words alone ("Permission denied"), when the system made
  // the error, for a report that names the path apart.
  std::string systemText;
  // The system lacked the means (open files, memory) rather than found fault
  // with the file: the same request may well succeed once fewer are made at once.
  bool outOfResources = false;

  explicit operator bool() const { return !text.empty(); }
  bool operator==(const Error&) const = default;
};

// A value handed back beside the error that may have kept it from being made.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error;

  bool operator==(const Result&) const = default;
};
