#ifndef CARDS_CARDLIST_H
#define CARDS_CARDLIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/Cards.h"

// A card list: cards in list order, duplicates allowed, held in one buffer
// of bytes for the whole list and two numbers per card, where a vector of
// Cards would hold five strings per card.
//
// A card read from a card line is kept as that line, as read, split once by
// the card-line rule (cardLine.h) when it is read: its fields are kept as
// offsets into the line. A card added as fields is kept as its five fields,
// each after its length. Looking at a card gives a CardView into the
// buffer, valid until the list is changed.
class CardList {
 public:
  CardList() = default;

  std::size_t size() const { return spans.size(); }
  CardView operator[](std::size_t i) const;

  // The cards in order, each looked at as operator[] does.
  class const_iterator {
   public:
    const_iterator(const CardList& list, std::size_t at) : cards(&list), index(at) {}
    CardView operator*() const { return (*cards)[index]; }
    const_iterator& operator++() {
      ++index;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return index != other.index; }

   private:
    const CardList* cards;
    std::size_t index;
  };
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, size()); }

  // Room for `cards` more cards taking `bytes` more bytes of the buffer.
  void reserve(std::size_t cards, std::size_t bytes);

  // Appends one card per line of `text` (lines as forEachLine in
  // lines.h cuts them) and returns the number of lines. An empty list
  // takes `text` over as its buffer, so the bytes are held once.
  std::size_t appendLines(std::string text, bool crLfIsLineEnd);

  // Appends a card with the fields of `card` but the name `name`; neither
  // may view this list's own buffer.
  void appendRenamed(const CardView& card, std::string_view name);
  // The bytes that appendRenamed(card, name) adds to the buffer.
  static std::size_t bytesFor(const CardView& card, std::string_view name);

 private:
  // A card's bytes in the buffer: [start, start + size), a card line when
  // the top bit of `size` is clear, else five fields, each after its length.
  struct Span {
    std::uint64_t start;
    std::uint64_t size;
  };
  static constexpr std::uint64_t kFields = std::uint64_t{1} << 63;
  // A card line too long for the offsets of FieldSpans (4 GiB and more),
  // split each time it is looked at instead.
  static constexpr std::uint64_t kUnsplit = std::uint64_t{1} << 62;
  // The fields of a card line, each [begin, end) from the line's start.
  struct FieldSpans {
    std::uint32_t begin[5];
    std::uint32_t end[5];
  };

  void appendFields(const std::string_view (&fields)[5]);

  std::string bytes;
  std::vector<Span> spans;
  std::vector<FieldSpans> fieldSpans;  // one per card, in card order; unused for a card added as fields
};

#endif
