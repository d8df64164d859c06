#include "listfiles/replacementFile.h"

#include <cerrno>
#include <random>
#include <utility>

namespace {

// The directory that holds `path`, as the platform names it.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The longest file name (one path component) that Linux and Windows file
// systems take, in bytes.
constexpr std::size_t kNameMax = 255;

// Candidate temporary names for `destination`; a name that is taken (by
// another run in the same directory, say) is passed over for the next.
class TemporaryNames {
 public:
  explicit TemporaryNames(const std::string& file) : destination(file), draw(std::random_device()()) {}
  std::string next() { return ReplacementFile::temporaryName(destination, static_cast<unsigned>(draw() % 1000000)); }
  static constexpr int kAttempts = 100;

 private:
  const std::string& destination;
  std::minstd_rand draw;
};

// Creating a file in the directory was refused: the directory may not be
// written by this user, or not at all.
bool refusedByDirectory(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// A rename onto the name that no retry mends: the directory lets no name go
// or the user may not remove the old one (EPERM, EACCES), the name is a
// mount point (EBUSY), or on another file system (EXDEV).
bool renameCannotReplace(int err) { return err == EPERM || err == EACCES || err == EBUSY || err == EXDEV; }

// Returned inside ReplacementFile where a new fact was learnt and the plan
// is to be chosen again; never an errno value.
constexpr int kDecideAgain = -1;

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

ReplacementFile::ReplacementFile(std::string destinationName, Temporary temporaryKind, OutputFileSystem& fileSystem)
    : destination(std::move(destinationName)), kind(temporaryKind), fs(fileSystem) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open() {
  error = gather();
  if (error == 0) error = settle();
  if (error != 0) discard();
  return error;
}

// The facts known before any new file exists.
int ReplacementFile::gather() {
  platform::OutputNode node;
  if (const int err = fs.openOutput(destination, node)) return err;
  existing = node.fd;
  existingMode = node.mode;
  using Node = OutputFacts::Node;
  facts.node = node.fd < 0 ? Node::none : node.regular ? Node::regular : Node::other;
  facts.nameIsLink = node.nameIsLink;
  facts.links = node.links;
  facts.mountPoint = node.mountPoint;
  // Through a link the directory that holds the file is another one, and
  // the file is written in place whatever that directory allows.
  if (!facts.nameIsLink && facts.node != Node::other) {
    facts.directoryAppendOnly = fs.appendOnlyDirectory(directoryOf(destination));
  }
  return 0;
}

// Chooses the plan from the facts and carries it out as far as open()
// goes, learning facts on the way and choosing again with each.
int ReplacementFile::settle() {
  for (;;) {
    plan = chooseOutputPlan(facts);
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
      case Method::create: existingMode = 0; return 0;  // the name is made by commit()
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
  if (kind == Temporary::unnamedWherePossible && !facts.noUnnamedFile) {
    err = fs.createUnnamed(directoryOf(destination), file);
  }
  if (err == 0) return 0;
  if (plan.method == Method::link) {
    // Only a file without a name can be linked at the name; without one,
    // the file is made at its name.
    if (refusedByDirectory(err)) {
      refusal = err;
      facts.newFileRefused = true;
    } else {
      facts.noUnnamedFile = true;
    }
    return kDecideAgain;
  }
  // Where no unnamed file can be made, for whatever reason, a named one
  // can still be, or else says why not.
  TemporaryNames names(destination);
  err = EEXIST;
  for (int attempt = 0; err == EEXIST && attempt < TemporaryNames::kAttempts; ++attempt) {
    const std::string name = names.next();
    // Created and registered in one held step: an interrupt removes it as
    // soon as it exists, and never a file of that name that another run made.
    platform::InterruptsHeld held;
    err = fs.createFile(name, 0600, file);
    if (err == 0) {
      temporary = name;
      registration = platform::keepTemporary(temporary, file);
    }
  }
  if (err != 0 && refusedByDirectory(err)) {
    refusal = err;
    facts.newFileRefused = true;
    return kDecideAgain;
  }
  return err;
}

// Gives the new file what the existing one has besides its contents; the
// permission bits and the ACL of a named temporary file wait for
// finishNewFile(), so that no one else can open it meanwhile. Where one of
// them cannot be given, the new file goes and the plan is chosen again.
int ReplacementFile::carryOver() {
  if (fs.copyOwner(file, existing) != 0) {
    facts.ownerNotCarried = true;
  } else if (fs.copyAttributes(file, existing) != 0) {
    facts.attributesNotCarried = true;
  } else if (carryFlags() != 0) {
    facts.flagsNotCarried = true;
  } else if (temporary.empty() && fs.copyPermissions(file, existing) != 0) {
    facts.permissionsNotCarried = true;
  } else {
    return 0;
  }
  discardNewFile();
  return kDecideAgain;
}

// Gives the new file the flags of the existing one that chattr can set
// (platform::kSettableFileFlags), and drops those of them that it got from
// its directory and the existing file lacks; flags that the file system
// sets itself stay what it made them. The flags are read back, as a file
// system may drop one it lacks without an error: an errno value unless the
// new file ends up with exactly the settable flags of the old one.
int ReplacementFile::carryFlags() {
  constexpr unsigned long kCarried = platform::kSettableFileFlags & ~platform::kImmutableFileFlags;
  unsigned long old = 0;
  unsigned long now = 0;
  if (const int err = fs.getFlags(existing, old)) return err;
  old &= kCarried;
  if (const int err = fs.getFlags(file, now)) return old == 0 ? 0 : err;
  const unsigned long want = (now & ~kCarried) | old;
  if (want == now) return 0;
  if (const int err = fs.setFlags(file, want)) return err;
  if (const int err = fs.getFlags(file, now)) return err;
  return (now & kCarried) == old ? 0 : EPERM;
}

int ReplacementFile::write(std::string_view bytes) {
  if (error != 0 || bytes.empty()) return error;
  if (plan.method == Method::inPlace || plan.method == Method::create) {
    pending.append(bytes);
    return 0;
  }
  if (file < 0) return error = EBADF;
  if (const int err = fs.write(file, bytes)) {
    error = err;
    discard();
  }
  return error;
}

int ReplacementFile::commit() {
  if (error != 0) return error;
  for (;;) {
    int err = 0;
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
      case Method::create:
        err = createAndWrite();
        if (err != kDecideAgain) break;
        // Another run made the name meanwhile: it is looked at again, as
        // open() would have found it, once.
        if (nameTakenMeanwhile) {
          err = EEXIST;
          break;
        }
        nameTakenMeanwhile = true;
        err = gather();
        if (err == 0) err = settle();
        if (err == 0) err = writePending();
        if (err == 0) continue;
        break;
      case Method::replace:
      case Method::link:
        err = finishNewFile();
        if (err != kDecideAgain) break;
        // A fallback at the last step: the contents, read back, go the
        // new way.
        err = settle();
        if (err == 0) err = writePending();
        if (err == 0) continue;
        break;
    }
    if (err != 0) discard();
    return error = err;
  }
}

// After a fallback in commit(): where the new plan writes to a file of its
// own (a new file, or one written as it is), the contents waiting in
// `pending` go into it.
int ReplacementFile::writePending() {
  if (!newFileMethod() && plan.method != Method::asIs) return 0;
  const int err = fs.write(file, pending);
  pending = std::string();
  return err;
}

// Makes the output's name only now that all its contents are here, so
// that a run that fails or is interrupted before commit() leaves no empty
// file at it: the name is created (never taking one that exists), locked
// against other runs that find it, given the room for the contents and
// written as in place. Interrupts are held from the creation to the end of
// the write, so that none leaves the name empty; a lock wait within that
// is only for another run that found the new name and is writing its own
// contents into it. A name once made can still be left by what comes after
// it: in a directory that lets no name go (append-only), which is where a
// name is made so, it cannot be removed again; elsewhere removing it could
// take away a file that another run has opened meanwhile to write into. So
// a full disk or quota when the room is taken leaves the name empty, and
// SIGKILL, a crash or an I/O error during the write leave it part-written.
// kDecideAgain where the name was taken meanwhile.
int ReplacementFile::createAndWrite() {
  platform::InterruptsHeld held;
  int err = fs.createFile(destination, 0666, existing);
  if (err == EEXIST) return kDecideAgain;
  if (err == 0) {
    err = fs.lock(existing);
    lockTimedOut = err == EAGAIN;
  }
  if (err == 0) err = writeInPlace();
  return err;
}

// Writes `pending` over the existing file: the room first, then the bytes
// and the new length with interrupts held, then the flush.
int ReplacementFile::writeInPlace() {
  if (existing < 0) return EBADF;
  const unsigned long long size = pending.size();
  int err = fs.allocate(existing, size);
  if (err == 0) {
    platform::InterruptsHeld held;
    err = fs.write(existing, pending);
    if (err == 0) err = fs.truncate(existing, size);
    incomplete = err != 0;
  }
  pending = std::string();
  if (err == 0) fs.restoreSetIdBits(existing, existingMode, setIdLost);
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

// Flushes the new file and puts it at the name; then flushes the directory.
int ReplacementFile::finishNewFile() {
  int err = 0;
  if (!temporary.empty()) {
    if (existing >= 0) {
      if (fs.copyPermissions(file, existing) != 0) {
        facts.permissionsNotCarried = true;
        return readBack();
      }
    } else {
      err = fs.giveNewFilePermissions(file, directoryOf(destination));
    }
  }
  if (err == 0) err = fs.sync(file);
  if (err == 0) {
    if (plan.method == Method::link) {
      err = fs.linkUnnamed(file, destination);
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
  platform::InterruptsHeld held;
  if (!platform::renamesOpenFiles()) {
    const int closed = fs.close(file);
    file = -1;
    if (closed != 0) return closed;
    if (existing >= 0) {
      fs.close(existing);
      existing = -1;
    }
  }
  if (const int err = fs.rename(temporary, destination)) return err;  // discard() removes it
  platform::forgetTemporary(registration);
  registration = -1;
  temporary.clear();
  if (file >= 0) {
    fs.close(file);  // flushed already
    file = -1;
  }
  return 0;
}

int ReplacementFile::replaceFromUnnamed() {
  // Held from the link to the rename, so that no interrupt leaves the
  // linked name behind; the file is closed only after the rename, which
  // keeps the time that SIGKILL could leave the name to the two calls.
  platform::InterruptsHeld held;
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

// Reads the new file's contents back into `pending`, for a write in place
// instead, and lets the new file go. kDecideAgain, or an errno value.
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
  platform::InterruptsHeld held;
  if (file >= 0) {
    fs.close(file);
    file = -1;
  }
  if (!temporary.empty()) {
    fs.remove(temporary);
    platform::forgetTemporary(registration);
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
