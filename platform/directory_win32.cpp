#include <direct.h>

#include <cerrno>

#include "platform/directory.h"

// The arguments reach main in the ANSI code page, and _chdir takes the name
// in the same one, so a directory is found under the name that was typed
// wherever that code page can spell it.
int enterDirectory(const std::string& dir) { return _chdir(dir.c_str()) == 0 ? 0 : errno; }
