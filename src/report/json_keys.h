#pragma once

// The JSON report's names that a later run reads back from it as a
// baseline: written once, for the writer and the reader alike.

inline constexpr char kJsonToolName[] = "rom-size-validator";

inline constexpr char kJsonTool[] = "tool";
inline constexpr char kJsonVerdict[] = "verdict";
inline constexpr char kJsonImages[] = "images";
inline constexpr char kJsonSize[] = "size";
inline constexpr char kJsonOutcome[] = "outcome";
// The outcome of an image that has no size to compare.
inline constexpr char kJsonNotChecked[] = "not-checked";

// A name as it reads, and the member beside it that holds its exact bytes
// when it is not UTF-8.
struct JsonNameKeys {
  const char* text;
  const char* hex;
};
inline constexpr JsonNameKeys kJsonPath{"path", "pathHex"};
inline constexpr JsonNameKeys kJsonRelativePath{"relativePath", "relativePathHex"};
inline constexpr JsonNameKeys kJsonRom{"rom", "romHex"};
inline constexpr JsonNameKeys kJsonProductId{"productId", "productIdHex"};
inline constexpr JsonNameKeys kJsonErrorPath{"errorPath", "errorPathHex"};
