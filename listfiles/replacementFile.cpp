#include "listfiles/replacementFile.h"

#include <cerrno>
#include <random>
#include <utility>

#include "platform/platform.h"

namespace {

// The directory that holds `path`, as the platform names it.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Candidate temporary names beside `target`; a name that is taken (by
// another run in the same directory, say) is passed over for the next.
class TemporaryNames {
 public:
  explicit TemporaryNames(const std::string& file) : target(file), draw(std::random_device()()) {}
  std::string next() { return target + ".tmp" + std::to_string(draw() % 1000000); }
  static constexpr int kAttempts = 100;

 private:
  const std::string& target;
  std::minstd_rand draw;
};

}  // namespace

ReplacementFile::ReplacementFile(std::string destinationName, Temporary temporaryKind)
    : destination(std::move(destinationName)), kind(temporaryKind) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open() {
  if (const int err = platform::resolveDestination(destination, target)) return error = err;
  if (kind == Temporary::unnamedWherePossible) file = platform::createUnnamedFile(directoryOf(target));
  // Where no unnamed file can be made, for whatever reason, a named one
  // can still be, or else says why not.
  if (file == nullptr) {
    if (const int err = openNamed()) return error = err;
  }
  if (const int err = platform::copyPermissions(file, target)) {
    error = err;
    discard();
  }
  return error;
}

int ReplacementFile::openNamed() {
  TemporaryNames names(target);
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
  error = platform::syncFile(file);
  if (error == 0) error = unnamed() ? replaceFromUnnamed() : replaceFromNamed();
  if (error != 0) {
    discard();
    return error;
  }
  return error = platform::syncDirectory(directoryOf(target));
}

int ReplacementFile::replaceFromNamed() {
  platform::InterruptsHeld held;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) return errno != 0 ? errno : EIO;
  if (const int err = platform::replaceFile(temporary, target)) return err;  // discard() removes it
  platform::forgetTemporary(registration);
  registration = -1;
  temporary.clear();
  return 0;
}

int ReplacementFile::replaceFromUnnamed() {
  // Held from the link to the rename, so that no interrupt leaves the
  // linked name behind.
  platform::InterruptsHeld held;
  TemporaryNames names(target);
  std::string name;
  int err = EEXIST;
  for (int attempt = 0; err == EEXIST && attempt < TemporaryNames::kAttempts; ++attempt) {
    name = names.next();
    err = platform::linkUnnamedFile(file, name);
  }
  if (err != 0) return err;  // discard() closes the file, which then vanishes
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) err = errno != 0 ? errno : EIO;
  if (err == 0) err = platform::replaceFile(name, target);
  if (err != 0) platform::removeFile(name);
  return err;
}

void ReplacementFile::discard() {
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
