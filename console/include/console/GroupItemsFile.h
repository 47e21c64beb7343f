// "grpitems.dat", the file of the group dial list: one block of KEY=value
// lines per record, each line ended by CR LF, written in the store's order.
//
//   ID=12                 the DataId (digits, fits an int)
//   CAT=Sales,DialPad     the groups text (up to 511 characters)
//   NAME=Pat Example      (up to 127)
//   COMPANY=Example Inc   only when not empty
//   WORK1=2125550100      WORK1EXT=12        numbers normalised, always written,
//   WORK2=                WORK2EXT=          extensions up to 10 characters
//   MOBILE=2125550199     HOME=
//   OTHER=                OTHEREXT=
//   DEF=1                 which of WORK1, WORK2, MOBILE, HOME, OTHER (1-5) is
//                         dialled; 0 for none
//   EMAIL1=pat@example.com   each only when not empty
//   DEFEML=1              the default address (1-3), only after an EMAIL line
//
// Older files may carry DEFEXT=<extension of the default>. DEF and DEFEML
// refer to the lines read before them, so they follow the numbers and
// addresses of their record.
//
// Reading: a key counts only at the start of a line; other lines are
// ignored; lines may be of any length (a long line is never split). A text
// value (NAME, COMPANY, EMAIL) that is not UTF-8 was written in Windows-1252
// and is read as such. A value that fails its check counts as
// empty; a value longer than its field is cut (texts) or invalid (ids, numbers, extensions). An ID line
// starts a new record; a record is kept when, at its end, its DataId is 0 or
// more and it has a name (else its company) and at least one valid number.
// Numbers are kept whatever the dial permissions say.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/GroupItem.h"

namespace kt::console {

inline constexpr char kGroupItemsFile[] = "grpitems.dat";
inline constexpr char kGroupItemsAside[] = "grpitems.tmp";
inline constexpr char kGroupItemsBackupSuffix[] = ".grpitems.dat";

// What reading left out: the line (from 1) and what happened there, a text
// value refused by its check or a record that cannot be kept (named by the
// line that starts it).
using GroupItemsRefused = std::function<void(std::size_t line, const std::string& what)>;

// Calls `on_record` for each complete record of `text`, in file order, and
// `on_refused` (when given) for each value and record left out. A text value
// that is not UTF-8 is read as Windows-1252 and kept in UTF-8.
void ReadGroupItems(std::string_view text, const std::function<void(GroupItem&)>& on_record,
                    const GroupItemsRefused& on_refused = {});

// The blocks of the records that have a name and a valid, non-empty groups text.
// `written` (when given) receives their number.
std::string WriteGroupItems(const std::vector<GroupItem>& items, int* written = nullptr);

// "MMDDYY_hhmmss" of `when` in local time: the stamp of a backup's name.
std::string MakeStampId(std::time_t when);

}  // namespace kt::console
