/*
 * Compiles a shell pattern into a list of steps and runs the list over a text as a set of states,
 * so nothing is ever tried twice or backed out of. A state is an index into the steps, and the
 * index one past the last means the whole pattern has been taken. For each character the matcher
 * moves every live state on by that character, then adds the states that can be reached without
 * taking one. Pattern and text are cut into characters by the same function, so both agree on what
 * "?" or a class takes. A star followed by plain characters skips all this for a suffix test when
 * case counts.
 */
#include "platform/glob.h"

#include <algorithm>

#include "platform/utf8.h"

namespace {

using Kind = GlobToken::Kind;

// A code point past Unicode's, for a byte that starts no UTF-8 sequence: it
// falls in no range of characters, only in one of such bytes.
constexpr std::uint32_t kStrayByte = 0x110000;

// `at` must lie inside `text`, since the byte there is read unchecked. The result is a view into
// `text` and is never empty, which is what lets the loops that advance by its size come to an end.
std::string_view characterAt(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return text.substr(at, 1);
  const std::size_t length = utf8SequenceLength(text, at);
  return text.substr(at, length == 0 ? 1 : length);
}

// Takes one character as characterAt cuts it. A lone byte of 0x80 or more is moved past Unicode,
// so 0xFF becomes 0x1100FF and cannot be mistaken for U+00FF.
std::uint32_t codePoint(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x80 ? lead : kStrayByte + lead;
  // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C3 A4 the lead leaves 3, and 3 << 6 | 0x24 gives 0xE4.
  std::uint32_t value = lead & (0xFFU >> (character.size() + 1));
  for (const char next : character.substr(1)) {
    value = value << 6 | (static_cast<unsigned char>(next) & 0x3FU);
  }
  return value;
}

// The class whose "[" ends just before `at`, and where its "]" ends.
Result<std::size_t> readClass(std::string_view pattern, std::size_t at, GlobToken& token) {
  token.kind = Kind::kClass;
  if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
    token.negated = true;
    ++at;
  }
  // `first` lets a "]" right after the "[" or the negation count as a member, so "[]x]" holds "]"
  // and "x", while "[]" runs off the end and is an error.
  for (bool first = true; at < pattern.size() && (first || pattern[at] != ']'); first = false) {
    const std::string_view low = characterAt(pattern, at);
    std::string_view high = low;
    at += low.size();
    // A "-" makes a range only when something other than "]" follows it. In "[a-]" the "a" is
    // therefore a range of one, and the "-" is read as a character of its own on the next round.
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      high = characterAt(pattern, at + 1);
      at += 1 + high.size();
    }
    if (codePoint(high) < codePoint(low)) {
      return {0, {"the range " + std::string(low) + "-" + std::string(high) + " runs backwards"}};
    }
    token.ranges.emplace_back(codePoint(low), codePoint(high));
  }
  // The loop stops either at the closing "]" or at the end of the pattern; only the second leaves
  // `at` equal to the size.
  if (at == pattern.size()) return {0, {"a [ without its ]"}};
  return {at + 1, {}};
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameCharacter(std::string_view a, std::string_view b, LetterCase letterCase) {
  if (a == b) return true;
  return letterCase == LetterCase::kAsciiFolded && a.size() == 1 && b.size() == 1 &&
         lowerCase(a[0]) == lowerCase(b[0]);
}

// Under folding, both cases of a single-byte character are tried before the negation is applied.
// "B" against "[!a-c]" is found as "b", and the negation then turns that into no match.
bool inClass(const GlobToken& token, std::string_view character, LetterCase letterCase) {
  const auto within = [&](std::uint32_t c) {
    return std::ranges::any_of(
        token.ranges, [c](const auto& range) { return range.first <= c && c <= range.second; });
  };
  bool in = within(codePoint(character));
  if (letterCase == LetterCase::kAsciiFolded && character.size() == 1) {
    const char lower = lowerCase(character[0]);
    in = in || within(static_cast<unsigned char>(lower)) ||
         within(static_cast<unsigned char>(upperCase(lower)));
  }
  return in != token.negated;
}

// The states a match may be in: bits of one word for a pattern of up to 63
// steps, as nearly all are, so that matching allocates nothing; else a
// vector.
struct WordStates {
  std::uint64_t bits = 0;
  // `state` must be at most 63, as a shift by 64 or more is undefined; globMatches sees to that by
  // the number of steps.
  void set(std::size_t state) { bits |= std::uint64_t{1} << state; }
  bool has(std::size_t state) const { return (bits >> state & 1U) != 0; }
  bool none() const { return bits == 0; }
};

struct VectorStates {
  // Sized by the caller to one more than the number of steps, leaving room for the final state;
  // neither set nor has checks the index.
  std::vector<bool> bits;
  void set(std::size_t state) { bits[state] = true; }
  bool has(std::size_t state) const { return bits[state]; }
  bool none() const { return std::find(bits.begin(), bits.end(), true) == bits.end(); }
};

// Marks `state` and every state after it that the match reaches without
// taking a character. Once inside the folders of "**/", only a "/" leads on.
template <typename States>
void reach(const std::vector<GlobToken>& tokens, std::size_t state, States& states) {
  // A state already marked has had everything after it marked too, so stopping there loses nothing
  // and keeps the work for one character bounded by the number of states.
  while (!states.has(state)) {
    states.set(state);
    if (state == tokens.size()) return;
    const Kind kind = tokens[state].kind;
    if (kind == Kind::kAnyFolders) {
      state += 2;
    } else if (kind == Kind::kAnyInName || kind == Kind::kAnyInPath) {
      ++state;
    } else {
      return;
    }
  }
}

// Where the match may go from `state` by taking `character`.
template <typename States>
void step(const std::vector<GlobToken>& tokens, std::size_t state, std::string_view character,
          LetterCase letterCase, States& next) {
  const GlobToken& token = tokens[state];
  const bool slash = character == "/";
  switch (token.kind) {
    case Kind::kCharacter:
      if (sameCharacter(token.character, character, letterCase)) reach(tokens, state + 1, next);
      return;
    case Kind::kOne:
      if (!slash) reach(tokens, state + 1, next);
      return;
    case Kind::kClass:
      if (!slash && inClass(token, character, letterCase)) reach(tokens, state + 1, next);
      return;
    case Kind::kAnyInName:
      // The star stays where it is after taking a character, and reach also marks the step after
      // it, so both going on and stopping here remain open.
      if (!slash) reach(tokens, state, next);
      return;
    case Kind::kAnyInPath:
      reach(tokens, state, next);
      return;
    case Kind::kAnyFolders:
    case Kind::kInFolders: {
      const std::size_t inside = token.kind == Kind::kAnyFolders ? state + 1 : state;
      reach(tokens, inside, next);
      if (slash) reach(tokens, inside + 1, next);
      return;
    }
  }
}

// Every state the match may be in, a character at a time.
template <typename States>
bool matchFrom(const std::vector<GlobToken>& tokens, std::string_view text, LetterCase letterCase,
               const States& none) {
  States now = none;
  reach(tokens, 0, now);
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view character = characterAt(text, at);
    at += character.size();
    States next = none;
    // The final state has no step to take, so it drops out when more text follows; this is why
    // "uImage" does not match "uImage2".
    for (std::size_t state = 0; state < tokens.size(); ++state) {
      if (now.has(state)) step(tokens, state, character, letterCase, next);
    }
    if (next.none()) return false;
    now = std::move(next);
  }
  return now.has(tokens.size());
}

}  // namespace

Result<Glob> compileGlob(std::string_view pattern) {
  Result<Glob> glob{{std::string(pattern), {}}, {}};
  std::vector<GlobToken>& tokens = glob.value.tokens;
  for (std::size_t at = 0; at < pattern.size();) {
    GlobToken token;
    // Two stars have to be looked for before one, or "**" would be read as two stars that both
    // stop at "/".
    if (pattern.substr(at).starts_with("**")) {
      const bool folders =
          (at == 0 || pattern[at - 1] == '/') && pattern.substr(at + 2).starts_with('/');
      at += folders ? 3 : 2;
      if (folders) tokens.push_back({.kind = Kind::kAnyFolders});
      token.kind = folders ? Kind::kInFolders : Kind::kAnyInPath;
    } else if (pattern[at] == '*') {
      token.kind = Kind::kAnyInName;
      ++at;
    } else if (pattern[at] == '?') {
      token.kind = Kind::kOne;
      ++at;
    } else if (pattern[at] == '[') {
      const Result<std::size_t> end = readClass(pattern, at + 1, token);
      if (end.error) return {{}, end.error};
      at = end.value;
    } else {
      // All else stands for itself, including a "]" outside a class and a backslash, which escapes
      // nothing here.
      token.character = characterAt(pattern, at);
      at += token.character.size();
    }
    tokens.push_back(std::move(token));
  }
  // Holds for "*" alone too, whose tail is then empty. The steps after the star are all literal,
  // so the rest of the pattern is exactly the text they spell.
  if (!tokens.empty() && tokens.front().kind == Kind::kAnyInName &&
      std::all_of(tokens.begin() + 1, tokens.end(),
                  [](const GlobToken& token) { return token.kind == Kind::kCharacter; })) {
    glob.value.starThenTail = pattern.substr(1);
  }
  return glob;
}

bool globMatches(const Glob& glob, std::string_view text, LetterCase letterCase) {
  if (glob.starThenTail && letterCase == LetterCase::kExact) {
    const std::string_view tail = *glob.starThenTail;
    // The suffix test comes first, so the subtraction cannot wrap below zero. What the star took
    // must have no "/": for "old/fw.trx" that is "old/fw", so "*.trx" fails.
    return text.ends_with(tail) &&
           text.substr(0, text.size() - tail.size()).find('/') == std::string_view::npos;
  }
  const std::vector<GlobToken>& tokens = glob.tokens;
  // 63 steps make 64 states, which just fill the word; 64 steps would need a 65th bit.
  if (tokens.size() < 64) return matchFrom(tokens, text, letterCase, WordStates{});
  return matchFrom(tokens, text, letterCase, VectorStates{std::vector<bool>(tokens.size() + 1)});
}
