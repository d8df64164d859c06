#ifndef CARDS_REFERENCELIST_H
#define CARDS_REFERENCELIST_H

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// A reference list: names in file order, empty lines and duplicates
// included. The names are held one after the other in one buffer, with the
// offset where each ends, so that a long list costs its bytes and one
// offset a name, not a string each.
class ReferenceList {
 public:
  ReferenceList() = default;
  ReferenceList(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) push_back(name);
  }
  // The names of [first, last), each convertible to a string_view.
  template <typename It>
  ReferenceList(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }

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

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    const_iterator(const ReferenceList& list, std::size_t at) : names(&list), i(at) {}
    std::string_view operator*() const { return (*names)[i]; }
    const_iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i == other.i; }
    bool operator!=(const const_iterator& other) const { return i != other.i; }

   private:
    const ReferenceList* names;
    std::size_t i;
  };
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, size()); }

  bool operator==(const ReferenceList& other) const { return ends == other.ends && bytes == other.bytes; }
  bool operator!=(const ReferenceList& other) const { return !(*this == other); }

 private:
  std::string bytes;
  std::vector<std::size_t> ends;
};

#endif
