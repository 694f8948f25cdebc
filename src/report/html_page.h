#pragma once

#include <string_view>

// The page's own style sheet and script, inline so that the page is one file
// that opens from anywhere, and allowed by their hashes alone, so that the
// page runs no other script and loads nothing, whatever a name in it holds.
extern const std::string_view kHtmlStyle;
extern const std::string_view kHtmlScript;
// The policy naming both hashes; the browser test fails when either hash
// does not match the text above, so a change to either needs its hash anew:
//   printf %s "$TEXT" | openssl dgst -sha256 -binary | base64
extern const std::string_view kHtmlPolicy;
// How many table rows a block holds: the browser lays out only the blocks in
// view, so that a page of many thousand images opens at once; and how many
// the script shows at once.
inline constexpr int kHtmlRowsPerBlock = 500;
