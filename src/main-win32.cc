#include <string>
#include <vector>

#include "platform/utf16-win32.h"
#include "rom_size_validator.h"

// Linked with -municode, the program starts here with the arguments in the
// UTF-16 the system keeps them in; they become UTF-8 once, here.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::utf8(argv[i]));
  return runTool(arguments);
}
