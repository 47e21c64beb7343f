// The add-in's two wrapper lists: one ExplWrap per Outlook main window and one
// InspWrap per item window, each an ordered collection keyed by the decimal
// text of the wrapper's key (read by position from 1 or by key).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win32/dispatch.h"

namespace tessaroval_addin {

class ExplWrap;
class InspWrap;

template <class Wrap>
class WrapperCollection {
 public:
  long Count() const { return static_cast<long>(entries_.size()); }
  // By position, 1 the oldest; null outside 1..Count().
  std::shared_ptr<Wrap> Item(long position) const {
    if (position < 1 || position > Count()) return nullptr;
    return entries_[static_cast<std::size_t>(position - 1)].second;
  }
  // By key; null when absent.
  std::shared_ptr<Wrap> Find(const std::string& key) const {
    for (const auto& [k, w] : entries_)
      if (k == key) return w;
    return nullptr;
  }
  // False when the key is taken.
  bool Add(const std::string& key, std::shared_ptr<Wrap> wrap) {
    if (Find(key)) return false;
    entries_.emplace_back(key, std::move(wrap));
    return true;
  }
  bool Remove(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<Wrap>>> entries_;
};

// Created on first use; live as long as the library stays loaded.
WrapperCollection<ExplWrap>& gcolExplWrap();
WrapperCollection<InspWrap>& gcolInspWrap();
extern std::int16_t gExplKey;  // next explorer key, from 0
extern std::int16_t gInspKey;  // next inspector key: 0 until the first, which sets 100

// modOutlExpl. AddExpl and KillExpl let their first failure reach the caller;
// KillExpl's refusal is error 1 "Unexpected Error in KillExpl".
HRESULT AddExpl(IDispatch* explorer);
HRESULT KillExpl(std::int16_t key, ExplWrap* wrapper);
// The error KillExpl raises, and KillInsp raises and absorbs: number 1.
inline constexpr HRESULT kUnexpectedError = static_cast<HRESULT>(0x80040001u);  // FACILITY_ITF, 1

// Whether a new item window gets the add-in, by its item's message class,
// the options and Word mail.
bool InspectorWanted(IDispatch* inspector);
// modOutlInsp. KillInsp absorbs its own error.
void AddInsp(IDispatch* inspector);
void KillInsp(std::int16_t key, InspWrap* wrapper);

}  // namespace tessaroval_addin
