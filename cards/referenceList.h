#ifndef CARDS_REFERENCELIST_H
#define CARDS_REFERENCELIST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A reference list: names in file order, empty lines and duplicates
// included. The names are held one after the other in one buffer, with the
// offset where each ends, so that a long list costs its bytes and one
// offset a name, not a string each.
class ReferenceList {
 public:
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  // Name i, valid until the list is next changed.
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes.data() + start, ends[i] - start);
  }
  void push_back(std::string_view name) {
    bytes.append(name);
    ends.push_back(bytes.size());
  }
  // Room for `names` more names of `nameBytes` bytes in all.
  void reserve(std::size_t names, std::size_t nameBytes) {
    ends.reserve(ends.size() + names);
    bytes.reserve(bytes.size() + nameBytes);
  }

 private:
  std::string bytes;
  std::vector<std::size_t> ends;
};

#endif
