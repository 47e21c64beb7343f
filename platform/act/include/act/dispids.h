// Dispatch ids of the ACT! automation members the client calls. ACT!'s
// members are known by number and role only; the names here are the roles.
// The client (through its wrappers) and the ACT! host (its dispatch tables)
// both name members by these constants.
#pragma once

#include "win32/dispatch.h"

namespace kt::act {

inline constexpr char kAppObjectProgId[] = "ACTOLE.APPOBJECT";
inline constexpr char kDatabaseProgId[] = "ACTOLE.DATABASE";
inline constexpr char kAuxCommandsProgId[] = "ACTOLE.AUXCMDS";

// Record ids are texts of this many characters; a list of ids is their concatenation.
inline constexpr int kRecordIdLength = 12;

// View kinds (kViewKind) and view types (the views collection's arguments).
inline constexpr long kViewContact = 1;
inline constexpr long kViewContactList = 2;
inline constexpr long kViewGroups = 3;
inline constexpr long kViewTaskList = 4;
inline constexpr short kTypeContactList = 2;
inline constexpr short kTypeTask = 4;
inline constexpr short kTypeEmail = 6;

// Contact fields, and the fields of tasks, activities and history entries.
namespace field {
inline constexpr long kCompany = 25;
inline constexpr long kName = 26;  // also a history entry's text
inline constexpr long kActivitySubject = 27;
inline constexpr long kBusiness = 35;
inline constexpr long kHome = 37;
inline constexpr long kMobile = 38;
inline constexpr long kPager = 39;
inline constexpr long kContactRecordId = 40;  // of a task or activity
inline constexpr long kActivityCalendarText = 45;
inline constexpr long kOther = 71;
inline constexpr long kBusiness2 = 74;
inline constexpr long kSecondary = 77;
inline constexpr long kEmail = 200;
}  // namespace field

namespace dispid {
// Application ("ACTOLE.APPOBJECT")
inline constexpr DISPID kDatabaseLoaded = 4;  // m BOOL
inline constexpr DISPID kDatabaseName = 8;    // m BSTR
inline constexpr DISPID kViews = 20;          // m: views collection
inline constexpr DISPID kUser = 21;           // m: user object
inline constexpr DISPID kApp24 = 24;          // m (I2)
// User object
inline constexpr DISPID kUserEmailSetup = 2243;  // m BSTR
// Views collection
inline constexpr DISPID kOpenView = 1202;        // m (I2 type, BSTR name)
inline constexpr DISPID kOpenViewOfType = 1203;  // m (I2 type)
inline constexpr DISPID kCurrentView = 1206;     // m
inline constexpr DISPID kViewOfType = 1211;      // m (BOOL, I2 type)
// View
inline constexpr DISPID kViewKind = 1105;        // g/p I4
inline constexpr DISPID kFieldOfCurrent = 1315;  // m (I4 field) BSTR
inline constexpr DISPID kLookUpIds = 1346;       // m (BSTR record ids)
inline constexpr DISPID kLookUpValue = 1340;     // m (I4 field, BSTR value, I2 3)
inline constexpr DISPID kViewMode = 1117;        // g I2
inline constexpr DISPID kSetViewMode = 1111;     // m (BOOL)
inline constexpr DISPID kSelectTab = 1322;       // m (BSTR tab)
inline constexpr DISPID kTabList = 1327;         // m: list of the selected tab
inline constexpr DISPID kNewHistory = 1338;      // m (I2 kind) BSTR id
inline constexpr DISPID kNewAttachment = 1339;   // m (BSTR file) BSTR id
inline constexpr DISPID kViewList = 1901;        // m
inline constexpr DISPID kTaskList = 2001;        // m: task list or new activity
inline constexpr DISPID kView2002 = 2002;        // m (BSTR)
inline constexpr DISPID kTaskView1101 = 1101;    // g BOOL (task view)
inline constexpr DISPID kTaskView1107 = 1107;    // m (task view)
// Groups view
inline constexpr DISPID kShownTab = 1420;         // m BSTR
inline constexpr DISPID kShowTab = 1421;          // m (BSTR)
inline constexpr DISPID kGroupActivities = 1423;  // m: list
inline constexpr DISPID kGroupContacts = 1424;    // m: list
// E-mail view and its new message
inline constexpr DISPID kEmailUser = 1603;       // m BSTR
inline constexpr DISPID kSetEmailUser = 1604;    // m (BSTR)
inline constexpr DISPID kNewMessage = 1606;      // m
inline constexpr DISPID kMessageSubject = 1705;  // m (BSTR)
inline constexpr DISPID kMessageAttach = 1707;   // m (BSTR file)
inline constexpr DISPID kMessageBody = 1709;     // m (BSTR)
// List
inline constexpr DISPID kSelectedRow = 1809;   // m I4, negative: nothing selected
inline constexpr DISPID kRowCount = 1810;      // m I4
inline constexpr DISPID kList1813 = 1813;      // m
inline constexpr DISPID kListField = 1821;     // m (I4 field, I4 row) BSTR
inline constexpr DISPID kSetListField = 1822;  // m (I4 field, I4 row, BSTR)
inline constexpr DISPID kRowOfId = 1824;       // m (BSTR id) I4, negative when absent
inline constexpr DISPID kList1825 = 1825;      // m
inline constexpr DISPID kSelectedIds = 1828;   // m BSTR
inline constexpr DISPID kList1818 = 1818;      // m (I4, BOOL)
// "ACTOLE.DATABASE"
inline constexpr DISPID kDbOpen = 1117;          // m (BSTR name)
inline constexpr DISPID kDbIsOpen = 1102;        // g BOOL
inline constexpr DISPID kDbContactTable = 1106;  // g
inline constexpr DISPID kDbClose = 1118;         // m
// Table
inline constexpr DISPID kTableLookUp = 218;  // m (I2 field, BSTR value, I2 1)
inline constexpr DISPID kTableFirst = 212;   // m
inline constexpr DISPID kTableCount = 207;   // g I4
inline constexpr DISPID kTableField = 308;   // g (I2 field) VARIANT
inline constexpr DISPID kTableNext = 215;    // m
inline constexpr DISPID kTableAtEnd = 209;   // g BOOL
// "ACTOLE.AUXCMDS": the user's auxiliary commands (menu entries that start a program)
inline constexpr DISPID kAuxAdd = 1;     // m (BSTR name, BSTR command line, BSTR folder, BSTR menu text,
                                         //    BSTR title, BSTR program, BSTR program, I2 0) I4
inline constexpr DISPID kAuxRemove = 2;  // m (BSTR name) I4
inline constexpr DISPID kAuxExists = 3;  // m (BSTR name) I4, not 0 when held
inline constexpr DISPID kAuxAdded = 7;   // m (I4 n, BSTR name) I4, n 1 to 4 after an addition
inline constexpr DISPID kAuxBeforeRemove = 8;  // m (I4 n, BSTR name) I4, n 1 to 4 before a removal
}  // namespace dispid

}  // namespace kt::act
