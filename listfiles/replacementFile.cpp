#include "listfiles/replacementFile.h"

#include <cerrno>
#include <random>
#include <utility>

#include "platform/platform.h"

ReplacementFile::ReplacementFile(std::string destination_) : destination(std::move(destination_)) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open() {
  if (const int err = platform::resolveDestination(destination, target)) return error = err;
  std::random_device seed;
  std::minstd_rand draw(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(draw() % 1000000);
    errno = 0;
    file = platform::createNewFile(temporary);
    if (file != nullptr) break;
    if (errno != EEXIST) {
      error = errno != 0 ? errno : EIO;
      temporary.clear();
      return error;
    }
  }
  if (file == nullptr) {
    temporary.clear();
    return error = EEXIST;
  }
  if (const int err = platform::copyPermissions(file, target)) {
    error = err;
    discard();
  }
  return error;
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
  errno = 0;
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  file = nullptr;
  if (error == 0) error = platform::replaceFile(temporary, target);
  if (error == 0) {
    temporary.clear();
  } else {
    discard();
  }
  return error;
}

void ReplacementFile::discard() {
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  if (!temporary.empty()) {
    platform::removeFile(temporary);
    temporary.clear();
  }
}
