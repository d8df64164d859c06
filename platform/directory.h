#ifndef PLATFORM_DIRECTORY_H
#define PLATFORM_DIRECTORY_H

#include <string>

// Makes `dir` the current directory of the process. Returns 0, or the errno
// value of the failure (the current directory is then unchanged). On
// Windows `dir` is in the ANSI code page, as the program's arguments come.
int enterDirectory(const std::string& dir);

#endif
