#include <unistd.h>

#include <cerrno>

#include "platform/directory.h"

int enterDirectory(const std::string& dir) { return chdir(dir.c_str()) == 0 ? 0 : errno; }
