#ifndef RUNNER_FILEREPORT_H
#define RUNNER_FILEREPORT_H

#include <string>
#include <string_view>
#include <vector>

#include "listfiles/listFiles.h"
#include "report/runStatus.h"

// What a driver reports of its files, worded once for all three programs.

// Reports how reading the input `path` went: a failure as "cannot open
// <path>: <reason>" or "cannot read <path>: <reason>". Returns whether the
// file was read whole (no failure).
bool reportRead(std::string_view path, const ReadOutcome& read, RunStatus& status);

// The same; for a file read whole, also each of `warnings` about it (the
// marks of a Windows editor that the repair found, repair/cardRepair.h).
bool reportRead(std::string_view path, const ReadOutcome& read, const std::vector<std::string>& warnings,
                RunStatus& status);

// Reports a failed write of the output `path`: "cannot write <path>:
// <reason>", with the room a replacement needs where the disk was full, how
// long another process held the file locked, or "(it was being written in
// place and is now incomplete)" after the reason; or "replaced <path>, but
// cannot flush its directory: <reason>". A set-user-ID or set-group-ID bit
// that the system cleared is a warning. Returns written.written().
bool reportWrite(std::string_view path, const WriteOutcome& written, RunStatus& status);

#endif
