// What the desktop client and its companions (the Outlook add-in, the browser
// band, the ACT! command installer and a second copy of the client) agree on:
// the settings key and the values they share, the single-instance block, the
// request record sent by WM_COPYDATA with its replies, and the command line.
//
// QV_COPYDATA_COMMAND travels as the data of WM_COPYDATA to the client's main
// window (wParam 0; COPYDATASTRUCT dwData 0, cbData the bytes sent, lpData the
// record). 2,888 bytes, little-endian, packed; texts are single-byte,
// NUL-terminated inside their field, the rest of the field zero:
//
//   byte  width       field         meaning
//   0     int32       cmdtype       CMD_START_SESSION 20 dial, CMD_ADD_CONTACT 30,
//                                   CMD_LAUNCH_TESSAROVAL 40 bring to the front
//   4     char[21]    phone         number to dial (at most 20), or empty
//   25    char[256]   eid           Outlook EntryID (hex); "6" the open item;
//                                   empty: the selected contacts
//   281   char[515]   sid           Outlook StoreID (hex); empty or "0": default store
//   796   int32       autodialtype  QV_PHONE_TYPE, 0 none
//   800   int32       source        QV_COPYDATA_SOURCE
//   804   char[2084]  srcname       the page address, "Manual Entry" or
//                                   "Drop Down Selection" (browser band)
//
// A sender may send only the first 804 bytes (the Outlook add-in does); the
// rest reads as zero. Examples, with the client's reply (QV_COPYDATA_REPLY):
//   add-in dials a contact's mobile:  {20, "", "00000000A1B2...", "00000000C3D4...",
//                                      3, 1} in 804 bytes          -> 1
//   add-in adds a contact:            {30, "", eid, sid, 0, 1}     -> 1
//   add-in brings the client forward: {40, "", "", "", 0, 1}       -> 1
//   band dials from a page:           {20, "5551234567", "", "", 0, 4,
//                                      "http://example.com/team"}  -> 1, or 2
//                                                                     when logged out
//   second copy forwards a dial link: {20, "5551234567", "", "", 1, 5} -> 1
//   unknown source for a dial:        {20, ..., source 2}           -> 0
//
// QV_COMMAND_LINE, the client's argument text, split at commas:
//   "20,00000000A1B2,3,00000000C3D4"  dial a contact's number of that type
//   "30,00000000A1B2,00000000C3D4"    add a contact ("0" for an id: none)
//   "99"                              the contacts selected in ACT!
//   "qvc://5551234567/"               a dial link
//   "C:\...\viewrec.qvc"              any token holding "viewrec": recordings page
//   "-r" or "-r,3"                    restart: take over from the running copy
//                                     (with the count of restarts in a row)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win32/registry.h"
#include "win32/wintypes.h"

// ---- Settings ----------------------------------------------------------------

// QV_SETTINGS_KEY and every value of it (qvshared/QvSettings.h).
#include "qvshared/QvSettings.h"

// ---- Single-instance block (QV_INSTANCE_MAPPING) ----------------------------

// The GUID as the client holds it; the block's name uses it in lower case.
inline constexpr char QV_INSTANCE_GUID[] = "{B84FE794-BE42-4823-A22C-3099E0FD7BAF}";
inline constexpr char QV_INSTANCE_MAPPING_PREFIX[] = "CInstanceChecker_MMF_";
inline constexpr char QV_INSTANCE_MAPPING_NAME[] =
    "CInstanceChecker_MMF_{b84fe794-be42-4823-a22c-3099e0fd7baf}";
// The running client's main-window handle as a 32-bit little-endian value.
inline constexpr DWORD QV_INSTANCE_MAPPING_SIZE = 4;

// ---- The request record -----------------------------------------------------

// CMD_START_SESSION 20, CMD_ADD_CONTACT 30, CMD_LAUNCH_TESSAROVAL 40.
#include "qvshared/QvCommands.h"

// Which of a contact's numbers to dial.
enum QV_PHONE_TYPE : std::int32_t {
  QV_PHONE_NONE = 0,
  QV_PHONE_WORK1 = 1,
  QV_PHONE_WORK2 = 2,
  QV_PHONE_MOBILE = 3,
  QV_PHONE_HOME = 4,
  QV_PHONE_OTHER = 5,
};

// Who sent a request. No other value is recognised.
enum QV_COPYDATA_SOURCE : std::int32_t {
  OUTLOOK_INSPECTOR = 1,          // the Outlook add-in's toolbar
  WEB_BROWSER_INSPECTOR = 4,      // the browser band
  OUTLOOK_BROWSER_INSPECTOR = 5,  // a dial link forwarded by a second copy of the client
};

// The client's answer to WM_COPYDATA.
enum QV_COPYDATA_REPLY : std::int32_t {
  QV_REPLY_REJECTED = 0,       // a source the command does not take
  QV_REPLY_ACCEPTED = 1,       // also an unknown cmdtype, which is ignored
  QV_REPLY_NOT_LOGGED_IN = 2,  // a dial from the browser band while logged out
};

#pragma pack(push, 1)
struct QV_COPYDATA_COMMAND {
  std::int32_t cmdtype;
  char phone[21];
  char eid[256];
  char sid[515];
  std::int32_t autodialtype;
  std::int32_t source;
  char srcname[2084];
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the record is little-endian on the wire");
static_assert(sizeof(QV_COPYDATA_COMMAND) == 2888);
static_assert(offsetof(QV_COPYDATA_COMMAND, cmdtype) == 0);
static_assert(offsetof(QV_COPYDATA_COMMAND, phone) == 4);
static_assert(offsetof(QV_COPYDATA_COMMAND, eid) == 25);
static_assert(offsetof(QV_COPYDATA_COMMAND, sid) == 281);
static_assert(offsetof(QV_COPYDATA_COMMAND, autodialtype) == 796);
static_assert(offsetof(QV_COPYDATA_COMMAND, source) == 800);
static_assert(offsetof(QV_COPYDATA_COMMAND, srcname) == 804);

// The whole record, and the part a sender may send alone.
inline constexpr std::size_t QV_COPYDATA_SIZE = sizeof(QV_COPYDATA_COMMAND);
inline constexpr std::size_t QV_COPYDATA_SHORT_SIZE = offsetof(QV_COPYDATA_COMMAND, srcname);

// The record as a receiver reads `size` bytes of `data`: bytes not sent are
// zero, bytes beyond the record are ignored, and every text ends inside its
// field even when the sender did not end it.
inline QV_COPYDATA_COMMAND QvReadCopyData(const void* data, std::size_t size) {
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  if (data) std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
  record.phone[sizeof record.phone - 1] = '\0';
  record.eid[sizeof record.eid - 1] = '\0';
  record.sid[sizeof record.sid - 1] = '\0';
  record.srcname[sizeof record.srcname - 1] = '\0';
  return record;
}

// ---- The command line (QV_COMMAND_LINE) and the dial link -------------------

inline constexpr char QV_COMMAND_LINE_SEPARATOR = ',';
inline constexpr char QV_COMMAND_LINE_RESTART[] = "-r";
inline constexpr char QV_COMMAND_LINE_VIEWREC[] = "viewrec";
inline constexpr int QV_COMMAND_LINE_ACT_SELECTION = 99;
inline constexpr char QV_COMMAND_LINE_NO_ID[] = "0";  // an absent entry id, store id or type
inline constexpr std::size_t QV_COMMAND_LINE_EID_MAX = 255;
inline constexpr std::size_t QV_COMMAND_LINE_SID_MAX = 511;

// "qvc://" followed by the number (at most 20 characters), optionally ended by "/".
inline constexpr char QV_DIAL_LINK_PREFIX[] = "qvc://";
inline constexpr std::size_t QV_DIAL_LINK_NUMBER_MAX = 20;
