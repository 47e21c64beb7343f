// Lists an add-in in the mail client's add-in list, as its installer does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "outlook/office.h"
#include "win32/registry.h"

inline void ListAddin(const std::string& progId, DWORD loadBehavior) {
  const std::string path = std::string(kt::office::kOutlookAddinsKey) + "\\" + progId;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                          &key, nullptr));
  RegSetValueEx(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior),
                sizeof loadBehavior);
  RegCloseKey(key);
}
