// The call settings as an installation or an older version may have stored
// them. Each text is taken only when it fits its field with its NUL; the
// registry hands the stored bytes back as they are, so a text stored without
// a NUL that fills the field exactly is too long as well (it was copied one
// byte past the field).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallSettings.h"
#include "PluginSettings.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"

namespace {

class CallSettingsTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_EQ(ERROR_SUCCESS,
              kt_test::PutRegistryText(HKEY_CURRENT_USER, QV_PLUGIN_KEY, kModPhone1Value, "2125550100"));
    ASSERT_EQ(ERROR_SUCCESS, WritePluginString(kAuthCodeValue, "4321"));
  }
  // Stores `bytes` as they are (with a NUL only when they end with one).
  static void Store(const char* name, const std::string& bytes) {
    ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryValue(HKEY_CURRENT_USER, QV_PLUGIN_KEY, name, REG_SZ,
                                                       bytes.data(), static_cast<DWORD>(bytes.size())));
  }
};

TEST_F(CallSettingsTest, EachTextIsTakenOnlyWhenItFitsItsField) {
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string stored;
    std::string server, extension;
    int port, reseller;
  } cases[] = {
      {kServerNameValue, std::string(63, 's') + nul, std::string(63, 's'), "", 0, 0},
      {kServerNameValue, std::string(63, 's'), std::string(63, 's'), "", 0, 0},
      {kServerNameValue, std::string(64, 's'), "", "", 0, 0},
      {kServerNameValue, std::string(64, 's') + nul, "", "", 0, 0},
      {kModPhone1ExtValue, std::string(20, '7') + nul, "", std::string(20, '7'), 0, 0},
      {kModPhone1ExtValue, std::string(21, '7'), "", "", 0, 0},
      {kModPhone1ExtValue, std::string(21, '7') + nul, "", "", 0, 0},
      {kServerPortValue, "443" + nul, "", "", 443, 0},
      {kServerPortValue, "8443/tcp" + nul, "", "", 8443, 0},
      {kServerPortValue, "123456789", "", "", 123456789, 0},
      {kServerPortValue, "1234567890", "", "", 0, 0},
      {kServerPortValue, "port" + nul, "", "", 0, 0},
      {kServerPortValue, "99999999999" + nul, "", "", 0, 0},
      {kResellerIdValue, "77" + nul, "", "", 0, 77},
      {kResellerIdValue, "999999999", "", "", 0, 999999999},
      {kResellerIdValue, "1234567890", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.stored.size()) + " bytes");
    Store(c.name, c.stored);
    CallSettings settings;
    EXPECT_EQ(kCallSettingsComplete, ReadCallSettings(&settings));
    EXPECT_EQ(c.server, std::string(settings.server, strnlen(settings.server, sizeof settings.server)));
    EXPECT_EQ(c.extension, std::string(settings.own_extension,
                                       strnlen(settings.own_extension, sizeof settings.own_extension)));
    EXPECT_EQ(c.port, settings.server_port);
    EXPECT_EQ(c.reseller, settings.reseller_id);
    EXPECT_STREQ("4321", settings.pin);
    EXPECT_STREQ("2125550100", settings.own_number);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_SET_VALUE, &key));
    RegDeleteValue(key, c.name);
    RegCloseKey(key);
  }
}

// The own number and the link colour go through the same reader: one that
// fills its buffer without a NUL is not taken.
TEST_F(CallSettingsTest, AnUnterminatedOwnNumberOrColourIsNotTaken) {
  Store(kModPhone1Value, std::string(21, '2'));
  CallSettings settings;
  EXPECT_EQ(kCallSettingsNoOwnNumber, ReadCallSettings(&settings));
  Store(kModPhone1Value, "212-555-0100" + std::string(1, '\0'));
  EXPECT_EQ(kCallSettingsComplete, ReadCallSettings(&settings));
  EXPECT_STREQ("2125550100", settings.own_number);
  Store(kLinkColorValue, "0000FF0000");
  EXPECT_FALSE(ReadPluginString(kLinkColorValue, 10));
  Store(kLinkColorValue, "0000FF000");
  EXPECT_EQ("0000FF000", ReadPluginString(kLinkColorValue, 10).value_or(""));
}

}  // namespace
