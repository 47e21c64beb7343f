// A tiny add-in library for the host's tests: three classes that an Outlook
// add-in list can name.
//
//   "OutlookHostTest.Recorder"  connects, hooks every window and item it is
//                               told of, and appends one line per call and
//                               event to the file named by $KT_TEST_ADDIN_LOG
//   "OutlookHostTest.Failing"   fails OnConnection
//   "OutlookHostTest.Plain"     has no IDTExtensibility2
//
// $KT_TEST_ADDIN_ACTIONS, read at the connection, holds what the recorder
// does besides (comma-separated): "cancel-EVENT" sets Cancel in that item
// event (Open, Write, Close, Send, Reply, ReplyAll, Forward); "close-in-EVENT"
// calls the inspector's Close from that item event (olSave in Send, else
// olDiscard), as an add-in that closes the window itself does; "box-on-EVENT"
// shows a message box "EVENT <caption>" (caption "Recorder", OK) in that item
// event; "dialog-on-EVENT" runs a modal dialog "Recorder Dialog" with only
// OK there and logs "I dialog result=N"; "bar" adds a temporary bar "Recorder" with one button "Note" to each
// new window (clicks logged as "E Click"), deleted again when the window closes.
//
// Log lines: "OnConnection mode=M progid=P explorers=N version=V app-explorers=N"
// (the last from Outlook's Application class created by CLSID),
// "OnStartupComplete", "OnBeginShutdown", "OnDisconnection mode=M",
// "NewExplorer E", "E Activate|FolderSwitch|SelectionChange selection=N",
// "E Close explorers=N active=0|1" (the Application's count of explorers
// during Close, and whether it has an active one),
// "NewInspector I class=C caption=\"...\" wordmail=0|1",
// "I Activate|Close", "I item Open|Read|Write|Close|Send|Reply|ReplyAll|Forward",
// "I box answer=N",
// with E "explorerK" and I "inspectorK", K counting from 1 in order of arrival.
#pragma once

#include "win32/guid.h"

namespace recording_addin {

inline constexpr CLSID kRecorderClsid = kt::com::Guid("{5D0C8E30-7A41-4E2B-9F13-6C2B8D4A7E01}");
inline constexpr CLSID kFailingClsid = kt::com::Guid("{5D0C8E31-7A41-4E2B-9F13-6C2B8D4A7E01}");
inline constexpr CLSID kPlainClsid = kt::com::Guid("{5D0C8E32-7A41-4E2B-9F13-6C2B8D4A7E01}");
inline constexpr char kRecorderProgId[] = "OutlookHostTest.Recorder";
inline constexpr char kFailingProgId[] = "OutlookHostTest.Failing";
inline constexpr char kPlainProgId[] = "OutlookHostTest.Plain";

}  // namespace recording_addin
