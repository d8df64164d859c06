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

}  // namespace

ReplacementFile::Method ReplacementFile::chooseMethod(const platform::OutputNode& node) {
  if (node.file == nullptr) return Method::replace;  // a new file
  if (!node.regular) return Method::asIs;
  // A rename would turn a link into a file of its own, and leave the other
  // names of a hard-linked file with the old contents.
  if (!node.nameIsTheFile || node.links != 1) return Method::inPlace;
  return Method::replace;
}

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

ReplacementFile::ReplacementFile(std::string destinationName, Temporary temporaryKind)
    : destination(std::move(destinationName)), kind(temporaryKind) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open() {
  platform::OutputNode node;
  if (const int err = platform::openOutputNode(destination, node)) return error = err;
  existing = node.file;
  oldFileExists = existing != nullptr;
  how = chooseMethod(node);
  if (how == Method::replace) {
    const int err = createTemporary();
    if (err != 0 && (existing == nullptr || !refusedByDirectory(err))) {
      error = err;
      discard();
      return error;
    }
    // Where no new file can be made in the directory, or not made what the
    // old file is, the old file is written in place: it keeps all of it.
    if (err != 0 || (existing != nullptr && !carryOver())) how = Method::inPlace;
  }
  if (how != Method::replace) {
    file = existing;
    existing = nullptr;
    if (how == Method::inPlace) error = platform::truncateFile(file);
    if (error != 0) discard();
  }
  return error;
}

int ReplacementFile::createTemporary() {
  if (kind == Temporary::unnamedWherePossible) file = platform::createUnnamedFile(directoryOf(destination));
  // Where no unnamed file can be made, for whatever reason, a named one
  // can still be, or else says why not.
  return file != nullptr ? 0 : openNamed();
}

int ReplacementFile::openNamed() {
  TemporaryNames names(destination);
  for (int attempt = 0; attempt < TemporaryNames::kAttempts; ++attempt) {
    const std::string name = names.next();
    // Created and registered in one held step: an interrupt removes it as
    // soon as it exists, and never a file of that name that another run made.
    platform::InterruptsHeld held;
    errno = 0;
    file = platform::createNewFile(name);
    if (file != nullptr) {
      temporary = name;
      registration = platform::keepTemporary(temporary, file);
      return 0;
    }
    if (errno != EEXIST) return errno != 0 ? errno : EIO;
  }
  return EEXIST;
}

// Gives the new file what the existing one has besides its contents; the
// permission bits and the ACL of a named temporary file wait for
// finishReplacement(), so that no one else can open it meanwhile. False,
// with the new file gone, where that cannot be done.
bool ReplacementFile::carryOver() {
  int err = platform::copyOwnerAndAttributes(file, existing);
  if (err == 0 && temporary.empty()) err = platform::copyPermissions(file, existing);
  if (err == 0) return true;
  discardTemporary();
  return false;
}

int ReplacementFile::write(std::string_view bytes) {
  if (error != 0 || file == nullptr || bytes.empty()) return error;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = errno != 0 ? errno : EIO;
    discard();
  }
  return error;
}

int ReplacementFile::commit() {
  if (error != 0 || file == nullptr) return error != 0 ? error : EBADF;
  if (how == Method::replace) return error = finishReplacement();
  error = platform::syncFile(file);
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
  return error;
}

int ReplacementFile::finishReplacement() {
  int err = 0;
  if (!temporary.empty()) {
    err = std::fflush(file) == 0 ? 0 : errno;
    if (err == 0) {
      err = existing != nullptr ? platform::copyPermissions(file, existing)
                                : platform::giveNewFilePermissions(file, directoryOf(destination));
    }
  }
  if (err == 0) err = platform::syncFile(file);
  if (err == 0) err = unnamed() ? replaceFromUnnamed() : replaceFromNamed();
  if (err != 0) {
    discard();
    return err;
  }
  if (existing != nullptr) {
    std::fclose(existing);
    existing = nullptr;
  }
  err = platform::syncDirectory(directoryOf(destination));
  directoryNotFlushed = err != 0;
  return err;
}

int ReplacementFile::replaceFromNamed() {
  platform::InterruptsHeld held;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) return errno != 0 ? errno : EIO;
  // Windows renames no file that is open, the old one included.
  if (existing != nullptr) {
    std::fclose(existing);
    existing = nullptr;
  }
  if (const int err = platform::replaceFile(temporary, destination)) return err;  // discard() removes it
  platform::forgetTemporary(registration);
  registration = -1;
  temporary.clear();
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
    err = platform::linkUnnamedFile(file, name);
  }
  if (err != 0) return err;  // discard() closes the file, which then vanishes
  err = platform::replaceFile(name, destination);
  if (err != 0) {
    platform::removeFile(name);
    return err;  // discard() closes the file
  }
  // Flushed already: a failed close loses nothing.
  std::fclose(file);
  file = nullptr;
  return 0;
}

void ReplacementFile::discardTemporary() {
  if (file == nullptr && temporary.empty()) return;
  platform::InterruptsHeld held;
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  if (!temporary.empty()) {
    platform::removeFile(temporary);
    platform::forgetTemporary(registration);
    registration = -1;
    temporary.clear();
  }
}

void ReplacementFile::discard() {
  discardTemporary();
  if (existing != nullptr) {
    std::fclose(existing);
    existing = nullptr;
  }
}
