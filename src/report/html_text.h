#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Outside text (names, product ids, findings) as HTML text or as an
// attribute's value in double quotes: nothing it holds can open or close an
// element, end the attribute or start an entity. What a browser would obey
// rather than show (a control character, a bidirectional override, an
// invisible format character) shows as its code point, "⟨U+202E⟩", and a
// byte that is not UTF-8 as U+FFFD, so a name reads as the bytes it has.
std::string htmlText(std::string_view text);

// A size as people read it: "512 bytes", "192 KiB", "15.6 MiB", "1.5 GiB",
// to a tenth, rounded to the nearest; negative for what is missing.
std::string readableSize(std::int64_t bytes);
// The same with a sign for a change: "+1.2 MiB", "-64 KiB", "0 bytes".
std::string readableChange(std::int64_t bytes);
