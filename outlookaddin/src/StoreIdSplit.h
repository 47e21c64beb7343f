// A contact's StoreID on a bar button. DescriptionText and HelpFile each take
// at most 255 characters and a StoreID can be longer, so a long one is split
// over the two fields; the click handlers put them together again in that
// order. Outlook 2003 finds the contact without its store, so there a long
// StoreID becomes "0" (look the EntryID up in the default store).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tessaroval_addin {

inline constexpr std::size_t kButtonFieldLength = 255;

struct StoreIdParts {
  std::string descriptionText;
  std::string helpFile;
};

// `version` is Outlook's Version text; one that cannot be read counts as
// beginning with "11".
StoreIdParts SplitStoreId(const std::string& storeId, const std::optional<std::string>& version);

}  // namespace tessaroval_addin
