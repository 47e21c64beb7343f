/*
 * Keeps the items in a vector, with a selection index that stays on its item as items are inserted
 * and deleted. It also answers the item messages that a list box and a combo box share, taking
 * wparam as the index and lparam as the text or the item data.
 */
#include "controls/item_list.h"
#include "win32/string_compare.h"

#include <algorithm>
#include <cstring>

namespace kt::ui::detail {

int ItemList::AddSorted(std::string_view text) {
  // In the order a person reads (lstrcmpi): case aside, "Émile" with the E's.
  auto at = std::upper_bound(items_.begin(), items_.end(), text, [](std::string_view t, const Item& item) {
    return kt::text::CompareText(t, item.text) < 0;
  });
  return Insert(static_cast<int>(at - items_.begin()), text);
}

int ItemList::Append(std::string_view text) { return Insert(-1, text); }

int ItemList::Insert(int index, std::string_view text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return -1;
  items_.insert(items_.begin() + index, Item{std::string(text), 0});
  // Keeps the selection on its item: with selection 2, an insert at 2 moves it to 3, and no
  // selection (-1) stays -1.
  if (selection >= index) ++selection;
  return index;
}

int ItemList::Delete(int index) {
  if (!Valid(index)) return -1;
  items_.erase(items_.begin() + index);
  // Deleting the selected item leaves no selection; a selection further down moves up by one.
  if (selection == index) {
    selection = -1;
  } else if (selection > index) {
    --selection;
  }
  return Count();
}

void ItemList::Clear() {
  items_.clear();
  selection = -1;
}

int ItemList::FindPrefix(int start, std::string_view text) const { return Find(start, text, false); }

int ItemList::FindExact(int start, std::string_view text) const { return Find(start, text, true); }

int ItemList::Find(int start, std::string_view text, bool exact) const {
  const int count = Count();
  if (count == 0) return -1;
  // A start outside the list searches the whole list from the first item.
  const int first = (start < 0 || start >= count) ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    const int i = (first + n) % count;
    const std::string& item = At(i).text;
    // Case aside for every letter, as a person reads ("ДИМА" finds "дима").
    if (exact ? kt::text::EqualNoCase(item, text) : kt::text::StartsWithNoCase(item, text)) return i;
  }
  return -1;
}

bool HandleItemMessage(ItemList& items, const ItemMessages& m, bool sorted, UINT msg, WPARAM wparam,
                       LPARAM lparam, LRESULT* result) {
  const int index = static_cast<int>(wparam);
  // A null lparam counts as empty text for add, insert and find.
  const char* text = lparam ? reinterpret_cast<const char*>(lparam) : "";
  if (msg == m.add) {
    *result = sorted ? items.AddSorted(text) : items.Append(text);
  } else if (msg == m.insert) {
    *result = items.Insert(index, text);
  } else if (msg == m.count) {
    *result = items.Count();
  } else if (msg == m.get_text) {
    if (!items.Valid(index) || !lparam) {
      *result = -1;
    } else {
      // The caller sizes the buffer from the length message, as the message defines.
      const std::string& item = items.At(index).text;
      std::memcpy(reinterpret_cast<char*>(lparam), item.c_str(), item.size() + 1);
      *result = static_cast<LRESULT>(item.size());
    }
  } else if (msg == m.get_text_length) {
    *result = items.Valid(index) ? static_cast<LRESULT>(items.At(index).text.size()) : -1;
  } else if (msg == m.get_data) {
    *result = items.Valid(index) ? items.At(index).data : -1;
  } else if (msg == m.set_data) {
    // Item data is written only for a valid index; the answer is 0 on success and -1 otherwise.
    if (items.Valid(index)) items.At(index).data = lparam;
    *result = items.Valid(index) ? 0 : -1;
  } else if (msg == m.find) {
    *result = items.FindPrefix(index, text);
  } else if (msg == m.find_exact) {
    *result = items.FindExact(index, text);
  } else {
    // Any other message is left to the caller's own switch.
    return false;
  }
  return true;
}

}  // namespace kt::ui::detail
