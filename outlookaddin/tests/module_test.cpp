// The add-in library as Outlook and the installer meet it: registered by its
// own DllRegisterServer (the two classes, the type library and Office's
// add-in entry) and unregistered again, its classes made by CLSID, and the
// version the client reads from the installed file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com/classes.h"
#include "com/invoke.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "outlook/office.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/version.h"

namespace {

// Path of the built library. The registration must also write this exact path as the
// InprocServer32 value.
const std::string kAddin = KT_ADDIN_PATH;
// These two CLSIDs must equal the text forms in the classes table inside RegistrationRoundTrip.
constexpr CLSID kApplication = kt::com::Guid("{97D9BAE8-13B1-4732-9B5E-ED8BB59B0C4B}");
constexpr CLSID kOutAddIn = kt::com::Guid("{221CB6B0-EE95-49C9-BE95-F0A19FA78C2E}");
constexpr IID kApplicationInterface = kt::com::Guid("{8A6D7B91-38D9-4C99-B48E-D42DF649DDC1}");
constexpr IID kOutAddInInterface = kt::com::Guid("{B8885578-639F-482A-91BB-BB3519A61ACD}");

// Opens the key read-only and closes it at once. Any open failure, not only a missing key, counts
// as absent.
bool Exists(HKEY root, const std::string& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class AddinModuleTest : public KtTestRoot {
 protected:
  // Machine-wide registry writes are allowed only for the duration of each test; TearDown forbids
  // them again. COM is initialised here so that CoCreateInstance can load the library through the
  // registration.
  void SetUp() override {
    KtTestRoot::SetUp();
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    kt::registry::AllowMachineWrites(false);
  }
};

// Registers, creates both classes, then unregisters. LoadBehavior 3 is the value Office reads as
// loading the add-in at startup.
TEST_F(AddinModuleTest, RegistrationRoundTrip) {
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kAddin));
  const std::string addinKey = std::string(kt::office::kOutlookAddinsKey) + "\\Tessaroval.Application";
  EXPECT_EQ("Tessaroval", kt_test::RegistryText(HKEY_CURRENT_USER, addinKey, "FriendlyName"));
  EXPECT_EQ("Outlook COM AddIn for Tessaroval",
            kt_test::RegistryText(HKEY_CURRENT_USER, addinKey, "Description"));
  EXPECT_EQ(3u, kt_test::RegistryDword(HKEY_CURRENT_USER, addinKey, "LoadBehavior"));
  const struct {
    const char* progId;
    const char* clsid;
  } classes[] = {{"Tessaroval.Application", "{97D9BAE8-13B1-4732-9B5E-ED8BB59B0C4B}"},
                 {"Tessaroval.OutAddIn", "{221CB6B0-EE95-49C9-BE95-F0A19FA78C2E}"}};
  for (const auto& c : classes) {
    const std::string key = std::string("CLSID\\") + c.clsid;
    EXPECT_EQ(c.clsid, kt_test::RegistryText(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID"));
    EXPECT_EQ(c.progId, kt_test::RegistryText(HKEY_CLASSES_ROOT, key + "\\ProgID"));
    EXPECT_EQ(kAddin, kt_test::RegistryText(HKEY_CLASSES_ROOT, key + "\\InprocServer32"));
    EXPECT_EQ("Apartment",
              kt_test::RegistryText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ("{BA9A7EA2-0944-4856-B300-4198E807CD5C}",
              kt_test::RegistryText(HKEY_CLASSES_ROOT, key + "\\TypeLib"));
  }
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "TypeLib\\{BA9A7EA2-0944-4856-B300-4198E807CD5C}\\1.0"));

  // Both classes are made by CLSID and answer their interfaces.
  ComPtr<IUnknown> connection;
  // Creation goes through the CLSID keys just written, so a wrong InprocServer32 path or
  // ThreadingModel fails here.
  ASSERT_EQ(S_OK, CoCreateInstance(kApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(connection.GetAddressOf())));
  for (const IID& iid : {kt::office::IID_IDTExtensibility2, kApplicationInterface, IID_IDispatch}) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(S_OK, connection->QueryInterface(iid, reinterpret_cast<void**>(answer.GetAddressOf())));
  }
  ComPtr<IDispatch> object;
  ASSERT_EQ(S_OK, CoCreateInstance(kOutAddIn, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(object.GetAddressOf())));
  ComPtr<IUnknown> outAddIn;
  EXPECT_EQ(S_OK,
            object->QueryInterface(kOutAddInInterface, reinterpret_cast<void**>(outAddIn.GetAddressOf())));
  DISPID none = 0;
  // The second class answers its interface but has no dispatch member named "InitHandler".
  EXPECT_TRUE(FAILED(kt::com::GetDispId(object.Get(), "InitHandler", &none))) << "_OutAddIn exposes nothing";
  // All interface pointers are released before unregistering and before CoUninitialize in
  // TearDown, as COM requires.
  connection.Reset();
  object.Reset();
  outAddIn.Reset();

  // Unregistering must remove the add-in key, both ProgIDs, both CLSID keys and the whole type
  // library key.
  ASSERT_EQ(S_OK, kt::com::UnregisterServerLibrary(kAddin));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, addinKey));
  for (const auto& c : classes) {
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, c.progId));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + c.clsid));
  }
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "TypeLib\\{BA9A7EA2-0944-4856-B300-4198E807CD5C}"));
}

// Reads the version resource of the installed file. "040904b0" selects the US English, Unicode
// string table.
TEST(AddinVersion, TheInstalledFileCarriesTheProductVersion) {
  // The check expects a forward slash before the file name in KT_ADDIN_PATH.
  ASSERT_TRUE(kAddin.ends_with("/tessaroval.dll"));
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(kAddin.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(kAddin.c_str(), handle, size, block.data()));
  const struct {
    const char* name;
    const char* value;
  } strings[] = {{"ProductVersion", "2.29.0012"},
                 {"FileVersion", "2.29.0012"},
                 {"ProductName", "Tessaroval"},
                 {"InternalName", "TessarovalAddin"},
                 {"OriginalFilename", "TessarovalAddin.dll"},
                 {"Comments", "COM Addin for Outlook 2003"},
                 {"OLESelfRegister", ""}};
  for (const auto& s : strings) {
    void* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), (std::string("\\StringFileInfo\\040904b0\\") + s.name).c_str(),
                              &text, &length))
        << s.name;
    // VerQueryValue returns a pointer to a null-terminated string inside block. OLESelfRegister
    // must be present even though its value is empty.
    EXPECT_EQ(s.value, std::string(static_cast<const char*>(text))) << s.name;
  }
}

}  // namespace
