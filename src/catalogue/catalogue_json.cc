#include "catalogue/catalogue_json.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "catalogue/catalogue_bytes.h"

namespace {

using Json = nlohmann::json;

// Folds case the way Unicode simple folding does for these keys: ASCII letters,
// plus the Kelvin sign and the long s, which fold onto "k" and "s".
std::string foldCase(std::string_view text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      folded += 'k';
      i += 2;
    } else if (text.substr(i, 2) == "\xC5\xBF") {
      folded += 's';
      i += 1;
    } else {
      const char c = text[i];
      folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return folded;
}

// An exact match first, then one without regard to case.
std::optional<Field> fieldForKey(std::string_view key) {
  for (const CatalogueKey& candidate : kCatalogueKeys) {
    if (candidate.name == key) return candidate.field;
  }
  const std::string folded = foldCase(key);
  for (const CatalogueKey& candidate : kCatalogueKeys) {
    if (foldCase(candidate.name) == folded) return candidate.field;
  }
  return std::nullopt;
}

// Reads the parser's input one byte at a time and remembers how far it got,
// so that an error found in a value can say where it is.
struct TrackedIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at;
  const char** furthest;

  reference operator*() const { return *at; }
  TrackedIterator& operator++() {
    *furthest = std::max(*furthest, ++at);
    return *this;
  }
  bool operator==(const TrackedIterator& other) const { return at == other.at; }
};

// Follows the parser through the content to tell where each token it reports
// starts. The parser reports a token once it has read it, a number with one
// byte more; what lies between two tokens is white space, "," or ":".
struct TokenTracker {
  std::string_view content;
  std::size_t offset = 0;  // how far the content is counted
  TextPosition at{1, 1};

  void step() {
    at = content[offset] == '\n' ? TextPosition{at.line + 1, 1}
                                 : TextPosition{at.line, at.column + 1};
    ++offset;
  }

  // The start of the token that the parser has read, `end` bytes into the content.
  TextPosition start(std::size_t end) {
    while (offset < end &&
           std::string_view(" \t\r\n,:").find(content[offset]) != std::string_view::npos) {
      step();
    }
    const TextPosition tokenStart = at;
    while (offset < end) step();
    return tokenStart;
  }
};

// Builds records from the parser's events, which come in document order. A
// value of the wrong kind or shape is noted and skipped, so that a syntax
// error later in the content still takes precedence, as truncation must.
struct CatalogueHandler {
  std::vector<OstrelRomConfig> records;
  std::vector<RecordLayout> layouts;
  std::string problem;  // the first value of the wrong kind or shape
  std::size_t problemOffset = 0;
  std::string syntaxError;  // without its position
  std::size_t syntaxErrorOffset = 0;
  bool truncated = false;
  const ReadableContent* readable = nullptr;  // what the parser reads
  const char* const* furthest = nullptr;      // how far the parser has read
  TokenTracker tokens;

  int depth = 0;
  bool inRecord = false;
  std::optional<Field> field;  // the field the last key names
  int skipDepth = 0;           // inside a value that is not ours

  // How far into the file's own bytes the parser has read.
  std::size_t readSoFar() const {
    return contentOffset(*readable, static_cast<std::size_t>(*furthest - readable->text.data()));
  }

  bool fail(std::string_view what) {
    if (problem.empty()) {
      problem = recordName() + std::string(what);
      problemOffset = readSoFar();
    }
    return true;
  }

  // Every event that reads a value calls this first; a value of a record's
  // key is noted against the key.
  TextPosition valueStart(bool isNull = false) {
    const TextPosition at = tokens.start(readSoFar());
    if (skipDepth == 0 && inRecord) {
      KeyEntry& entry = layouts.back().keys.back();
      entry.value = at;
      entry.null = isNull;
    }
    return at;
  }

  void startRecord(TextPosition at) {
    records.emplace_back();
    layouts.push_back({at, {}});
  }

  std::string recordName() const {
    if (!inRecord) return "";
    const std::string& id = records.back().ProductId;
    return id.empty() ? "product #" + std::to_string(records.size()) + ": "
                      : "product \"" + id + "\": ";
  }

  // Where a value may stand: top level, array element, or record field.
  bool value(std::string_view kind) {
    if (skipDepth > 0) return true;
    if (depth == 0)
      return fail("the catalogue must be an array of products, not " + std::string(kind));
    if (!inRecord) return fail("each product must be an object, not " + std::string(kind));
    if (!field) return true;
    const std::string_view wanted =
        std::holds_alternative<TextField>(*field) ? "a string" : "an integer";
    return fail(std::string(keyName(*field)) + " must be " + std::string(wanted) + ", not " +
                std::string(kind));
  }

  bool null() {
    const TextPosition at = valueStart(true);
    if (depth == 1) startRecord(at);
    return true;  // null leaves a field as it is
  }
  bool boolean(bool /*value*/) {
    valueStart();
    return value("a boolean");
  }
  bool number_integer(std::int64_t number) {
    valueStart();
    return setNumber(number);
  }
  bool number_unsigned(std::uint64_t number) {
    valueStart();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return outOfRange(std::to_string(number));
    }
    return setNumber(static_cast<std::int64_t>(number));
  }
  bool number_float(double /*value*/, const std::string& text) {
    valueStart();
    return outOfRange(text);
  }
  bool binary(Json::binary_t& /*value*/) {
    valueStart();
    return value("binary data");
  }

  // The field of the current record that a value here would set, if any.
  const Field* fieldHere() const { return skipDepth == 0 && inRecord && field ? &*field : nullptr; }

  bool outOfRange(const std::string& text) {
    const Field* target = fieldHere();
    if (!target || !std::holds_alternative<NumberField>(*target)) return value("a number");
    return fail(std::string(keyName(*target)) + " must be an integer within signed 64 bits, not " +
                text);
  }

  bool setNumber(std::int64_t number) {
    const Field* target = fieldHere();
    if (!target || !std::holds_alternative<NumberField>(*target)) return value("a number");
    records.back().*std::get<NumberField>(*target) = number;
    return true;
  }

  bool string(std::string& text) {
    valueStart();
    const Field* target = fieldHere();
    if (!target || !std::holds_alternative<TextField>(*target)) return value("a string");
    records.back().*std::get<TextField>(*target) = text;
    return true;
  }

  bool start_object(std::size_t /*size*/) { return startContainer("an object"); }
  bool start_array(std::size_t /*size*/) { return startContainer("an array"); }

  bool startContainer(std::string_view kind) {
    const TextPosition at = valueStart();
    if (skipDepth > 0 || (inRecord && !field)) {
      ++skipDepth;
    } else if (depth == 0 && kind == "an array") {
      // the list of products
    } else if (depth == 1 && kind == "an object") {
      startRecord(at);
      inRecord = true;
    } else {
      value(kind);
      ++skipDepth;
    }
    ++depth;
    return true;
  }

  bool key(std::string& name) {
    const TextPosition at = tokens.start(readSoFar());
    if (skipDepth == 0) {
      field = fieldForKey(name);
      layouts.back().keys.push_back({name, field, at});
    }
    return true;
  }

  bool end_object() { return endContainer(); }
  bool end_array() { return endContainer(); }

  bool endContainer() {
    tokens.start(readSoFar());
    --depth;
    if (skipDepth > 0) {
      --skipDepth;
    } else if (depth == 1) {
      inRecord = false;
      field.reset();
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                   const nlohmann::detail::exception& error) {
    // The lexer counts the end of the input as one more byte read.
    truncated = position > readable->text.size();
    const std::string_view what = error.what();  // "[...] parse error at line 1, column 2: ..."
    syntaxError = what.substr(what.find(": ") + 2);
    syntaxErrorOffset = contentOffset(*readable, position);
    return false;
  }
};

std::string lineAndColumn(std::string_view content, std::size_t offset) {
  const std::string_view before = content.substr(0, offset);
  const std::size_t line =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t lineStart = before.rfind('\n') + 1;  // npos + 1 is 0
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart);
}

}  // namespace

Result<ParsedCatalogue> parseCatalogue(std::string_view content, std::string_view fileName) {
  const std::string prefix = std::string(fileName) + ": ";
  // The parser would skip a byte-order mark by itself; the format has none.
  if (content.starts_with("\xEF\xBB\xBF")) {
    return {{},
            {prefix + "byte-order mark at the start of the file; save it as UTF-8 without one"}};
  }
  // Notepad's "Unicode" and Windows PowerShell's ">" write UTF-16.
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
    return {{}, {prefix + "the file is UTF-16; save it as UTF-8"}};
  }
  const ReadableContent readable = readableContent(content);
  const std::string_view text = readable.text;
  CatalogueHandler handler;
  const char* furthest = text.data();
  handler.readable = &readable;
  handler.furthest = &furthest;
  handler.tokens.content = content;
  const TrackedIterator begin{text.data(), &furthest};
  const TrackedIterator end{text.data() + text.size(), &furthest};
  const bool parsed = Json::sax_parse(begin, end, &handler);
  const auto syntaxError = [&](std::size_t offset, std::string_view what) -> Error {
    return {prefix + "parse error at " + lineAndColumn(content, offset) + ": " + std::string(what)};
  };
  if (!parsed && !handler.truncated) {
    return {{}, syntaxError(handler.syntaxErrorOffset, handler.syntaxError)};
  }
  // The readable text ends where the content holds a zero byte.
  if (readable.zeroByte != std::string_view::npos) {
    return {{}, syntaxError(readable.zeroByte + 1, "syntax error - unexpected zero byte")};
  }
  if (!parsed) return {{}, {"unexpected end of JSON input"}};
  if (!handler.problem.empty()) {
    return {{}, {prefix + lineAndColumn(content, handler.problemOffset) + ": " + handler.problem}};
  }
  return {{std::move(handler.records), std::move(handler.layouts)}, {}};
}
