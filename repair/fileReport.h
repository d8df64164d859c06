#ifndef REPAIR_FILEREPORT_H
#define REPAIR_FILEREPORT_H

#include <string_view>

#include "listfiles/listFiles.h"
#include "report/runStatus.h"

// What a driver reports of its files, worded once for all three programs.

// Reports how reading the input `path` went: a failure as "cannot open
// <path>: <reason>" or "cannot read <path>: <reason>"; for a file read
// whole, each mark of a Windows editor as a warning that names the README
// paragraph with the fix. Returns read.complete().
bool reportRead(std::string_view path, const ReadOutcome& read, RunStatus& status);

// Reports a failed write of the output `path`: "cannot write <path>:
// <reason>", with the room a replacement needs where the disk was full, or
// "replaced <path>, but cannot flush its directory: <reason>". Returns
// written.written().
bool reportWrite(std::string_view path, const WriteOutcome& written, RunStatus& status);

#endif
