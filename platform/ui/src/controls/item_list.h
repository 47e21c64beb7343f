// The items of a list box or of a combo box's list: texts with item data,
// a current selection, sorted or positional insertion and finding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win32/messages.h"

namespace kt::ui::detail {

class ItemList {
 public:
  struct Item {
    std::string text;
    LPARAM data = 0;
  };

  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  const Item& At(int index) const { return items_[static_cast<std::size_t>(index)]; }
  Item& At(int index) { return items_[static_cast<std::size_t>(index)]; }

  // Before the first item that compares greater (case folded); the index.
  int AddSorted(std::string_view text);
  int Append(std::string_view text);
  // At `index` (-1: at the end); -1 for an index past the end.
  int Insert(int index, std::string_view text);
  // The count left, or -1 for a bad index; the selection follows its item.
  int Delete(int index);
  void Clear();

  // Prefix or exact match without regard to case, from the item after
  // `start` (-1: the first), wrapping round; -1 when none matches.
  int FindPrefix(int start, std::string_view text) const;
  int FindExact(int start, std::string_view text) const;

  int selection = -1;

 private:
  int Find(int start, std::string_view text, bool exact) const;
  std::vector<Item> items_;
};

// The item messages that a list box and a combo box share, by their numbers
// in each control. Both answer -1 for an error and 0 for success.
struct ItemMessages {
  UINT add;
  UINT insert;
  UINT count;
  UINT get_text;
  UINT get_text_length;
  UINT get_data;
  UINT set_data;
  UINT find;
  UINT find_exact;
};

// Handles `msg` when it is one of `messages` (true, with the answer in
// *result); `sorted` makes an add keep the items in order.
bool HandleItemMessage(ItemList& items, const ItemMessages& messages, bool sorted, UINT msg, WPARAM wparam,
                       LPARAM lparam, LRESULT* result);

}  // namespace kt::ui::detail
