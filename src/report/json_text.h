#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The JSON documents the reports write in pieces, as the results come.

using Json = nlohmann::ordered_json;

// Names need not be UTF-8; a report always is: what is not reads as U+FFFD.
inline std::string jsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An object's members without its braces, to frame a document that is
// written in pieces.
inline std::string jsonMembers(const Json& object) {
  const std::string text = jsonText(object);
  return text.substr(1, text.size() - 2);
}
