#include "listfiles/replacementFile.h"

#include <cassert>
#include <cerrno>
#include <random>
#include <utility>

// How an output is written: one order of steps for every plan, each step a
// call through the file-system seam (OutputFileSystem).
//
// 1. Look. The name is opened as a plain write opens it (openOutput): by
//    the system's own lookup, with every check of an open that may create,
//    so that whatever the system refuses a plain write fails here; nothing
//    is created or truncated. What it leads to and whether its directory
//    lets names go are the first facts, and chooseOutputPlan() (outputPlan.h)
//    picks the plan from them: replace, in place, as it is (a device, FIFO
//    or socket), or a new name made where it stands.
// 2. Open. A replacement creates its new file: without a name where the
//    file system allows it (O_TMPFILE, gone with the process however it
//    ends), else under temporaryName(), readable by its owner alone, created
//    and registered for removal by an interrupt in one held step. It gives
//    it the old file's owner and group, and its file flags and project ID
//    (no copy-on-write and no compression take only on an empty file); what
//    cannot be given rules the replacement out before any byte is written.
//    A file to be written in place is locked against other runs (an
//    open-file-description lock and flock(2), which wait up to
//    kLockWaitSeconds for POSIX, open-file-description and flock locks).
// 3. Write. A replacement's bytes go into its new file, which no one else
//    sees; a write in place, or a name yet to be made, keeps them in memory,
//    so that the old file stays untouched until all of them are there.
// 4. Commit a replacement: the extended attributes, mode and ACL come after
//    the contents, as install and cp -p order them, because the first write
//    clears the set-ID bits and the capabilities (security.capability);
//    then the flush, the name (held from the link to the rename, so that no
//    interrupt leaves a temporary name; a new name in a directory that lets
//    no name go is linked), and the flush of the directory. A refusal met
//    here reads the contents back and writes in place instead.
// 5. Commit in place: interrupts are held from before the room is taken
//    until the file is whole or back to its old length. The file-size limit
//    and the room come first (without fallocate the room is zeros past the
//    old end), so that a limit or a full disk fails with the old bytes
//    untouched; then the bytes, the cut to the new length and the set-ID
//    bits and capabilities given back; a write that fails before its first
//    byte cuts the file back to its old length. Then the flush. Only a
//    failure after a byte of the old file was written over (an I/O error in
//    the middle; SIGKILL, a crash or a power cut, which nothing can hold)
//    leaves it part-written, and only then does leftIncomplete() say so.
// 6. A new name in a directory that lets no name go and has no files
//    without a name is created at commit() and written as in step 5, with
//    interrupts held from the creation; then its directory is flushed. A
//    name that appears between the look and its making is looked at again,
//    once, and written as that look finds it: in place, under the lock.
//
// Every fallback learns a fact not known before (OutputFacts::learnt()), so
// that a plan is chosen at most kLearnable + 1 times after each look; a
// choice that learnt nothing is a fault of this file, a failure of that
// output, and an assertion in a debug build.

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The longest file name that Linux and Windows file systems take, in bytes.
constexpr std::size_t kNameMax = 255;

// Candidate temporary names for `destination`; a taken one is passed over.
class TemporaryNames {
 public:
  explicit TemporaryNames(const std::string& file) : destination(file), draw(std::random_device()()) {}
  std::string next() { return ReplacementFile::temporaryName(destination, static_cast<unsigned>(draw() % 1000000)); }
  static constexpr int kAttempts = 100;

 private:
  const std::string& destination;
  std::minstd_rand draw;
};

// The directory takes no new file from this user.
bool refusedByDirectory(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// A rename onto the name that no retry mends: the directory lets no name go
// or the user may not remove the old one (EPERM, EACCES), the name is a
// mount point (EBUSY), or on another file system (EXDEV).
bool renameCannotReplace(int err) { return err == EPERM || err == EACCES || err == EBUSY || err == EXDEV; }

// Never errno values: the plan is to be chosen again; the name is to be
// looked at again.
constexpr int kDecideAgain = -1;
constexpr int kNameAppeared = -2;

}  // namespace

std::string ReplacementFile::temporaryName(const std::string& destination, unsigned number) {
  const std::size_t slash = destination.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string digits = std::to_string(number % 1000000);
  digits.insert(0, 6 - digits.size(), '0');
  const std::string suffix = "." + digits + ".tmp";
  std::string name = destination.substr(start);
  const std::size_t room = kNameMax - 1 - suffix.size();
  if (name.size() > room) name.resize(room);
  return destination.substr(0, start) + "." + name + suffix;
}

ReplacementFile::ReplacementFile(std::string destinationName, OutputFileSystem& fileSystem)
    : destination(std::move(destinationName)), fs(fileSystem) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open() {
  error = look();
  if (error == 0) error = settle();
  if (error != 0) discard();
  return error;
}

// Step 1: the facts known before any new file exists.
int ReplacementFile::look() {
  platform::OutputNode node;
  if (const int err = fs.openOutput(destination, node)) {
    refusedInSticky = node.foreignInStickyDirectory;
    return err;
  }
  existing = node.fd;
  before = node;
  using Node = OutputFacts::Node;
  facts.node = node.fd < 0 ? Node::none : node.regular ? Node::regular : Node::other;
  facts.nameIsLink = node.nameIsLink;
  facts.links = node.links;
  facts.mountPoint = node.mountPoint;
  // Through a link the directory that holds the file is another one, and
  // the file is written in place whatever that directory allows.
  facts.directoryAppendOnly =
      !facts.nameIsLink && facts.node != Node::other && fs.appendOnlyDirectory(directoryOf(destination));
  decisions = 0;
  return 0;
}

// A choice after a look's first must follow a fact learnt since.
int ReplacementFile::decide() {
  const int learnt = facts.learnt();
  if (decisions > 0 && learnt < decisions) {
    assert(!"a fallback that learnt nothing");
    return EIO;
  }
  decisions = learnt + 1;
  plan = chooseOutputPlan(facts);
  return 0;
}

// Step 2, choosing again with each fact learnt.
int ReplacementFile::settle() {
  for (;;) {
    if (const int err = decide()) return err;
    switch (plan.method) {
      case Method::asIs:
        file = existing;
        existing = -1;
        return 0;
      case Method::fail: return refusal != 0 ? refusal : EACCES;
      case Method::inPlace: {
        const int err = fs.lock(existing);
        lockTimedOut = err == EAGAIN;
        return err;
      }
      case Method::create: return 0;  // the name is made by commit()
      case Method::replace:
      case Method::link: {
        int err = createNewFile();
        if (err == 0 && existing >= 0) err = carryOver();
        if (err != kDecideAgain) return err;
        break;
      }
    }
  }
}

int ReplacementFile::createNewFile() {
  int err = ENOTSUP;
  if (!facts.noUnnamedFile) {
    err = fs.createUnnamed(directoryOf(destination), file);
  }
  if (err == 0) return 0;
  if (plan.method == Method::link) {
    if (refusedByDirectory(err)) {
      refusal = err;
      facts.newFileRefused = true;
    } else {
      facts.noUnnamedFile = true;
    }
    return kDecideAgain;
  }
  TemporaryNames names(destination);
  err = EEXIST;
  for (int attempt = 0; err == EEXIST && attempt < TemporaryNames::kAttempts; ++attempt) {
    const std::string name = names.next();
    InterruptsHeldBy held(fs);
    err = fs.createFile(name, 0600, file);
    if (err == 0) {
      temporary = name;
      registration = fs.keepTemporary(temporary, file);
    }
  }
  if (err != 0 && refusedByDirectory(err)) {
    refusal = err;
    facts.newFileRefused = true;
    return kDecideAgain;
  }
  return err;
}

int ReplacementFile::carryOver() {
  if (fs.copyOwner(file, existing) != 0) {
    facts.ownerNotCarried = true;
  } else if (carryFlags() != 0) {
    facts.flagsNotCarried = true;
  } else {
    return 0;
  }
  discardNewFile();
  return kDecideAgain;
}

// The project ID and the flags that chattr sets (kSettableFileFlags), read
// back, as a file system may drop one without an error; flags that the file
// system sets itself stay what it made them.
int ReplacementFile::carryFlags() {
  constexpr unsigned long kCarried = platform::kSettableFileFlags & ~platform::kImmutableFileFlags;
  platform::FileFlags old;
  platform::FileFlags now;
  if (const int err = fs.getFlags(existing, old)) return err;
  old.flags &= kCarried;
  if (const int err = fs.getFlags(file, now)) return old == platform::FileFlags{} ? 0 : err;
  const platform::FileFlags want{(now.flags & ~kCarried) | old.flags, old.project};
  if (want == now) return 0;
  if (const int err = fs.setFlags(file, want)) return err;
  if (const int err = fs.getFlags(file, now)) return err;
  return (now.flags & kCarried) == old.flags && now.project == old.project ? 0 : EPERM;
}

// Step 3.
int ReplacementFile::write(std::string_view bytes) {
  if (error != 0 || bytes.empty()) return error;
  if (plan.method == Method::inPlace || plan.method == Method::create) {
    pending.append(bytes);
    return 0;
  }
  if (file < 0) return error = EBADF;
  std::size_t done = 0;
  if (const int err = fs.write(file, bytes, done)) {
    error = err;
    discard();
  }
  return error;
}

// Steps 4 to 6; after a fallback the contents, read back or still in
// memory, go the new way.
int ReplacementFile::commit() {
  if (error != 0) return error;
  int err = 0;
  for (;;) {
    switch (plan.method) {
      case Method::fail: err = EBADF; break;
      case Method::asIs:
        err = file < 0 ? EBADF : fs.sync(file);
        if (file >= 0) {
          const int closed = fs.close(file);
          file = -1;
          if (err == 0) err = closed;
        }
        break;
      case Method::inPlace: err = writeInPlace(); break;
      case Method::create: err = createAndWrite(); break;
      case Method::replace:
      case Method::link: err = finishNewFile(); break;
    }
    if (err == kNameAppeared) {
      err = lookAgain();
      refusedAfterLookAgain = err != 0;
    } else if (err == kDecideAgain) {
      err = settle();
    } else {
      break;
    }
    if (err == 0 && (newFileMethod() || plan.method == Method::asIs)) {
      std::size_t done = 0;
      err = fs.write(file, pending, done);
      pending = std::string();
    }
    if (err != 0) break;
  }
  if (err != 0) discard();
  return error = err;
}

int ReplacementFile::lookAgain() {
  if (nameAppeared) return EEXIST;
  nameAppeared = true;
  const int err = look();
  return err != 0 ? err : settle();
}

// Step 6. A name once made there cannot go again: a full disk or the
// file-size limit when the room is taken leaves it empty.
int ReplacementFile::createAndWrite() {
  InterruptsHeldBy held(fs);
  int err = fs.createFile(destination, 0666, existing);
  if (err == EEXIST) return kNameAppeared;
  if (err == 0) {
    err = fs.lock(existing);
    lockTimedOut = err == EAGAIN;
  }
  if (err == 0) err = writeInPlace();
  if (err != 0) return err;
  err = fs.syncDirectory(directoryOf(destination));
  directoryNotFlushed = err != 0;
  return err;
}

// Step 5: writes `pending` over the existing file.
int ReplacementFile::writeInPlace() {
  if (existing < 0) return EBADF;
  const unsigned long long size = pending.size();
  int err = 0;
  {
    InterruptsHeldBy held(fs);
    err = fs.allocate(existing, size);
    std::size_t done = 0;
    if (err == 0) {
      err = fs.write(existing, pending, done);
      if (err == 0) {
        err = fs.truncate(existing, size);
        incomplete = err != 0;
      } else if (done > 0) {
        incomplete = true;
      } else if (size > before.size) {
        // Nothing written over: the room taken past the old end goes again.
        incomplete = fs.truncate(existing, before.size) != 0;
      }
    }
    // Given back even to a file left incomplete.
    if (done > 0) fs.restorePrivileges(existing, before, lost);
  }
  pending = std::string();
  if (err == 0) {
    err = fs.sync(existing);
    incomplete = err != 0;
  }
  const int closed = fs.close(existing);
  existing = -1;
  if (err == 0 && closed != 0) {
    err = closed;
    incomplete = true;
  }
  return err;
}

// Step 4.
int ReplacementFile::finishNewFile() {
  int err = 0;
  if (existing >= 0) {
    if (fs.copyAttributes(file, existing) != 0) {
      facts.attributesNotCarried = true;
      return readBack();
    }
    if (fs.copyPermissions(file, existing) != 0) {
      facts.permissionsNotCarried = true;
      return readBack();
    }
  } else if (!temporary.empty()) {
    err = fs.giveNewFilePermissions(file, directoryOf(destination));
  }
  if (err == 0) err = fs.sync(file);
  if (err == 0) {
    if (plan.method == Method::link) {
      err = fs.linkUnnamed(file, destination);
      if (err == EEXIST) {
        err = readBack();
        return err == kDecideAgain ? kNameAppeared : err;
      }
      if (err == 0) {
        fs.close(file);  // flushed already: a failed close loses nothing
        file = -1;
      }
    } else {
      err = unnamed() ? replaceFromUnnamed() : replaceFromNamed();
      if (renameCannotReplace(err) && file >= 0) {
        facts.renameRefused = true;
        return readBack();
      }
    }
  }
  if (err != 0) return err;
  if (existing >= 0) {
    fs.close(existing);
    existing = -1;
  }
  err = fs.syncDirectory(directoryOf(destination));
  directoryNotFlushed = err != 0;
  return err;
}

int ReplacementFile::replaceFromNamed() {
  InterruptsHeldBy held(fs);
  if (!fs.renamesOpenFiles()) {
    const int closed = fs.close(file);
    file = -1;
    if (closed != 0) return closed;
    if (existing >= 0) {
      fs.close(existing);
      existing = -1;
    }
  }
  if (const int err = fs.rename(temporary, destination)) return err;  // discard() removes it
  fs.forgetTemporary(registration);
  registration = -1;
  temporary.clear();
  if (file >= 0) {
    fs.close(file);  // flushed already
    file = -1;
  }
  return 0;
}

int ReplacementFile::replaceFromUnnamed() {
  // Closed only after the rename: SIGKILL can leave the name only between
  // the two calls.
  InterruptsHeldBy held(fs);
  TemporaryNames names(destination);
  std::string name;
  int err = EEXIST;
  for (int attempt = 0; err == EEXIST && attempt < TemporaryNames::kAttempts; ++attempt) {
    name = names.next();
    err = fs.linkUnnamed(file, name);
  }
  if (err != 0) return err;  // discard() closes the file, which then vanishes
  err = fs.rename(name, destination);
  if (err != 0) {
    fs.remove(name);
    return err;  // the file is still open, without a name
  }
  fs.close(file);  // flushed already: a failed close loses nothing
  file = -1;
  return 0;
}

// The new file's contents back into `pending`, and the new file gone.
int ReplacementFile::readBack() {
  pending.clear();
  char chunk[1 << 16];
  for (;;) {
    std::size_t got = 0;
    if (const int err = fs.readAt(file, pending.size(), chunk, sizeof chunk, got)) return err;
    if (got == 0) break;
    pending.append(chunk, got);
  }
  discardNewFile();
  return kDecideAgain;
}

void ReplacementFile::discardNewFile() {
  if (file < 0 && temporary.empty()) return;
  InterruptsHeldBy held(fs);
  if (file >= 0) {
    fs.close(file);
    file = -1;
  }
  if (!temporary.empty()) {
    fs.remove(temporary);
    fs.forgetTemporary(registration);
    registration = -1;
    temporary.clear();
  }
}

void ReplacementFile::discard() {
  discardNewFile();
  if (existing >= 0) {
    fs.close(existing);
    existing = -1;
  }
  pending = std::string();
}
