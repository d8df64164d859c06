#ifndef LISTFILES_LISTFILES_H
#define LISTFILES_LISTFILES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "cards/repairedCards.h"

// How reading one input file went. What was read is in the bytes or the
// list given to the reader; this says whether it is the whole file.
struct ReadOutcome {
  // The step that failed: opening the file, or reading it to its end.
  enum class Failure { none, open, read };
  Failure failure = Failure::none;
  // The errno value of the failure (0 when the system gave none at the
  // open, EIO when it gave none at a read); 0 when nothing failed.
  int err = 0;
};

// Reads the whole file `path` into `bytes`. A file that cannot be opened
// leaves `bytes` empty; a read error keeps what was read before it.
ReadOutcome readFileBytes(const std::string& path, std::string& bytes);

// Appends one card per line of the card-list file `path` to `cards`; after
// a failure, one card per line of what was read.
ReadOutcome readCardList(const std::string& path, CardList& cards);

// Appends every line of the reference file `path` to `names`, empty lines
// included; after a failure, every line of what was read.
ReadOutcome readReferenceList(const std::string& path, ReferenceList& names);

// How writing one output file went.
struct WriteOutcome {
  // 0 when the file was written completely, else the errno value of the
  // failure.
  int err = 0;
  // The file was replaced, but its directory could not be flushed after
  // the rename (`err` says why).
  bool replacedButDirectoryNotFlushed = false;
  // The disk or the quota was full while an existing file was replaced,
  // which needs room for the old and the new contents at once.
  bool outOfRoomToReplace = false;
  // The file was being written in place when the failure came, and holds
  // neither its old contents nor the whole of its new ones.
  bool leftIncomplete = false;
  // Another process held the file locked for longer than
  // platform::kLockWaitSeconds.
  bool lockedElsewhere = false;
  // The failure came from a file that another process put at the name
  // while it was being written.
  bool nameTakenMeanwhile = false;
  // The name is another user's, in a sticky directory that others may
  // write, and its open was refused.
  bool refusedInStickyDirectory = false;
  // Written in place, but the system cleared these of its set-user-ID and
  // set-group-ID bits (platform::kSetUserIdBit, kSetGroupIdBit) and its
  // capabilities (kCapabilityBit), and the user may not set them again; 0
  // for none.
  unsigned long privilegesLost = 0;

  bool written() const { return err == 0; }
};

// Writes `cards` to the file `path` in written form, one line per card,
// through a ReplacementFile: an ordinary file is replaced, and stays as it
// was unless the new one was written completely; a link, a file with
// several names, a mount point, a file in an append-only directory, or one
// whose owner, attributes or flags a new file cannot take, is written in
// place; a device or FIFO as it is.
WriteOutcome writeCardList(const std::string& path, const CardList& cards);
// The same for repaired cards, each written from the views of its fields.
WriteOutcome writeCardList(const std::string& path, const RepairedCards& cards);

#endif
