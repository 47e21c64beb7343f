// The plug-in library as the browser meets it: registered by its own
// DllRegisterServer (class, type library and the browser's toolbar value),
// created by CLSID, sited, and unregistered again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "browser_site.h"
#include "com/classes.h"
#include "kt_server_exports.h"
#include "kt_test_root.h"
#include "ui/cross_process.h"
#include "ui/harness.h"
#include "win32/controls.h"
#include "win32/message_box.h"
#include "win32/registry.h"

namespace {

// The library path is both what gets registered and the value InprocServer32 must hold afterwards,
// so both checks follow the build's choice of file.
const std::string kPlugin = KT_ZORAL_PLUGIN_PATH;
// The band's class id appears three times: here, in kClsidKey and as the value name ToolbarValue
// reads. Changing one means changing all three.
constexpr CLSID kBandClsid = kt::com::Guid("{CCB7F598-AC28-4238-93BC-51D30BFC8723}");
constexpr char kClsidKey[] = "CLSID\\{CCB7F598-AC28-4238-93BC-51D30BFC8723}";
// Opened under HKEY_LOCAL_MACHINE, which is why the fixture allows machine writes around each
// test.
constexpr char kToolbarKey[] = "Software\\Microsoft\\Internet Explorer\\Toolbar";

// Reads a string value under HKEY_CLASSES_ROOT, or the key's default value when name is null. It
// gives nothing when either the key or the value is missing, so the tests also use it to check
// that a key is gone. The value's type is not checked.
std::optional<std::string> ClassesText(const std::string& subkey, const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  char text[1024] = {};
  // One byte less than the zeroed buffer, so the text stays terminated even if the stored data has
  // no terminating zero.
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  // The key is closed before the result is checked, so both paths release it.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return std::string(text);
}

// The toolbar value's type and length; nothing when absent.
std::optional<std::pair<DWORD, DWORD>> ToolbarValue() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks only for type and size. The expected pair therefore checks that the
  // value exists as REG_BINARY with no data, not what it holds.
  const LONG rc =
      RegQueryValueEx(key, "{CCB7F598-AC28-4238-93BC-51D30BFC8723}", nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return std::make_pair(type, size);
}

class PluginModuleTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // Registration writes the toolbar value into the machine hive; the permission is turned off
    // again in TearDown.
    kt::registry::AllowMachineWrites(true);
    // COM must be initialised on this thread before CoCreateInstance; CoUninitialize in TearDown
    // balances it.
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    kt::registry::AllowMachineWrites(false);
    kt::ui::StopCrossProcessMessages();
  }
  // Problems the harness reports go through ADD_FAILURE, so they fail the test without stopping
  // it.
  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(PluginModuleTest, RegistrationWritesTheClassTheTypeLibraryAndTheToolbarValue) {
  // ASSERT, so none of the key checks run when registration fails.
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kPlugin));
  EXPECT_EQ("Tessaroval Zentrimax", ClassesText("ZoralPlugin.ZoralPluginObj.1"));
  EXPECT_EQ("{CCB7F598-AC28-4238-93BC-51D30BFC8723}", ClassesText("ZoralPlugin.ZoralPluginObj.1\\CLSID"));
  EXPECT_EQ("ZoralPlugin.ZoralPluginObj.1", ClassesText("ZoralPlugin.ZoralPluginObj\\CurVer"));
  const std::string clsid = kClsidKey;
  EXPECT_EQ("Tessaroval Zentrimax", ClassesText(clsid));
  EXPECT_EQ(kPlugin, ClassesText(clsid + "\\InprocServer32"));
  EXPECT_EQ("Apartment", ClassesText(clsid + "\\InprocServer32", "ThreadingModel"));
  EXPECT_EQ("ZoralPlugin.ZoralPluginObj", ClassesText(clsid + "\\VersionIndependentProgID"));
  EXPECT_EQ("{40DBF82A-DD0E-4BD4-9CFE-58D63704F5D1}", ClassesText(clsid + "\\TypeLib"));
  // The Programmable key carries no value, so it is checked by opening it rather than with
  // ClassesText.
  HKEY programmable = nullptr;
  EXPECT_EQ(ERROR_SUCCESS,
            RegOpenKeyEx(HKEY_CLASSES_ROOT, (clsid + "\\Programmable").c_str(), 0, KEY_READ, &programmable));
  RegCloseKey(programmable);
  EXPECT_EQ((std::make_pair(static_cast<DWORD>(REG_BINARY), static_cast<DWORD>(0))), ToolbarValue());

  ASSERT_EQ(S_OK, kt::com::UnregisterServerLibrary(kPlugin));
  // Nothing here means the key itself is gone after unregistering.
  EXPECT_FALSE(ClassesText(clsid));
  EXPECT_FALSE(ClassesText("ZoralPlugin.ZoralPluginObj.1"));
  EXPECT_FALSE(ClassesText("ZoralPlugin.ZoralPluginObj"));
  EXPECT_FALSE(ToolbarValue());
  HKEY classes = nullptr;
  // Unregistering deletes only the band's own key; the shared CLSID root must still open.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes));
  RegCloseKey(classes);
}

TEST_F(PluginModuleTest, TheBrowserCreatesTheBandByItsClsidAndSitesIt) {
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kPlugin));
  // A plain top-level window with the default window procedure gives the browser and site objects
  // a frame to work with.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "KtModuleTestFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "KtModuleTestFrame", "Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                               600, nullptr, nullptr, nullptr, nullptr);
  ComPtr<TestBrowser> browser = kt::com::Make<TestBrowser>(frame);
  ComPtr<TestSite> site = kt::com::Make<TestSite>(frame, browser.Get());
  {
    // The inner scope releases every interface pointer before the frame is destroyed and before
    // TearDown uninitialises COM.
    ComPtr<IObjectWithSite> band;
    ASSERT_EQ(S_OK, CoCreateInstance(kBandClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                     reinterpret_cast<void**>(band.GetAddressOf())));
    ComPtr<IDeskBand> desk;
    ASSERT_EQ(S_OK, band->QueryInterface(desk.GetAddressOf()));
    ComPtr<IInputObject> input;
    EXPECT_EQ(S_OK, band->QueryInterface(input.GetAddressOf()));
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(S_OK, band->QueryInterface(persist.GetAddressOf()));
    // Siting comes before asking for the window, and SetSite(nullptr) at the end undoes it.
    ASSERT_EQ(S_OK, band->SetSite(static_cast<IOleWindow*>(site.Get())));
    HWND window = nullptr;
    ASSERT_EQ(S_OK, desk->GetWindow(&window));
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ("ZoralToolbarCtrl", name);
    // One sink while sited and zero after SetSite(nullptr) below: siting connects exactly one
    // event sink to the browser, and unsiting disconnects it.
    EXPECT_EQ(1u, browser->events.SinkCount());
    // A dial link with no client to take it: cancelled, and the user told.
    ui_.clock().SetAutoAdvance(true);
    // The box must appear with this title and is answered with IDOK; the expectation is set before
    // the navigation that raises it.
    ui_.script().ExpectBox("Log In Required", "", IDOK);
    EXPECT_TRUE(browser->Navigate("qvc://5551234567/"));
    // An ordinary http address gets false, so the band takes only the dial scheme.
    EXPECT_FALSE(browser->Navigate("http://example.com/"));
    ASSERT_EQ(S_OK, band->SetSite(nullptr));
    EXPECT_EQ(0u, browser->events.SinkCount());
  }
  DestroyWindow(frame);
}

// The checks are in the shared helper; this test passes the library, the band's class id, a second
// class id and IID_IDeskBand.
TEST_F(PluginModuleTest, TheExportsGiveOnlyTheBandsFactoryAndUnloadWhenNothingIsLive) {
  kt_test::ExpectServerExports(kPlugin, kBandClsid, kt::com::Guid("{00000000-0000-0000-0000-000000000001}"),
                               IID_IDeskBand);
}

}  // namespace
