// What an Office add-in and the Outlook host that loads it share beyond the
// object model of dispids.h: the add-in connection interface, the add-in
// registry entry, Office command bars (by dispatch id), and the event
// interfaces the host fires through connection points (com/connection_point.h).
//
// Dispatch ids here are this system's own; every member is also found by its
// name through GetIDsOfNames.
#pragma once

#include "win32/dispatch.h"
#include "win32/guid.h"
#include "win32/safearray.h"

namespace kt::office {

// --- The add-in connection ---------------------------------------------------

// Outlook's Application class as an add-in creates it: inside the Outlook
// host this gives the running application (the host registers it as a class
// of its own process).
inline constexpr CLSID CLSID_OutlookApplication = kt::com::Guid("{0006F03A-0000-0000-C000-000000000046}");

// Where Office keeps its add-in list: one key per ProgID under
// HKEY_CURRENT_USER\<kOutlookAddinsKey>, with FriendlyName, Description and
// LoadBehavior (3: loaded, and loaded at every start).
inline constexpr char kOutlookAddinsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
inline constexpr unsigned long kLoadBehaviorStartup = 3;

// ext_ConnectMode and ext_DisconnectMode.
inline constexpr long ext_cm_AfterStartup = 0;
inline constexpr long ext_cm_Startup = 1;
inline constexpr long ext_dm_HostShutdown = 0;
inline constexpr long ext_dm_UserClosed = 1;

inline constexpr IID IID_IDTExtensibility2 = kt::com::Guid("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");

// Implemented by the add-in's connection class; the host asks for it with
// QueryInterface and calls it on its user-interface thread. `custom` is an
// empty array the add-in does not use. The same members answer Invoke by the
// dispatch ids below.
struct IDTExtensibility2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IDTExtensibility2;

  virtual HRESULT OnConnection(IDispatch* application, long connect_mode, IDispatch* addin_inst,
                               SAFEARRAY** custom) = 0;
  virtual HRESULT OnDisconnection(long remove_mode, SAFEARRAY** custom) = 0;
  virtual HRESULT OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT OnBeginShutdown(SAFEARRAY** custom) = 0;
};

namespace extdispid {
inline constexpr DISPID kOnConnection = 1;
inline constexpr DISPID kOnDisconnection = 2;
inline constexpr DISPID kOnAddInsUpdate = 3;
inline constexpr DISPID kOnStartupComplete = 4;
inline constexpr DISPID kOnBeginShutdown = 5;
}  // namespace extdispid

// The AddInInst the host passes to OnConnection (a COMAddIn).
namespace addindispid {
inline constexpr DISPID kProgId = 3;       // BSTR, read only
inline constexpr DISPID kDescription = 0;  // BSTR (the default member)
inline constexpr DISPID kConnect = 6;      // BOOL
}  // namespace addindispid

// --- Command bars --------------------------------------------------------------

// MsoBarPosition, MsoBarProtection, MsoBarRow.
inline constexpr long msoBarTop = 1;
inline constexpr long msoBarNoCustomize = 1;
inline constexpr long msoBarNoChangeDock = 16;
inline constexpr long msoBarRowLast = -1;
// MsoControlType.
inline constexpr long msoControlButton = 1;
inline constexpr long msoControlPopup = 10;
// MsoButtonStyle.
inline constexpr long msoButtonIcon = 1;
inline constexpr long msoButtonCaption = 2;
inline constexpr long msoButtonIconAndCaption = 3;

namespace bardispid {
// CommandBars (an explorer's or inspector's "CommandBars" property):
//   Count, Item(index from 1 | name) [the default member], Add(Name, Position, MenuBar, Temporary)
inline constexpr DISPID kCount = 0x50;
inline constexpr DISPID kItem = 0;  // DISPID_VALUE
inline constexpr DISPID kAdd = 0x1001;
// CommandBar:
//   Controls, Delete(), Enabled, FindControl(Type, Id, Tag, Visible, Recursive),
//   Left, Name, Protection, RowIndex, Visible, Position
inline constexpr DISPID kControls = 0x1101;  // also CommandBarPopup.Controls
inline constexpr DISPID kBarDelete = 0x1102;
inline constexpr DISPID kBarEnabled = 0x1103;
inline constexpr DISPID kFindControl = 0x1104;
inline constexpr DISPID kBarLeft = 0x1105;
inline constexpr DISPID kBarName = 0x1106;
inline constexpr DISPID kProtection = 0x1107;
inline constexpr DISPID kRowIndex = 0x1108;
inline constexpr DISPID kBarVisible = 0x1109;
inline constexpr DISPID kBarPosition = 0x110A;
// CommandBarControls: Count (kCount), Item(index from 1) [default], Add(Type, Id, Parameter, Before,
// Temporary)
inline constexpr DISPID kControlsAdd = 0x1201;
// CommandBarControl, CommandBarButton, CommandBarPopup (properties unless noted):
inline constexpr DISPID kBeginGroup = 0x1301;
inline constexpr DISPID kCaption = 0x1302;
inline constexpr DISPID kDescriptionText = 0x1303;
inline constexpr DISPID kEnabled = 0x1304;
inline constexpr DISPID kHelpFile = 0x1305;
inline constexpr DISPID kOnAction = 0x1306;
inline constexpr DISPID kParameter = 0x1307;  // BSTR; a number put is kept as its decimal text
inline constexpr DISPID kTag = 0x1308;
inline constexpr DISPID kVisible = 0x1309;
inline constexpr DISPID kControlType = 0x130A;  // read only: msoControlButton or msoControlPopup
inline constexpr DISPID kControlDelete = 0x130B;
inline constexpr DISPID kTooltipText = 0x130C;
inline constexpr DISPID kPasteFace = 0x1401;  // method: the bitmap on the clipboard becomes the face
inline constexpr DISPID kStyle = 0x1402;
}  // namespace bardispid

// --- Events (connection points) ---------------------------------------------

// Explorers: NewExplorer(Explorer). Inspectors: NewInspector(Inspector).
inline constexpr IID DIID_ExplorersEvents = kt::com::Guid("{3B0C5A10-6E2D-4F7B-9C41-5D8E2A7F1B01}");
inline constexpr IID DIID_InspectorsEvents = kt::com::Guid("{3B0C5A11-6E2D-4F7B-9C41-5D8E2A7F1B01}");
// An explorer: Activate, FolderSwitch, SelectionChange, Close (no arguments).
inline constexpr IID DIID_ExplorerEvents = kt::com::Guid("{3B0C5A12-6E2D-4F7B-9C41-5D8E2A7F1B01}");
// An inspector: Activate, Close (no arguments).
inline constexpr IID DIID_InspectorEvents = kt::com::Guid("{3B0C5A13-6E2D-4F7B-9C41-5D8E2A7F1B01}");
// An item (mail, contact, appointment, journal, task): Read; Write(Cancel*),
// Open(Cancel*), Close(Cancel*), Send(Cancel*); Reply, ReplyAll,
// Forward(Response, Cancel*). Cancel is VT_BYREF|VT_BOOL: a handler that sets
// it true stops the action.
inline constexpr IID DIID_ItemEvents = kt::com::Guid("{3B0C5A14-6E2D-4F7B-9C41-5D8E2A7F1B01}");
// A command bar button: Click(Ctrl, CancelDefault*), Ctrl the clicked button.
inline constexpr IID DIID_CommandBarButtonEvents = kt::com::Guid("{3B0C5A15-6E2D-4F7B-9C41-5D8E2A7F1B01}");

namespace eventdispid {
inline constexpr DISPID kNewExplorer = 0xF001;
inline constexpr DISPID kNewInspector = 0xF001;
// ExplorerEvents and InspectorEvents.
inline constexpr DISPID kActivate = 0xF001;
inline constexpr DISPID kFolderSwitch = 0xF002;
inline constexpr DISPID kSelectionChange = 0xF007;
inline constexpr DISPID kWindowClose = 0xF008;
// ItemEvents.
inline constexpr DISPID kRead = 0xF001;
inline constexpr DISPID kWrite = 0xF002;
inline constexpr DISPID kOpen = 0xF003;
inline constexpr DISPID kItemClose = 0xF004;
inline constexpr DISPID kSend = 0xF005;
inline constexpr DISPID kReply = 0xF466;
inline constexpr DISPID kReplyAll = 0xF467;
inline constexpr DISPID kForward = 0xF468;
// CommandBarButtonEvents.
inline constexpr DISPID kClick = 1;
}  // namespace eventdispid

}  // namespace kt::office
