#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

// One step of a pattern.
struct GlobToken {
  enum class Kind {
    kCharacter,   // `character` itself
    kOne,         // "?": any one character but "/"
    kClass,       // "[...]": one character but "/" in `ranges`, or out of them when negated
    kAnyInName,   // "*": any characters but "/"
    kAnyInPath,   // "**": any characters
    kAnyFolders,  // "**/" at the start or after "/": no folders, or any...
    kInFolders,   // ...taken up to a "/" by the step that follows it
  };
  Kind kind = Kind::kCharacter;
  std::string character;  // as UTF-8, or one byte that starts no UTF-8 sequence
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // first and last, both in
  bool negated = false;

  bool operator==(const GlobToken&) const = default;
};

// A shell pattern as written, and the steps it takes. A character is a UTF-8
// sequence, or one byte that starts none; "?" and a class take one each.
// Classes take single characters and ranges ("[a-z0-9_]"), and "!" or "^"
// first negates one; a "]" first, or a "-" first or last, stands for itself.
struct Glob {
  std::string pattern;
  std::vector<GlobToken> tokens;
  // Of "*" and then characters alone, as "*.trx", those characters: a sweep
  // matches such a pattern against every name, and need not step through it.
  std::optional<std::string> starThenTail;

  bool operator==(const Glob&) const = default;
};

// The pattern's steps, or why it is none: a class without its "]", or a
// range whose ends are the wrong way round.
Result<Glob> compileGlob(std::string_view pattern);

enum class LetterCase { kExact, kAsciiFolded };

// Whether all of `text` matches; with kAsciiFolded, "A" to "Z" match "a" to
// "z" and the other way round.
bool globMatches(const Glob& glob, std::string_view text,
                 LetterCase letterCase = LetterCase::kExact);
