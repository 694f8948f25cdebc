/*
 * Decides by name alone what a sweep checks, passes by or leaves out: the image patterns, or the
 * default when none are given, and the exclusions all go through firstMatch, with letter case
 * exact or folded.
 */
#include "image/sweep_names.h"

#include <algorithm>

namespace {

const std::vector<Glob>& imagePatterns(const SweepNames& names) {
  static const std::vector<Glob> kDefault{compileGlob(kDefaultImagePattern).value};
  return names.images.empty() ? kDefault : names.images;
}

// Null when nothing matches; otherwise the result points into `globs` and lasts only as long as
// they do.
const Glob* firstMatch(const std::vector<Glob>& globs, std::string_view text,
                       LetterCase letterCase) {
  const auto found = std::ranges::find_if(
      globs, [&](const Glob& glob) { return globMatches(glob, text, letterCase); });
  return found == globs.end() ? nullptr : &*found;
}

}  // namespace

bool isImageName(const SweepNames& names, std::string_view name) {
  return firstMatch(imagePatterns(names), name, LetterCase::kExact) != nullptr;
}

// The exact match is ruled out first, since folding the case would accept fw.trx as well as
// FW.TRX.
bool isMiscasedImageName(const SweepNames& names, std::string_view name) {
  return !isImageName(names, name) &&
         firstMatch(imagePatterns(names), name, LetterCase::kAsciiFolded) != nullptr;
}

std::string miscasedReason(const SweepNames& names, std::string_view name) {
  if (names.images.empty()) return "not checked: the extension is not exactly .trx";
  const Glob* pattern = firstMatch(names.images, name, LetterCase::kAsciiFolded);
  // A name that matches no pattern leaves a gap in the text rather than dereferencing null.
  return "not checked: the name matches " + (pattern ? pattern->pattern : std::string()) +
         " only in another letter case";
}

bool isExcluded(const SweepNames& names, std::string_view pathBelowTop) {
  return firstMatch(names.excluded, pathBelowTop, LetterCase::kExact) != nullptr;
}

std::string imagePatternList(const SweepNames& names) {
  std::string list;
  for (const Glob& glob : imagePatterns(names)) {
    list += (list.empty() ? "" : ", ") + glob.pattern;
  }
  return list;
}
