/*
 * Turns the outcome of a read or a write into messages on the run's RunStatus and returns whether
 * the file's contents got through whole. A failure goes to status.fail() and a lesser matter to
 * status.warn(), so the return value and the status are set side by side. The functions do no file
 * work themselves: they word the fields that the outcome brings.
 */
#include "runner/fileReport.h"

#include <string>

#include "platform/platform.h"

bool reportRead(std::string_view path, const ReadOutcome& read, RunStatus& status) {
  switch (read.failure) {
    case ReadOutcome::Failure::open:
      // This value gets its own sentence, with the time waited; other values are handed on as
      // error numbers.
      if (read.err == platform::kNoWriter) {
        status.fail("cannot open", path,
                    "no process opened " + std::string(path) + " for writing within " +
                        std::to_string(platform::kFifoWaitSeconds) + " seconds");
      } else {
        status.fail("cannot open", path, read.err);
      }
      return false;
    case ReadOutcome::Failure::read: status.fail("cannot read", path, read.err); return false;
    case ReadOutcome::Failure::none: break;
  }
  return true;
}

bool reportRead(std::string_view path, const ReadOutcome& read, const std::vector<std::string>& warnings,
                RunStatus& status) {
  // A failed read drops the warnings, so that its one failure line stands alone.
  if (!reportRead(path, read, status)) return false;
  for (const std::string& warning : warnings) status.warn(warning);
  return true;
}

bool reportWrite(std::string_view path, const WriteOutcome& written, RunStatus& status) {
  const std::string name(path);
  // Stands before the test for success because a file written whole may still have lost its bits.
  if (written.privilegesLost != 0) {
    const bool user = (written.privilegesLost & platform::kSetUserIdBit) != 0;
    const bool group = (written.privilegesLost & platform::kSetGroupIdBit) != 0;
    const bool capabilities = (written.privilegesLost & platform::kCapabilityBit) != 0;
    std::string lost = user && group ? "set-user-ID and set-group-ID bits"
                       : user        ? "set-user-ID bit"
                       : group       ? "set-group-ID bit"
                                     : "";
    // With the user bit and capabilities lost this gives "set-user-ID bit and its file
    // capabilities"; with capabilities alone, "file capabilities".
    if (capabilities) lost += lost.empty() ? "file capabilities" : " and its file capabilities";
    status.warn(name + " was written in place, and the system cleared its " + lost +
                ", which this user may not set again");
  }
  if (written.written()) return true;
  // From here on the write has failed, and the first flag that matches picks the single message.
  if (written.replacedButDirectoryNotFlushed) {
    status.fail("replaced", name + ", but cannot flush its directory", written.err);
  } else if (written.leftIncomplete) {
    status.fail("cannot write", name, written.err, "it was being written in place and is now incomplete");
  } else if (written.refusedInStickyDirectory) {
    status.fail("cannot write", name, written.err,
                "it is another user's, in a sticky directory: this user may neither write it nor replace it");
  } else if (written.nameTakenMeanwhile) {
    status.fail("cannot write", name, written.err, "another process put a file at the name meanwhile");
  } else if (written.lockedElsewhere) {
    // The wait is joined to the name, so it is printed before the reason, not after it.
    status.fail(
        "cannot write",
        name + " (another process has held it locked for " + std::to_string(platform::kLockWaitSeconds) + " seconds)",
        written.err);
  } else if (written.outOfRoomToReplace) {
    status.fail("cannot write", name + " (replacing it needs room for the old and the new contents at once)",
                written.err);
  } else {
    status.fail("cannot write", name, written.err);
  }
  return false;
}
