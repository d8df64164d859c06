// The I/O floor: reads both input files, splits the card lines and the
// reference lines, and writes the echo file "scrambledList.txt" (and an
// empty "repairedCards.txt"), as fast as that can be done. With --sync both
// files are also flushed to disk (fsync) before the program ends, as the
// real programs do.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "benchFiles.h"

namespace {

bool writeSynced(const char* path, const std::string& text, bool sync) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (sync) ::fsync(fd);
  return ::close(fd) == 0 && done == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
  const std::string cards = readWhole("scrambled.txt");
  const std::string references = readWhole("reference.txt");
  const std::vector<std::string_view> referenceLines = splitLines(references);
  std::string echo;
  echo.reserve(cards.size() + cards.size() / 8 + 64);
  std::size_t count = 0;
  for (const std::string_view line : splitLines(cards)) {
    appendEcho(line, echo);
    ++count;
  }
  const bool ok = writeSynced("repairedCards.txt", std::string(), sync) && writeSynced("scrambledList.txt", echo, sync);
  return ok && count + referenceLines.size() > 0 ? 0 : 1;
}
