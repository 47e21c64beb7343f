// The helper library's resources. Ids, texts and keys are the system's.
#include "ZoralPluginBHOResources.h"

#include "IEBHOObj.h"

namespace {

// One entry of the string table that HelperString searches by id.
struct StringResource {
  UINT id;
  const char* text;
};
constexpr StringResource kStrings[] = {{IDS_PROJNAME, "ZoralPluginBHO"}};

// Macros rather than constants so that adjacent string literals join into the paths of the table
// below; they are undefined right after it.
#define KT_BHO_CLSID "{B9444050-8A07-4701-89BE-0BAB73D548C3}"
#define KT_BHO_CLASS_KEY "CLSID\\" KT_BHO_CLSID
#define KT_BHO_PROGID "ZoralPluginBHO.IEBHOObj.1"
#define KT_BHO_INDEPENDENT_PROGID "ZoralPluginBHO.IEBHOObj"
#define KT_BHO_DESCRIPTION "IEBHOObj Class"

// Resource 101. The browser loads every class named by a subkey of its
// "Browser Helper Objects" key.
const RegistryScriptKey kScript[] = {
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_PROGID, .value = KT_BHO_DESCRIPTION, .remove_whole = true},
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_PROGID "\\CLSID", .value = KT_BHO_CLSID},
    {.root = HKEY_CLASSES_ROOT,
     .path = KT_BHO_INDEPENDENT_PROGID,
     .value = KT_BHO_DESCRIPTION,
     .remove_whole = true},
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_INDEPENDENT_PROGID "\\CLSID", .value = KT_BHO_CLSID},
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_INDEPENDENT_PROGID "\\CurVer", .value = KT_BHO_PROGID},
    {.root = HKEY_CLASSES_ROOT,
     .path = KT_BHO_CLASS_KEY,
     .value = KT_BHO_DESCRIPTION,
     .write_anew = true,
     .remove_whole = true},
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_CLASS_KEY "\\ProgID", .value = KT_BHO_PROGID},
    {.root = HKEY_CLASSES_ROOT,
     .path = KT_BHO_CLASS_KEY "\\VersionIndependentProgID",
     .value = KT_BHO_INDEPENDENT_PROGID},
    {.root = HKEY_CLASSES_ROOT, .path = KT_BHO_CLASS_KEY "\\Programmable", .write_anew = true},
    {.root = HKEY_CLASSES_ROOT,
     .path = KT_BHO_CLASS_KEY "\\InprocServer32",
     .value = "%MODULE%",
     .value_name = "ThreadingModel",
     .named_value = "Apartment"},
    {.root = HKEY_CLASSES_ROOT,
     .path = KT_BHO_CLASS_KEY "\\TypeLib",
     .value = "{AA152A55-3151-4292-B6BD-C2B84DBD0346}"},
    {.root = HKEY_LOCAL_MACHINE,
     .path = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" KT_BHO_CLSID,
     .remove_whole = true},
};

#undef KT_BHO_CLSID
#undef KT_BHO_CLASS_KEY
#undef KT_BHO_PROGID
#undef KT_BHO_INDEPENDENT_PROGID
#undef KT_BHO_DESCRIPTION

// Its libid and iid are the constants declared with the helper object, so the keys registered for
// the type library match the interface the object answers.
constexpr TypeLibraryInfo kTypeLibrary{
    .libid = LIBID_ZORALPLUGINBHOLib,
    .version = "1.0",
    .help_string = "ZoralPluginBHO 1.0 Type Library",
    .iid = IID_IIEBHOObj,
    .interface_name = "IIEBHOObj",
};

}  // namespace

// A linear search over the table; any id not listed, IDR_IEBHOOBJ included, gives null.
const char* HelperString(UINT id) {
  for (const StringResource& s : kStrings) {
    if (s.id == id) return s.text;
  }
  return nullptr;
}

// The span views a static array, so it stays valid for the program's lifetime. Parents come before
// the keys below them, and only four rows carry remove_whole: the two ProgID keys, the class key
// and the browser's entry, each removed with everything below it.
std::span<const RegistryScriptKey> HelperRegistryScript() { return kScript; }

// Also a reference to static data, valid for the program's lifetime.
const TypeLibraryInfo& HelperTypeLibrary() { return kTypeLibrary; }
