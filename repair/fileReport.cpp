#include "repair/fileReport.h"

#include <string>

#include "listfiles/windowsMarks.h"

bool reportRead(std::string_view path, const ReadOutcome& read, RunStatus& status) {
  switch (read.failure) {
    case ReadOutcome::Failure::open: status.fail("cannot open", path, read.err); return false;
    case ReadOutcome::Failure::read: status.fail("cannot read", path, read.err); return false;
    case ReadOutcome::Failure::none: break;
  }
  for (const std::string& warning : windowsMarkWarnings(path, read.marks)) status.warn(warning);
  return true;
}

bool reportWrite(std::string_view path, const WriteOutcome& written, RunStatus& status) {
  if (written.written()) return true;
  const std::string name(path);
  if (written.replacedButDirectoryNotFlushed) {
    status.fail("replaced", name + ", but cannot flush its directory", written.err);
  } else if (written.outOfRoomToReplace) {
    status.fail("cannot write", name + " (replacing it needs room for the old and the new contents at once)",
                written.err);
  } else {
    status.fail("cannot write", name, written.err);
  }
  return false;
}
