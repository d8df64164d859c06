// The I/O floor: reads both input files, splits every card line by the
// card-line rule and writes it back at once into the echo
// "scrambledList.txt" (one write; an empty "repairedCards.txt" too), and
// splits the reference file into lines. No record is kept, no temporary
// file, no console line. With --sync both files are also flushed to disk
// (fsync) before they are closed.
//
//   cardbench-floor [--sync]

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardLine.h"
#include "cards/lines.h"
#include "listfiles/listFiles.h"
#include "runner/fileReport.h"
#include "tests/support/lists.h"

namespace {

bool writeWhole(const char* path, const std::string& text, bool sync) {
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
  RunStatus status("cardbench-floor");
  std::string cards;
  std::string references;
  reportRead("scrambled.txt", readFileBytes("scrambled.txt", cards), status);
  reportRead("reference.txt", readFileBytes("reference.txt", references), status);
  std::vector<std::string_view> referenceLines;
  forEachLine(references, false, [&](std::string_view line) { referenceLines.push_back(line); });
  std::string echo;
  echo.reserve(cards.size() + cards.size() / 8 + 64);
  std::size_t cardLines = 0;
  forEachLine(cards, false, [&](std::string_view line) {
    appendCardLine(echo, recordOf(splitCardLine(line)).view(), "\n");
    ++cardLines;
  });
  const bool ok = writeWhole("repairedCards.txt", std::string(), sync) && writeWhole("scrambledList.txt", echo, sync);
  return ok && status.ok() && cardLines + referenceLines.size() > 0 ? 0 : 1;
}
