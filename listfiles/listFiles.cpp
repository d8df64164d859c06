#include "listfiles/listFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "cards/cardLine.h"
#include "listfiles/replacementFile.h"
#include "platform/platform.h"

ReadOutcome readFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  errno = 0;
  ReadOutcome outcome;
  std::FILE* file = platform::openForReading(path);
  if (file == nullptr) {
    outcome.failure = ReadOutcome::Failure::open;
    outcome.err = errno;
    return outcome;
  }
  // The file is read straight into the string's own storage: the string
  // is sized ahead of each read, and cut to what was read at the end.
  constexpr std::size_t kChunk = 1 << 16;
  std::size_t have = 0;
  bool lostPlace = false;
  bytes.resize(kChunk);
  for (bool first = true;; first = false) {
    const std::size_t room = bytes.size() - have;
    const std::size_t got = std::fread(&bytes[have], 1, room, file);
    have += got;
    if (got < room) break;
    std::size_t next = have + std::max(have, kChunk);
    // A file larger than one chunk: size the string to its whole size and
    // a byte more, where it can tell it, so that it is held once rather
    // than grown by doubling, and the read that reaches its end comes back
    // short. This waits for a first read that worked, because the size
    // that a directory or a special file gives is no size at all (a
    // directory on ext4 seeks to 2^63 - 1).
    if (first && std::fseek(file, 0, SEEK_END) == 0) {
      const long size = std::ftell(file);
      if (size > 0 && static_cast<unsigned long>(size) < bytes.max_size() && static_cast<std::size_t>(size) >= have) {
        next = static_cast<std::size_t>(size) + 1;
      }
      if (std::fseek(file, static_cast<long>(got), SEEK_SET) != 0) {
        lostPlace = true;
        break;
      }
    }
    bytes.resize(next);
  }
  bytes.resize(have);
  const bool failed = lostPlace || std::ferror(file) != 0;
  const int err = errno;
  std::fclose(file);
  if (failed) {
    outcome.failure = ReadOutcome::Failure::read;
    outcome.err = err != 0 ? err : EIO;
  }
  return outcome;
}

ReadOutcome readCardList(const std::string& path, CardList& cards) {
  std::string text;
  const ReadOutcome outcome = readFileBytes(path, text);
  // The list keeps the file's bytes as they are and splits a line each time
  // a card is looked at.
  cards.appendLines(std::move(text), platform::readsCrLfAsLineEnd());
  return outcome;
}

ReadOutcome readReferenceList(const std::string& path, ReferenceList& names) {
  std::string text;
  const ReadOutcome outcome = readFileBytes(path, text);
  // The list takes over the file's bytes, rather than copying its names.
  names.appendLines(std::move(text), platform::readsCrLfAsLineEnd());
  return outcome;
}

namespace {

// The disk or the user's quota is full.
bool outOfRoom(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return true;
#endif
  return err == ENOSPC;
}

// Writes cards[0, cards.size()) as writeCardList says.
template <typename Cards>
WriteOutcome writeCards(const std::string& path, const Cards& cards) {
  ReplacementFile replacement(path);
  int err = replacement.open();
  const std::string_view lineEnd = platform::lineEnd();
  std::string buffer;
  constexpr std::size_t kFlushAt = 1 << 16;
  for (std::size_t i = 0; err == 0 && i < cards.size(); ++i) {
    appendCardLine(buffer, cards[i], lineEnd);
    if (buffer.size() >= kFlushAt) {
      err = replacement.write(buffer);
      buffer.clear();
    }
  }
  if (err == 0) err = replacement.write(buffer);
  if (err == 0) err = replacement.commit();
  WriteOutcome outcome;
  outcome.err = err;
  outcome.privilegesLost = replacement.privilegesLost();
  if (err == 0) return outcome;
  outcome.replacedButDirectoryNotFlushed = replacement.replacedButDirectoryNotFlushed();
  outcome.leftIncomplete = replacement.leftIncomplete();
  outcome.lockedElsewhere = replacement.lockedElsewhere();
  outcome.nameTakenMeanwhile = replacement.nameTakenMeanwhile();
  outcome.refusedInStickyDirectory = replacement.refusedInStickyDirectory();
  outcome.outOfRoomToReplace = outOfRoom(err) && replacement.replacesExistingFile();
  return outcome;
}

}  // namespace

WriteOutcome writeCardList(const std::string& path, const CardList& cards) { return writeCards(path, cards); }

WriteOutcome writeCardList(const std::string& path, const RepairedCards& cards) { return writeCards(path, cards); }
