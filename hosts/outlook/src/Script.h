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
//   add-folder NAME [parent=NAME]              a folder of the user's (at the top, or below
//                                              PARENT); prints its EntryID
// A folder NAME is matched exactly, else without regard to case. A mail also
// takes recipient="Name <address>" (or recipient=ADDRESS), once per recipient, in order.
//
// Windows. Explorers and inspectors share one numbering (the N of the dump);
// N defaults to the active window of that kind. Events go to the add-ins'
// sinks on the host's main thread, in the order given here; an event with a
// Cancel argument that a sink sets true stops what follows it.
//   explorer new [FOLDER]                      a new explorer (on FOLDER, else none), made active:
//                                              Explorers.NewExplorer, then its Activate
//   explorer activate N                        makes it active: Activate
//   explorer close N                           Close; it leaves Explorers (under a version "9..."
//                                              after its Close event, else before it)
//   explorer folder NAME                       the active explorer shows the folder, the selection
//                                              is emptied: FolderSwitch, SelectionChange (with no
//                                              explorer, one is opened: NewExplorer, Activate)
//   explorer no-folder                         the active explorer shows no folder
//   explorer none                              closes every explorer (Close each)
//   select ENTRYID...                          the active explorer's selection: SelectionChange
//   select-none                                an empty selection: SelectionChange
//   webview on|off [NAME]                      the folder's web view (default: the active
//                                              explorer's folder)
//   open ENTRYID [wordmail]                    the item in a new, active inspector:
//                                              Inspectors.NewInspector, the item's Open, the
//                                              inspector's Activate (Open cancelled: the window
//                                              closes again); wordmail: IsWordMail is true
//   new-mail [wordmail] Field=Value...         a new unsaved mail in a new inspector, as open
//   inspector activate N                       makes it active: Activate
//   read [N]                                   the item's Read
//   save [N]                                   the item's Write, then it is stored
//   send [N]                                   the item's Send, then it is stored in Sent Items;
//                                              with Outlook's AfterMove preference 1 the window
//                                              then closes (as close-inspector), else it stays
//   reply [N] | reply-all [N] | forward [N]    the item's Reply / ReplyAll / Forward with the
//                                              new response mail, which then opens as new-mail
//   close-inspector [N]                        the item's Close, then the inspector's Close;
//                                              unsaved changes are dropped
//
// Command bars (of window N) and the add-ins' dialogs and message boxes:
//   click N BAR PATH                           clicks the control at PATH ("3": the bar's third
//                                              control, "2.1": the first of the popup at 2) of
//                                              the bar named BAR: Click(Ctrl, CancelDefault) on
//                                              every sink
//   dump-bars N                                the window's command bars as text
//   answer CAPTION TEXT ok|cancel|yes|no|ID    answers the next message box with that caption
//                                              and text ("" for any text)
//   dialog CAPTION click ID                    one step in the next modal dialog with that
//   dialog CAPTION set ID TEXT                 caption: click a control, set its text, or
//   dialog CAPTION check ID 0|1                check or uncheck it
//   unload PROGID                              disconnects the add-in (OnDisconnection with
//                                              ext_dm_UserClosed) and lets it go
//
//   dump                                       the whole state as text (below)
//   wait                                       stops reading commands; the host serves until
//                                              SIGTERM or SIGINT
//   quit                                       ends the host
//
// Outlook's AfterMove preference is read, when a mail is sent, as Outlook
// reads it: REG_DWORD "AfterMove" under HKEY_CURRENT_USER
// "Software\Microsoft\Office\<major>.0\Outlook\Preferences", <major> the
// version text's first number (--version, default "11.0.6568").
//
// Fields, by the names of the item's properties: FullName, FirstName,
// LastName, CompanyName, BusinessTelephoneNumber, Business2TelephoneNumber,
// MobileTelephoneNumber, HomeTelephoneNumber, OtherTelephoneNumber,
// PrimaryTelephoneNumber, CompanyMainTelephoneNumber, CarTelephoneNumber,
// PagerNumber, Home2TelephoneNumber, EmailNAddress, EmailNAddressType and
// EmailNSmtpAddress (N = 1 to 3; the last is what the MAPI utility reads by
// the named tag for an address whose type is not SMTP) for contacts; Type,
// Start and End ("YYYY-MM-DD HH:MM:SS"), Duration (minutes) for journal
// entries; To, SenderName, SenderEmailAddress, SenderEmailType ("SMTP", or
// "EX" for an Exchange sender, whose address is X.500-style), HTMLBody,
// BodyFormat (1 plain, 2 HTML, 3 rich text) and RTFBody (what the mail
// utility object gives as the RTF text) for mail; Subject and Body. A mail's
// Body and HTMLBody are kept apart: writing one leaves the other as it is.
//
// The dump, one record a line, in store order; values quoted as above:
//   store STOREID
//   folder ENTRYID "NAME" kind=K webview=on|off [parent="NAME"]
//     item ENTRYID "MESSAGECLASS"
//       FIELD "VALUE"                      each set field, in the order listed above
//       attachment "SOURCE" type=T position=P name="DISPLAYNAME"
//       link ENTRYID
//       recipient "NAME" "ADDRESS"
//   explorer N folder="NAME"|none selection=ENTRYID,... [active]
//   inspector N item=ENTRYID|unsaved "MESSAGECLASS" [active]
//     FIELD "VALUE"                        (the fields, attachments and recipients of an
//                                          unsaved item)
//   addin PROGID connected|disconnected|failed   each add-in listed for the start
//   box "CAPTION" "TEXT" answer=ID          each message box shown so far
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
