// The start-up version probes: the registry keys and version notes they read,
// the Outlook and ACT! classification, and the operating-system naming rules.
#include "client/VersionProbes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "client/LogMessage.h"
#include "client/PendingRequest.h"  // CopyField
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/registry.h"
#include "win32/version.h"

namespace kt::client {
namespace {

// Outcomes of ReadMachineText: the key could not be opened, the key opened but the value is
// missing or unusable, or the text was read. ProbeOutlookVersion logs the first two differently;
// ProbeActVersion treats kNoValue like an unreadable file version.
enum class MachineText { kNoKey, kNoValue, kFound };

// Texts longer than this (a path, a product type) are not taken.
constexpr DWORD kMachineTextMax = 64 * 1024;

// A text value of an HKLM key (`name` null for the default value). A value
// of another type, or an overlong one, counts as missing.
MachineText ReadMachineText(const char* key_path, const char* name, std::string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return MachineText::kNoKey;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The first query passes no buffer, so it only reports the value's type and its size in bytes,
  // including any stored terminator.
  LONG read = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
  std::string buffer;
  // Only a REG_SZ within the bound is fetched. Otherwise the buffer stays empty, and the size
  // check below turns the result into kNoValue.
  if (read == ERROR_SUCCESS && type == REG_SZ && size <= kMachineTextMax) {
    buffer.resize(size);
    read = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  }
  RegCloseKey(key);
  // size > buffer.size() catches a value that was over the bound and never fetched, and a value
  // that grew between the two queries.
  if (read != ERROR_SUCCESS || type != REG_SZ || size > buffer.size()) return MachineText::kNoValue;
  buffer.resize(size);
  // strnlen stops at the first NUL, so the stored terminator is dropped: "C:\Office\" stored in 11
  // bytes becomes 10 characters. A value without a terminator is taken to its full size.
  text.assign(buffer.c_str(), strnlen(buffer.c_str(), buffer.size()));
  return MachineText::kFound;
}

// The decimal number at characters `first`..`first + 3` (counted from 1) of
// `text`, read up to the first non-digit; 0 when there is none.
int BuildNumberAt(std::string_view text, std::size_t first) {
  // A text shorter than `first` gives 0. Otherwise up to four characters are read, e.g.
  // ("10.0.4219.0", 6) takes "4219" and gives 4219; "12.3" would give 12.
  if (text.size() < first) return 0;
  const std::string digits(text.substr(first - 1, 4));
  return std::atoi(digits.c_str());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The bytes are cast to unsigned char because passing a negative char to tolower is undefined.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// The NT family's name for a version; empty for one it does not name.
std::string NtName(DWORD major, DWORD minor) {
  // Every major version up to 4 counts as NT. Any version past 5.2, such as 6.0, gets an empty
  // name, so the described text then begins with the edition.
  if (major <= 4) return "Microsoft Windows NT";
  if (major == 5 && minor == 0) return "Microsoft Windows 2000";
  if (major == 5 && minor == 1) return "Microsoft Windows XP";
  if (major == 5 && minor == 2) return "Microsoft Windows 2003";
  return {};
}

// The NT family's edition from the extended record.
std::string NtEdition(const OSVERSIONINFOEXA& info) {
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  const WORD suites = info.wSuiteMask;
  if (info.wProductType == VER_NT_WORKSTATION) {
    // The personal suite is tested first, so a workstation with that bit is "Home Edition"
    // whatever its version.
    if (suites & VER_SUITE_PERSONAL) return " Home Edition";
    return major > 4 ? " Professional" : " Workstation";
  }
  if (info.wProductType == VER_NT_SERVER) {
    if (suites & VER_SUITE_DATACENTER) return minor == 2 ? " DataCenter Edition" : " DataCenter Server";
    if (suites & VER_SUITE_ENTERPRISE) {
      // For example, 5.0 gives " Advanced Server", while 5.2 and any 4.x give " Enterprise
      // Edition". Every edition starts with a space so it can follow the name directly.
      return major > 4 && minor != 2 ? " Advanced Server" : " Enterprise Edition";
    }
    return " Server";
  }
  return {};  // a domain controller, or no product type at all
}

// The NT family's edition from the registry, for a system that gave only the
// plain record.
std::string NtEditionFromRegistry() {
  std::string type;
  if (ReadMachineText(kProductOptionsKey, "ProductType", type) != MachineText::kFound) return {};
  // The product type is compared without regard to case; any other text, or a missing value, adds
  // no edition.
  if (EqualsIgnoringCase(type, "WINNT")) return " Workstation";
  if (EqualsIgnoringCase(type, "SERVERNT")) return " Server";
  return {};
}

// Windows 95, 98 and Me by their minor version; the second character of the
// service-pack text marks OSR2 and the second edition.
std::string Win9xName(const OSVERSIONINFOA& info) {
  if (info.dwMajorVersion != 4) return {};
  // The second character is read only when the text has at least two, e.g. " C" on minor 0 gives
  // OSR2 and " A" on minor 10 gives SE.
  const char marker = std::strlen(info.szCSDVersion) >= 2 ? info.szCSDVersion[1] : '\0';
  switch (info.dwMinorVersion) {
    case 0:
      return marker == 'C' ? "Microsoft Windows 95 OSR2" : "Microsoft Windows 95";
    case 10:
      return marker == 'A' ? "Microsoft Windows 98 SE" : "Microsoft Windows 98";
    case 90:
      return "Microsoft Windows Me ";
    default:
      return {};
  }
}

std::string Numbers(DWORD major, DWORD minor) {
  // Both parts are cast to int before formatting, giving e.g. "5.1".
  return std::to_string(static_cast<int>(major)) + "." + std::to_string(static_cast<int>(minor));
}

}  // namespace

std::optional<std::string> ReadFileVersionString(const std::string& path, const char* name) {
  DWORD handle = 0;
  // A size of 0 means no version resource could be read, and the function gives nullopt.
  const DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  // nothrow turns a failed allocation for a large resource into nullopt instead of an exception.
  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block || !GetFileVersionInfo(path.c_str(), handle, size, block.get())) return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  // The translation table holds pairs of WORDs (language, code page). Fewer than 4 bytes means
  // there is no pair, and only the first pair is used.
  if (!VerQueryValue(block.get(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    return std::nullopt;
  }
  WORD translation[2];
  // The pair is copied out with memcpy, so nothing is assumed about the alignment of the returned
  // pointer.
  std::memcpy(translation, value, sizeof translation);
  char query[96];
  // Each WORD is written as four lowercase hex digits, language first then code page, naming the
  // string table that holds `name`.
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
  if (!VerQueryValue(block.get(), query, &value, &length) || !value) return std::nullopt;
  const auto* text = static_cast<const char*>(value);
  // `length` bounds the scan, so a value without a terminator is not read past its end.
  return std::string(text, strnlen(text, length));
}

std::string OutlookVersionText(std::string_view file_version) {
  std::string name = "Microsoft Outlook";
  const char* pack = "";
  // Only the prefix is tested. Any text that starts with none of "10", "11" or "9" keeps the plain
  // name and an empty pack, e.g. "Microsoft Outlook (8.5) ".
  if (file_version.starts_with("10")) {
    name = "Microsoft Outlook 2002";
    // Example: "10.0.4219.0" gives build 4219, so the result is "Microsoft Outlook 2002
    // (10.0.4219.0) SP-2".
    const int build = BuildNumberAt(file_version, 6);
    if (build >= 6515) {
      pack = "SP-3 or later";
    } else if (build >= 4219) {
      pack = "SP-2";
    } else if (build >= 3513) {
      pack = "SP-1";
    }
  } else if (file_version.starts_with("11")) {
    name = "Microsoft Outlook 2003";
    // A text too short to hold a build gives 0 here, and so it also counts as Beta.
    if (BuildNumberAt(file_version, 6) <= 5329) pack = "Beta";
  } else if (file_version.starts_with("9")) {
    name = "Microsoft Outlook 2000";
    // For Outlook 2000 the build is read from the fifth character, e.g. "9.0.3821" gives 3821,
    // which is "SR-1".
    const int build = BuildNumberAt(file_version, 5);
    if (build >= 6627) {
      pack = "SP-3 or later";
    } else if (build >= 4527) {
      pack = "SP-2";
    } else if (build >= 3821) {
      pack = "SR-1";
    }
  }
  return name + " (" + std::string(file_version) + ") " + pack;
}

std::string ActVersionText(std::string_view file_version) {
  // A version starting with "5" gives "ACT! 2000 5..."; any other version gives "ACT! " followed
  // by the version.
  return std::string(file_version.starts_with("5") ? "ACT! 2000" : "ACT!") + " " + std::string(file_version);
}

void ProbeOutlookVersion(char (&outlook)[128], char (&addin)[64], char (&addin_setting)[64],
                         const std::string& addin_file) {
  // The add-in's field is filled only once Outlook was found.
  outlook[0] = '\0';
  // The add-in field is cleared on every early return as well, but addin_setting is left as it
  // was.
  addin[0] = '\0';
  std::string folder;
  // A missing key means Outlook is not installed; a key without a usable Path value only means the
  // version is unknown.
  switch (ReadMachineText(kOutlookAppPathKey, "Path", folder)) {
    case MachineText::kNoKey:
      LogMessage("Outlook not installed");
      return;
    case MachineText::kNoValue:
      LogMessage("Outlook version could not be determined");
      return;
    case MachineText::kFound:
      break;
  }
  // The value ends with its separator: the library's name follows directly.
  const std::optional<std::string> file_version =
      ReadFileVersionString(folder + kOutlookLibrary, "FileVersion");
  if (!file_version) {
    LogMessage("Outlook version could not be determined");
    return;
  }
  CopyField(outlook, OutlookVersionText(*file_version));
  LogMessage("Outlook version: %s", outlook);
  // The add-in is probed only on this path, after Outlook's version was read.
  ProbeAddinVersion(addin, addin_setting, addin_file);
}

void ProbeAddinVersion(char (&addin)[64], char (&addin_setting)[64], const std::string& addin_file) {
  addin[0] = '\0';
  // The file's ProductVersion takes priority and is written back into addin_setting. Without the
  // file, the previously stored setting is shown instead, so addin_setting is both an input and an
  // output.
  if (const std::optional<std::string> version = ReadFileVersionString(addin_file, "ProductVersion")) {
    CopyField(addin, *version);
    CopyField(addin_setting, addin);
  } else {
    LogMessage("QV Addin version could not be determined from file; using registry value");
    CopyField(addin, addin_setting);
  }
  LogMessage("QV Addin version: %s", addin);
}

void ProbeActVersion(char (&act)[128]) {
  act[0] = '\0';
  std::string program;
  // A null name reads the key's default value, which is taken as the program's path.
  const MachineText found = ReadMachineText(kActAppPathKey, nullptr, program);
  if (found == MachineText::kNoKey) {
    LogMessage("Act not installed");
    return;
  }
  const std::optional<std::string> file_version =
      found == MachineText::kFound ? ReadFileVersionString(program, "FileVersion") : std::nullopt;
  if (!file_version) {
    LogMessage("Act version could not be determined");
    return;
  }
  CopyField(act, ActVersionText(*file_version));
  LogMessage("Act version: %s", act);
}

void ProbeWindowsVersion(char (&text)[128], int& platform_id, int& major, int& minor) {
  text[0] = '\0';
  // The outputs are zeroed first, so a failure leaves zeros and an empty text.
  platform_id = major = minor = 0;
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The extended record is asked for first. If that fails, the record is cleared and asked for
  // again with the plain size, and NtEditionFromRegistry replaces the extended fields, which are
  // then unset.
  bool extended = GetVersionEx(&info) != FALSE;
  if (!extended) {
    info = OSVERSIONINFOEXA{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionEx(&info)) {
      LogMessage("Windows version could not be determined");
      return;
    }
  }
  // The numbers are stored before the platform is named, so an unknown platform still leaves them
  // set while the text stays empty.
  platform_id = static_cast<int>(info.dwPlatformId);
  major = static_cast<int>(info.dwMajorVersion);
  minor = static_cast<int>(info.dwMinorVersion);

  std::string described;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_NT: {
      const std::string name = NtName(info.dwMajorVersion, info.dwMinorVersion) +
                               (extended ? NtEdition(info) : NtEditionFromRegistry());
      // Only the low 16 bits of the build number are shown. Example: 5.1 workstation, build 2600,
      // "Service Pack 2" gives "Microsoft Windows XP Professional 5.1 (Build 2600: Service Pack
      // 2)".
      described = name + " " + Numbers(info.dwMajorVersion, info.dwMinorVersion) + " (Build " +
                  std::to_string(info.dwBuildNumber & 0xFFFFu) + ": " + info.szCSDVersion + ")";
      break;
    }
    case VER_PLATFORM_WIN32_WINDOWS:
      // Windows 9x shows no build number. An unnamed 9x version gives a text that begins with a
      // space.
      described = Win9xName(info) + " " + Numbers(info.dwMajorVersion, info.dwMinorVersion);
      break;
    case VER_PLATFORM_WIN32s:
      described = "Microsoft Win32s " + Numbers(info.dwMajorVersion, info.dwMinorVersion);
      break;
    default:
      LogMessage("Windows version could not be determined");
      return;
  }
  // A long service-pack text is cut with the rest to the field's 127 characters.
  CopyField(text, described);
  LogMessage("Operating system: %s", text);
}

void ProbeClientVersion(char (&client)[64], char (&setting)[64], const std::string& program_file) {
  client[0] = '\0';
  // Same rule as the add-in: the file's version wins and updates `setting`; otherwise the stored
  // setting is shown.
  if (const std::optional<std::string> version = ReadFileVersionString(program_file, "ProductVersion")) {
    CopyField(client, *version);
    CopyField(setting, client);
  } else {
    LogMessage("QV version could not be determined from file; using registry value");
    CopyField(client, setting);
  }
  LogMessage("QV version: %s", client);
}

void ProbeVersions(CTessarovalDlg& main) {
  ClientSettings& settings = main.m_settings;
  // Probes run in a fixed order (Outlook with its add-in, ACT!, Windows, the client) and each
  // fills fields of the main window. The add-in and client probes also read and update the
  // settings' stored versions.
  ProbeOutlookVersion(main.m_szOutlookVersion, main.m_szAddinVersion, settings.m_szVersionInfoAddin,
                      InstallFilePath(kAddinFile));
  ProbeActVersion(main.m_szActVersion);
  ProbeWindowsVersion(main.m_szWindowsVersion, main.m_nPlatformId, main.m_nOsMajor, main.m_nOsMinor);
  ProbeClientVersion(main.m_szClientVersion, settings.m_szVersionInfo, InstallFilePath(ProgramFileName()));
}

}  // namespace kt::client
