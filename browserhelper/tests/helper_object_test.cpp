// The helper library as a browser meets it: registered by its own
// DllRegisterServer, created by its CLSID, given sites of every kind, and
// unregistered again without touching its neighbours' entries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "com/classes.h"
#include "com/dispatch_object.h"
#include "com/variant_value.h"
#include "kt_registry_values.h"
#include "kt_server_exports.h"
#include "kt_test_root.h"
#include "win32/exdisp.h"
#include "win32/ocidl.h"
#include "win32/registry.h"
#include "win32/servprov.h"
#include "win32/shlobj.h"
#include "win32/version.h"

namespace {

// The built helper library; the constants below spell its ids and keys out as text, so the checks
// do not rest on the library's own headers.
const std::string kHelper = KT_HELPER_PATH;
constexpr CLSID kHelperClsid = kt::com::Guid("{B9444050-8A07-4701-89BE-0BAB73D548C3}");
constexpr IID kIIEBHOObj = kt::com::Guid("{DAF8B018-60D4-4992-83AE-8A6FC2F499DE}");
constexpr char kClassKey[] = "CLSID\\{B9444050-8A07-4701-89BE-0BAB73D548C3}";
constexpr char kHelpersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
constexpr char kHelperEntry[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\"
    "{B9444050-8A07-4701-89BE-0BAB73D548C3}";
constexpr char kBandClsid[] = "{CCB7F598-AC28-4238-93BC-51D30BFC8723}";

// Opening for read is the existence test; the handle is closed at once.
bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Number of values and subkeys a key holds.
std::pair<int, int> Contents(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  // {-1, -1} marks a key that cannot be opened, apart from an empty key's {0, 0}.
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {-1, -1};
  int values = 0, subkeys = 0;
  // Each loop enumerates indexes from 0 until the first failure; the failing index is the count.
  for (;; ++values) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumValue(key, values, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
  }
  for (;; ++subkeys) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, subkeys, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return {values, subkeys};
}

// Creates the key with its parents; with a value name it also sets one REG_SZ value, empty by
// default. Without a name no value is written, which gives an empty key.
void MakeKey(HKEY root, const std::string& path, const char* value_name = nullptr, const char* value = "") {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  if (value_name) {
    RegSetValueEx(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                  static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  }
  RegCloseKey(key);
}

// A matching AddRef and Release leaves the count as it was; Release's return is used only as that
// current count.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// A browser that records what it is asked to show; its answer to ShowBrowserBar is set by the test.
class RecordingBrowser : public kt::com::DispatchObject<IWebBrowser2> {
 public:
  // Recorded as the type when an argument pointer is null, so a missing argument differs from one
  // passed as VT_EMPTY.
  static constexpr VARTYPE kNoArgument = 0xFFFF;
  // One ShowBrowserBar call: the types of both arguments, the class id when given as a BSTR, the
  // flag when given as VT_BOOL, and whether a size pointer was passed at all.
  struct ShowCall {
    VARTYPE clsid_type;
    std::string clsid;
    VARTYPE show_type;
    VARIANT_BOOL show;
    bool size_given;
  };

  // These members only fill out the interface: each clears any out-parameter and answers
  // E_NOTIMPL.
  HRESULT get_Document(IDispatch** doc) override { return Nothing(doc); }
  HRESULT get_LocationURL(BSTR* url) override { return Nothing(url); }
  HRESULT get_HWND(SHANDLE_PTR* hwnd) override { return Nothing(hwnd); }
  HRESULT get_StatusText(BSTR* text) override { return Nothing(text); }
  HRESULT put_StatusText(BSTR) override { return E_NOTIMPL; }
  HRESULT Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  // The call is recorded before answering, so a failing answer still leaves it seen; a show
  // argument not of VT_BOOL is stored as 1, which is neither VARIANT_TRUE nor VARIANT_FALSE.
  HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) override {
    calls.push_back({clsid ? clsid->vt : kNoArgument,
                     clsid && clsid->vt == VT_BSTR ? kt::com::AnsiFromBstr(clsid->bstrVal) : "",
                     show ? show->vt : kNoArgument,
                     show && show->vt == VT_BOOL ? show->boolVal : VARIANT_BOOL{1}, size != nullptr});
    return answer;
  }

  std::vector<ShowCall> calls;
  HRESULT answer = S_OK;

 private:
  // Clears a non-null out-parameter and answers E_NOTIMPL.
  template <class T>
  static HRESULT Nothing(T* out) {
    if (out) *out = T{};
    return E_NOTIMPL;
  }
};

// A container that offers the browser only as a service, never as itself.
class ServiceOnlySite : public kt::com::ComObject<IServiceProvider> {
 public:
  // Holds a reference to the browser for as long as the site lives.
  explicit ServiceOnlySite(IWebBrowser2* browser) : browser_(browser) {}
  // Whatever service is asked for, the browser is queried; a helper that asks only the site itself
  // for IWebBrowser2 does not reach it this way.
  HRESULT QueryService(REFGUID, REFIID riid, void** ppv) override {
    return browser_->QueryInterface(riid, ppv);
  }

 private:
  ComPtr<IWebBrowser2> browser_;
};

class HelperObjectTest : public KtTestRoot {
 protected:
  // Machine-wide writes are allowed for every test, since registration writes the browser's helper
  // entry under HKEY_LOCAL_MACHINE; TearDown undoes both steps in the opposite order.
  void SetUp() override {
    KtTestRoot::SetUp();
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    kt::registry::AllowMachineWrites(false);
  }

  // EXPECT rather than ASSERT because the function returns a value; callers check the pointer
  // themselves.
  ComPtr<IObjectWithSite> Create() {
    ComPtr<IObjectWithSite> helper;
    EXPECT_EQ(S_OK, CoCreateInstance(kHelperClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                     reinterpret_cast<void**>(helper.GetAddressOf())));
    return helper;
  }
};

TEST_F(HelperObjectTest, AnswersItsFourInterfacesWithOneIdentityAndNoOther) {
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kHelper));
  ComPtr<IObjectWithSite> helper = Create();
  ASSERT_TRUE(helper);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(S_OK, helper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())));
  struct Case {
    const char* name;
    IID iid;
    HRESULT expected;
  };
  // Four interfaces must succeed and each must lead back to the same IUnknown; the rest, including
  // those a toolbar band or a class factory would answer, must fail.
  const Case cases[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"IIEBHOObj", kIIEBHOObj, S_OK},
      {"IDispatch", IID_IDispatch, S_OK},
      {"IObjectWithSite", IID_IObjectWithSite, S_OK},
      {"IWebBrowser2", IID_IWebBrowser2, E_NOINTERFACE},
      {"IDeskBand", IID_IDeskBand, E_NOINTERFACE},
      {"IOleWindow", IID_IOleWindow, E_NOINTERFACE},
      {"IPersist", IID_IPersist, E_NOINTERFACE},
      {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> answer;
    EXPECT_EQ(c.expected, helper->QueryInterface(c.iid, reinterpret_cast<void**>(answer.GetAddressOf())));
    // A failed query must also leave the out-pointer null.
    if (c.expected != S_OK) {
      EXPECT_FALSE(answer);
      continue;
    }
    ComPtr<IUnknown> back;
    ASSERT_EQ(S_OK, answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.GetAddressOf())));
    // COM identity: IUnknown queried from any interface gives the same pointer.
    EXPECT_EQ(identity.Get(), back.Get());
  }
  // The dual interface has no members and no type information to offer.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(S_OK, helper->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())));
  // Started at 7 so that a call that answers S_OK without writing the count is caught.
  UINT count = 7;
  EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
  DISPPARAMS none{};
  // No members are declared, so member id 1, like any other, must be reported as not found.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
}

TEST_F(HelperObjectTest, ASiteWithABrowserHasTheBandHiddenThenShownAndNothingKept) {
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kHelper));
  ComPtr<IObjectWithSite> helper = Create();
  ASSERT_TRUE(helper);
  ComPtr<RecordingBrowser> browser = kt::com::Make<RecordingBrowser>();
  ComPtr<ServiceOnlySite> service_site = kt::com::Make<ServiceOnlySite>(browser.Get());
  // Taken before any SetSite and compared after each round, to show the helper keeps no reference
  // to the browser.
  const ULONG before = References(static_cast<IWebBrowser2*>(browser.Get()));

  // No site, or a site that is not a browser: S_OK and no call on any browser.
  EXPECT_EQ(S_OK, helper->SetSite(nullptr));
  // The service-only site does hold a browser, yet it must produce no calls: the helper asks the
  // site itself for the browser.
  EXPECT_EQ(S_OK, helper->SetSite(service_site.Get()));
  EXPECT_TRUE(browser->calls.empty());

  // A browser, answering or failing: the same two calls each time, and S_OK.
  for (HRESULT answer : {S_OK, E_FAIL}) {
    SCOPED_TRACE(answer);
    browser->calls.clear();
    browser->answer = answer;
    // The browser is passed as its IWebBrowser2 pointer, the interface SetSite queries the site
    // for.
    EXPECT_EQ(S_OK, helper->SetSite(static_cast<IWebBrowser2*>(browser.Get())));
    ASSERT_EQ(2u, browser->calls.size());
    for (size_t i = 0; i < 2; ++i) {
      const RecordingBrowser::ShowCall& call = browser->calls[i];
      EXPECT_EQ(VT_BSTR, call.clsid_type);
      EXPECT_EQ(kBandClsid, call.clsid);
      EXPECT_EQ(VT_BOOL, call.show_type);
      EXPECT_FALSE(call.size_given);
    }
    // Hidden first, then shown; each round checks the order as well as the count.
    EXPECT_EQ(VARIANT_FALSE, browser->calls[0].show);
    EXPECT_EQ(VARIANT_TRUE, browser->calls[1].show);
    EXPECT_EQ(before, References(static_cast<IWebBrowser2*>(browser.Get())));

    // A non-null starting value shows that GetSite clears the out-pointer before failing.
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_FAIL, helper->GetSite(IID_IUnknown, &site));
    EXPECT_EQ(nullptr, site);
    // A null out-pointer gives E_POINTER rather than E_FAIL.
    EXPECT_EQ(E_POINTER, helper->GetSite(IID_IUnknown, nullptr));
  }
  browser->calls.clear();
  // Clearing the site after a browser was set makes no calls either.
  EXPECT_EQ(S_OK, helper->SetSite(nullptr));
  EXPECT_TRUE(browser->calls.empty());
}

TEST_F(HelperObjectTest, RegistrationWritesEveryKeyAnewAndUnregistrationKeepsTheNeighbours) {
  // Entries of other classes and helper objects, and stale ones of an earlier registration.
  const std::string own = kClassKey;
  const std::string other_class = "CLSID\\{00000000-0000-0000-0000-0000000000AA}";
  const std::string other_helper = std::string(kHelpersKey) + "\\{00000000-0000-0000-0000-0000000000BB}";
  MakeKey(HKEY_CLASSES_ROOT, other_class, nullptr);
  MakeKey(HKEY_LOCAL_MACHINE, other_helper, nullptr);
  // A stale LocalServer32 subkey and a stale value in Programmable; the rows marked write_anew
  // must remove both.
  MakeKey(HKEY_CLASSES_ROOT, own + "\\LocalServer32", nullptr, "/stale/program");
  MakeKey(HKEY_CLASSES_ROOT, own + "\\Programmable", "Stale", "left over");

  // Registering twice gives the same keys, showing that each run replaces what is there rather
  // than adding to it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(kHelper));
    const HKEY cr = HKEY_CLASSES_ROOT;
    EXPECT_EQ("IEBHOObj Class", kt_test::RegistryText(cr, "ZoralPluginBHO.IEBHOObj.1"));
    EXPECT_EQ("{B9444050-8A07-4701-89BE-0BAB73D548C3}",
              kt_test::RegistryText(cr, "ZoralPluginBHO.IEBHOObj.1\\CLSID"));
    EXPECT_EQ("IEBHOObj Class", kt_test::RegistryText(cr, "ZoralPluginBHO.IEBHOObj"));
    EXPECT_EQ("{B9444050-8A07-4701-89BE-0BAB73D548C3}",
              kt_test::RegistryText(cr, "ZoralPluginBHO.IEBHOObj\\CLSID"));
    EXPECT_EQ("ZoralPluginBHO.IEBHOObj.1", kt_test::RegistryText(cr, "ZoralPluginBHO.IEBHOObj\\CurVer"));
    EXPECT_EQ("IEBHOObj Class", kt_test::RegistryText(cr, own));
    EXPECT_EQ("ZoralPluginBHO.IEBHOObj.1", kt_test::RegistryText(cr, own + "\\ProgID"));
    EXPECT_EQ("ZoralPluginBHO.IEBHOObj", kt_test::RegistryText(cr, own + "\\VersionIndependentProgID"));
    // The %MODULE% marker is expanded to the library's own path.
    EXPECT_EQ(kHelper, kt_test::RegistryText(cr, own + "\\InprocServer32"));
    EXPECT_EQ("Apartment", kt_test::RegistryText(cr, own + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ("{AA152A55-3151-4292-B6BD-C2B84DBD0346}", kt_test::RegistryText(cr, own + "\\TypeLib"));
    // Programmable exists with neither value nor subkey, so the stale value is gone.
    EXPECT_EQ((std::pair{0, 0}), Contents(cr, own + "\\Programmable"));
    // The class key holds exactly what the registration wrote.
    EXPECT_EQ((std::pair{1, 5}), Contents(cr, own));
    EXPECT_EQ("ZoralPluginBHO 1.0 Type Library",
              kt_test::RegistryText(cr, "TypeLib\\{AA152A55-3151-4292-B6BD-C2B84DBD0346}\\1.0"));
    EXPECT_EQ("IIEBHOObj", kt_test::RegistryText(cr, "Interface\\{DAF8B018-60D4-4992-83AE-8A6FC2F499DE}"));
    // The browser's entry carries neither values nor subkeys.
    EXPECT_EQ((std::pair{0, 0}), Contents(HKEY_LOCAL_MACHINE, kHelperEntry));
  }
  // Created by its ProgID, as a script would.
  CLSID by_name{};
  // The version-independent ProgID must resolve to the helper's class id.
  EXPECT_EQ(S_OK, CLSIDFromProgID(u"ZoralPluginBHO.IEBHOObj", &by_name));
  EXPECT_EQ(kHelperClsid, by_name);

  ASSERT_EQ(S_OK, kt::com::UnregisterServerLibrary(kHelper));
  // Every key written by the script or by the type library registration is gone, each with
  // everything below it.
  for (const char* gone : {"ZoralPluginBHO.IEBHOObj.1", "ZoralPluginBHO.IEBHOObj", kClassKey,
                           "TypeLib\\{AA152A55-3151-4292-B6BD-C2B84DBD0346}",
                           "Interface\\{DAF8B018-60D4-4992-83AE-8A6FC2F499DE}"}) {
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kHelperEntry));
  // Sibling entries under CLSID and under the helpers key survive, since only the rows marked
  // remove_whole are deleted.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, other_class));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, other_helper));
  // Unregistering twice finds nothing to remove and is no error.
  EXPECT_EQ(S_OK, kt::com::UnregisterServerLibrary(kHelper));

  // A registration that fails part way leaves none of its class entries behind.
  const std::filesystem::path machine = kt::registry::HiveFile(HKEY_LOCAL_MACHINE);
  // Overwriting the machine hive file with text that is not a hive makes registration fail; the
  // checks then show that no class or ProgID key is left behind.
  std::ofstream(machine, std::ios::trunc) << "not a hive\n";
  EXPECT_EQ(SELFREG_E_CLASS, kt::com::RegisterServerLibrary(kHelper));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "ZoralPluginBHO.IEBHOObj"));
  std::filesystem::remove(machine);

  // Without an installer's right nothing is written.
  kt::registry::AllowMachineWrites(false);
  EXPECT_EQ(SELFREG_E_CLASS, kt::com::RegisterServerLibrary(kHelper));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kHelperEntry));
}

TEST_F(HelperObjectTest, TheLibraryCarriesItsVersion) {
  DWORD handle = 0;
  // A size of 0 means there is no version resource; the handle is an out value that is passed back
  // to GetFileVersionInfo.
  const DWORD size = GetFileVersionInfoSize(kHelper.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(kHelper.c_str(), handle, size, block.data()));
  for (auto [name, expected] : {std::pair{"FileVersion", "1.0.0.1"}, std::pair{"ProductVersion", "1.0.0.1"},
                                std::pair{"FileDescription", "ZoralPluginBHO Module"},
                                std::pair{"ProductName", "ZoralPluginBHO Module"}}) {
    void* text = nullptr;
    UINT length = 0;
    // Each text is read from the same string table block, and must exist before its content is
    // compared.
    ASSERT_TRUE(VerQueryValue(block.data(), (std::string("\\StringFileInfo\\040904b0\\") + name).c_str(),
                              &text, &length))
        << name;
    EXPECT_STREQ(expected, static_cast<const char*>(text));
  }
}

TEST_F(HelperObjectTest, TheExportsGiveOnlyTheHelpersFactoryAndUnloadWhenNothingIsLive) {
  // The band's class id belongs to the other library; DllGetClassObject here answers
  // CLASS_E_CLASSNOTAVAILABLE for any class but the helper's.
  kt_test::ExpectServerExports(kHelper, kHelperClsid, kt::com::Guid("{CCB7F598-AC28-4238-93BC-51D30BFC8723}"),
                               IID_IObjectWithSite);
}

}  // namespace
