// The Outlook host's script: what a user would do in Outlook, one command a
// line, run on the host's object thread. Tests set the host up and read it
// back with it.
//
// A line is a command and its arguments, separated by blanks. An argument
// that holds blanks or special characters is written in double quotes, with
// the escapes \" \\ \r \n \t and \xHH; a field argument is Name=Value, with
// the value quoted the same way (Name="Jo Smith"). Empty lines and lines that
// start with # are skipped. Every command answers with its output lines,
// then "ok", or with one line "error: <reason>".
//
//   add-contact [folder=NAME] Field=Value...   a contact; prints its EntryID
//   add-mail [folder=NAME] Field=Value...      a mail (default folder Inbox); prints its EntryID
//   add-item CLASS [folder=NAME] Field=Value... an item of any message class
//                                              (default folder by class); prints its EntryID
//   select ENTRYID...                          the active explorer's selection
//   select-none                                an empty selection
//   explorer folder NAME                       the active explorer shows the folder (one is
//                                              opened when none is); the selection is emptied
//   explorer no-folder                         the active explorer shows no folder
//   explorer none                              no explorer at all
//   webview on|off [NAME]                      the folder's web view (default: the active
//                                              explorer's folder)
//   open ENTRYID                               opens the item in a new, active inspector
//   close-inspector                            closes the active inspector
//   dump                                       the whole state as text (below)
//   wait                                       stops reading commands; the host serves until
//                                              SIGTERM or SIGINT
//   quit                                       ends the host
//
// Fields, by the names of the item's properties: FullName, FirstName,
// LastName, CompanyName, BusinessTelephoneNumber, Business2TelephoneNumber,
// MobileTelephoneNumber, HomeTelephoneNumber, OtherTelephoneNumber,
// PrimaryTelephoneNumber, CompanyMainTelephoneNumber, CarTelephoneNumber,
// PagerNumber, Home2TelephoneNumber, EmailNAddress, EmailNAddressType and
// EmailNSmtpAddress (N = 1 to 3; the last is what the MAPI utility reads by
// the named tag for an address whose type is not SMTP) for contacts; Type,
// Start and End ("YYYY-MM-DD HH:MM:SS"), Duration (minutes) for journal
// entries; To, SenderName, SenderEmailAddress for mail; Subject and Body.
//
// The dump, one record a line, in store order; values quoted as above:
//   store STOREID
//   folder ENTRYID "NAME" kind=K webview=on|off
//     item ENTRYID "MESSAGECLASS"
//       FIELD "VALUE"                      each set field, in the order listed above
//       attachment "SOURCE" type=T position=P name="DISPLAYNAME"
//       link ENTRYID
//   explorer N folder="NAME"|none selection=ENTRYID,... [active]
//   inspector N item=ENTRYID|unsaved "MESSAGECLASS" [active]
//     FIELD "VALUE"                        (the fields of an unsaved item)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HostState.h"

namespace kt::outlookhost {

enum class ScriptOutcome { kContinue, kWait, kQuit };

// Runs one line; appends its answer (lines ending in '\n') to *out.
ScriptOutcome RunScriptLine(HostState& state, std::string_view line, std::string* out);

// The dump described above.
std::string DumpState(HostState& state);

// Text in double quotes with the escapes above, and the splitting of a line
// into arguments (false for an unterminated quote or a bad escape).
std::string Quote(std::string_view text);
bool SplitArguments(std::string_view line, std::vector<std::string>* args);

}  // namespace kt::outlookhost
