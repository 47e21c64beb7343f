/*
 * Fits a StoreID into a button's DescriptionText and HelpFile fields, splitting long ones.
 */
#include "StoreIdSplit.h"

namespace tessaroval_addin {

StoreIdParts SplitStoreId(const std::string& storeId, const std::optional<std::string>& version) {
  // Exactly 255 characters still fits whole, leaving HelpFile empty.
  if (storeId.size() <= kButtonFieldLength) return {storeId, ""};
  if (!version || version->compare(0, 2, "11") == 0) return {"0", ""};
  return {storeId.substr(0, kButtonFieldLength), storeId.substr(kButtonFieldLength)};
}

}  // namespace tessaroval_addin
