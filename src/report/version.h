#pragma once

// The build's own version and the system it runs on, as reports name them.
extern const char* const kToolVersion;
extern const char* const kToolPlatform;  // "windows-x86_64", "linux-x86_64", ...
