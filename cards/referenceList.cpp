#include "cards/referenceList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cards/lines.h"

void ReferenceList::appendLines(std::string text, bool crLfIsLineEnd) {
  const std::size_t lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!ends.empty()) {
    // Names already held: this text's names are copied after them.
    reserve(lineEnds + 1, text.size());
    forEachLine(text, crLfIsLineEnd, [&](std::string_view line) { push_back(line); });
    return;
  }
  ends.reserve(lineEnds + 1);
  if (crLfIsLineEnd && text.find("\r\n") != std::string::npos) {
    // Each line moves down over the CRs taken out before it; what is
    // written never passes what is still to be read.
    char* const data = text.data();
    const char* const textEnd = data + text.size();
    std::size_t out = 0;
    forEachLine(std::string_view(text), true, [&](std::string_view line) {
      std::memmove(data + out, line.data(), line.size());
      out += line.size();
      ends.push_back(out);
      if (line.data() + line.size() != textEnd) data[out++] = '\n';
    });
    text.resize(out);
  } else {
    // Lines end at a LF alone, which is already the separator.
    forEachLine(text, false, [&](std::string_view line) {
      ends.push_back(static_cast<std::size_t>(line.data() + line.size() - text.data()));
    });
  }
  bytes = std::move(text);
}
