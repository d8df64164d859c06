/*
 * Gives a test a working directory of its own and helpers to fill it and read it back. The current
 * directory belongs to the whole process, so relative paths passed to the helpers resolve inside
 * the scratch directory while it lives. Nested instances must end in reverse order, since each
 * returns to the directory it found.
 */
#include "tests/support/scratchDir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : previous(fs::current_path()) {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("cardrestore-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
    // False means the directory already exists, so the loop draws another name; other failures
    // throw.
    if (fs::create_directory(candidate)) {
      dir = candidate;
      break;
    }
  }
  if (dir.empty()) throw std::runtime_error("cannot create a scratch directory");
  fs::current_path(dir);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
  // Removal has to list and change the directory, which fails if a test took those permissions
  // away.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir, ignored);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes` here, but str() still returns "".
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}
