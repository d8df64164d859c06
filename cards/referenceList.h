#ifndef CARDS_REFERENCELIST_H
#define CARDS_REFERENCELIST_H

#include <cstddef>
#include <cstdint>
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
  // Ends up to 2^32 - 1 are kept in 32 bits (4 bytes a name); a list whose
  // text grows past that keeps them in full from then on. `narrowMost`
  // moves that edge (a small one lets a test reach it).
  static constexpr std::size_t kNarrowMost = 0xffffffff;
  explicit ReferenceList(std::size_t narrowMost = kNarrowMost) : narrowLimit(narrowMost) {}

  std::size_t size() const { return wide ? wideEnds.size() : ends.size(); }
  bool empty() const { return size() == 0; }
  // Name i, valid until the list is next changed.
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : endOf(i - 1) + 1;
    return std::string_view(bytes.data() + start, endOf(i) - start);
  }
  void push_back(std::string_view name) {
    if (!empty() && bytes.size() == endOf(size() - 1)) bytes.push_back('\n');
    bytes.append(name);
    addEnd(bytes.size());
  }
  // Room for `names` more names of `nameBytes` bytes in all.
  void reserve(std::size_t names, std::size_t nameBytes) {
    reserveEnds(size() + names, bytes.size() + nameBytes + names);
    bytes.reserve(bytes.size() + nameBytes + names);
  }
  // Appends one name per line of `text` (the rule of cards/lines.h). An
  // empty list keeps `text` itself as its buffer; where a CR LF is a line
  // end, the CRs of line ends are first taken out in place, so that every
  // line end is one byte.
  void appendLines(std::string text, bool crLfIsLineEnd);

 private:
  std::size_t endOf(std::size_t i) const { return wide ? wideEnds[i] : ends[i]; }
  void addEnd(std::size_t end) {
    if (!wide && end <= narrowLimit) {
      ends.push_back(static_cast<std::uint32_t>(end));
      return;
    }
    addWideEnd(end);
  }
  void addWideEnd(std::size_t end);
  // Room for `names` ends, the last at most `textSize`.
  void reserveEnds(std::size_t names, std::size_t textSize);

  std::size_t narrowLimit;
  std::string bytes;
  std::vector<std::uint32_t> ends;    // where each name ends, while every end is at most narrowLimit
  std::vector<std::size_t> wideEnds;  // instead of `ends`, once one is not
  bool wide = false;
};

#endif
