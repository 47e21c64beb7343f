// The versions the client finds once at start-up and reports after each
// log-in: the installed Outlook (and then the add-in file's version), the
// installed ACT!, the operating system, and the client program's own.
//
// Each probe clears the field(s) it writes, fills them (copies cut to the
// field) and logs what it found; a failure is a log line and an empty field
// (the client and the add-in fall back on the VersionInfo / VersionInfoAddin
// setting). Nothing is shown to the user and nothing is written back to the
// registry: the settings change in memory only.
//
//   ProbeVersions(main);   // from the main window's initialisation
//
// On this platform the operating system is the distribution and the kernel
// (GetVersionEx's record; see win32/version.h), and Outlook and ACT! are the
// stand-in host programs, found through the App Paths keys their --register
// writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CTessarovalDlg;

namespace kt::client {

// HKLM keys the probes read.
inline constexpr char kOutlookAppPathKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";
inline constexpr char kActAppPathKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\act.exe";
inline constexpr char kProductOptionsKey[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
// The Outlook library whose FileVersion tells the Outlook release, in the
// folder of the "Path" value (which ends with a separator).
inline constexpr char kOutlookLibrary[] = "outllib.dll";
// The add-in file in the install folder.
inline constexpr char kAddinFile[] = "tessaroval.dll";

// The string `name` ("FileVersion", "ProductVersion") of a file's version
// information, under the first language and code page of its translation
// table; none when the file has no version information, no translation or
// no such string.
std::optional<std::string> ReadFileVersionString(const std::string& path, const char* name);

// "<name> (<FileVersion>) <service pack>" of an Outlook library, e.g.
// "Microsoft Outlook 2002 (10.0.4024.0) SP-1"; the pack text may be empty,
// leaving the trailing space.
std::string OutlookVersionText(std::string_view file_version);
// "ACT! 2000 5.0.4.0" for a FileVersion beginning with "5", else "ACT! <FileVersion>".
std::string ActVersionText(std::string_view file_version);

// The probes on explicit fields (the main window's, or a test's).
// The Outlook probe runs the add-in probe on `addin_file` when Outlook was found.
void ProbeOutlookVersion(char (&outlook)[128], char (&addin)[64], char (&addin_setting)[64],
                         const std::string& addin_file);
void ProbeAddinVersion(char (&addin)[64], char (&addin_setting)[64], const std::string& addin_file);
void ProbeActVersion(char (&act)[128]);
// Also stores the platform id and the major and minor version (0 when unknown).
void ProbeWindowsVersion(char (&text)[128], int& platform_id, int& major, int& minor);
void ProbeClientVersion(char (&client)[64], char (&setting)[64], const std::string& program_file);

// The five probes in their order (Outlook, which ends with the add-in, ACT!,
// the operating system, the client) on the main window's fields, with the
// install folder's add-in file and program file.
void ProbeVersions(CTessarovalDlg& main);

}  // namespace kt::client
