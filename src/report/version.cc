/*
 * Turns the build's TOOL_ macros into constants, which other files can link to through the
 * header's extern declarations.
 */
#include "report/version.h"

const char* const kToolVersion = TOOL_VERSION;
const char* const kToolPlatform = TOOL_PLATFORM;
