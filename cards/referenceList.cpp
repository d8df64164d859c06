#include "cards/referenceList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cards/lines.h"

namespace {

// The LFs in `text`, counted in blocks of 255 bytes into a byte: the
// compiler then compares and adds 16 or 32 bytes at once, where
// std::count widens every comparison to a 64-bit sum (several times
// slower on a long list).
std::size_t lineEndsIn(std::string_view text) {
  std::size_t total = 0;
  const char* at = text.data();
  for (std::size_t left = text.size(); left > 0;) {
    const std::size_t block = std::min<std::size_t>(left, 255);
    unsigned char inBlock = 0;
    for (std::size_t i = 0; i < block; ++i) inBlock = static_cast<unsigned char>(inBlock + (at[i] == '\n'));
    total += inBlock;
    at += block;
    left -= block;
  }
  return total;
}

}  // namespace

void ReferenceList::addWideEnd(std::size_t end) {
  if (!wide) {
    wideEnds.assign(ends.begin(), ends.end());
    std::vector<std::uint32_t>().swap(ends);
    wide = true;
  }
  wideEnds.push_back(end);
}

void ReferenceList::reserveEnds(std::size_t names, std::size_t textSize) {
  if (wide || textSize > narrowLimit) {
    wideEnds.reserve(names);
  } else {
    ends.reserve(names);
  }
}

void ReferenceList::appendLines(std::string text, bool crLfIsLineEnd) {
  const std::size_t lineEnds = lineEndsIn(text);
  if (!empty()) {
    // Names already held: this text's names are copied after them.
    reserve(lineEnds + 1, text.size());
    forEachLine(text, crLfIsLineEnd, [&](std::string_view line) { push_back(line); });
    return;
  }
  reserveEnds(lineEnds + 1, text.size());
  if (crLfIsLineEnd && text.find("\r\n") != std::string::npos) {
    // Each line moves down over the CRs taken out before it; what is
    // written never passes what is still to be read.
    char* const data = text.data();
    const char* const textEnd = data + text.size();
    std::size_t out = 0;
    forEachLine(std::string_view(text), true, [&](std::string_view line) {
      std::memmove(data + out, line.data(), line.size());
      out += line.size();
      addEnd(out);
      if (line.data() + line.size() != textEnd) data[out++] = '\n';
    });
    text.resize(out);
  } else {
    // Lines end at a LF alone, which is already the separator.
    forEachLine(text, false, [&](std::string_view line) {
      addEnd(static_cast<std::size_t>(line.data() + line.size() - text.data()));
    });
  }
  bytes = std::move(text);
}
