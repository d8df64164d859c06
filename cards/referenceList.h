#ifndef CARDS_REFERENCELIST_H
#define CARDS_REFERENCELIST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A reference list: names in file order, empty lines and duplicates
// included. The names are held one after the other in one buffer, each
// followed by a one-byte separator (none after the last), with the offset
// where each ends, so that a long list costs its bytes and one offset a
// name, not a string each. A file's text can be taken over whole
// (appendLines), so that its names are not copied a second time: its line
// ends are the separators.
class ReferenceList {
 public:
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  // Name i, valid until the list is next changed.
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1] + 1;
    return std::string_view(bytes.data() + start, ends[i] - start);
  }
  void push_back(std::string_view name) {
    if (!ends.empty() && bytes.size() == ends.back()) bytes.push_back('\n');
    bytes.append(name);
    ends.push_back(bytes.size());
  }
  // Room for `names` more names of `nameBytes` bytes in all.
  void reserve(std::size_t names, std::size_t nameBytes) {
    ends.reserve(ends.size() + names);
    bytes.reserve(bytes.size() + nameBytes + names);
  }
  // Appends one name per line of `text` (the rule of cards/lines.h). An
  // empty list keeps `text` itself as its buffer; where a CR LF is a line
  // end, the CRs of line ends are first taken out in place, so that every
  // line end is one byte.
  void appendLines(std::string text, bool crLfIsLineEnd);

 private:
  std::string bytes;
  std::vector<std::size_t> ends;
};

#endif
