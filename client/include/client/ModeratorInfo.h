// The moderator's information: name, company, default call-back number and
// the five numbers of the moderator's record, kept by the main window and
// stored in "modinfo.cfg" in the per-user data folder:
//
//   NAME=Pat Moderator        COMPANY=Example Inc
//   WORK1=2125550100          WORK1EXT=12
//   WORK2=                    WORK2EXT=
//   MOBILE=2125550199         HOME=
//   OTHER=                    OTHEREXT=
//   DEF=1                     (the QV_PHONE_TYPE of the default number)
//
// one KEY=value a line, in that order. A save never leaves the file missing
// or half-written: the new content is written beside it, synced and renamed
// over it.
#pragma once

#include <string>

namespace kt::client {

inline constexpr char kNoNumber[] = "(###) ###-####";
inline constexpr char kNoName[] = "(Enter Your Name)";
inline constexpr char kLegacyNoName[] = "* (Your Name) *";
inline constexpr char kModeratorFile[] = "modinfo.cfg";
inline constexpr char kModeratorAside[] = "modinfo.tmp";
inline constexpr char kLegacyCallbackFile[] = "cbinfo.cfg";

struct ModeratorInfo {
  char name[128] = {};
  char company[128] = {};
  char number[21] = {};     // the default number
  char extension[11] = {};  // its extension
  char work1[21] = {};
  char work1ext[11] = {};
  char work2[21] = {};
  char work2ext[11] = {};
  char mobile[21] = {};
  char home[21] = {};
  char other[21] = {};
  char otherext[11] = {};
};

// The numbers of a record, as the file and the set-up form hold them.
struct ModeratorNumbers {
  std::string work1{}, work1ext{}, work2{}, work2ext{}, mobile{}, home{}, other{}, otherext{};
};

// Name "(Enter Your Name)", default number and WORK1 "(###) ###-####", the rest empty.
void SetModeratorDefaults(ModeratorInfo& info);

// Reads "modinfo.cfg" from `data_folder` (first copied there from
// `install_folder` when only that has one; a copy left aside by an
// interrupted save is put back first). False when there is none.
bool LoadModeratorInfo(ModeratorInfo& info, const std::string& data_folder,
                       const std::string& install_folder);

// The legacy one-line "cbinfo.cfg" of `install_folder` ("name,number[,ext]");
// without it the placeholder name "* (Your Name) *". True when the file was
// there (the moderator set-up is then required).
bool LoadLegacyCallbackInfo(ModeratorInfo& info, const std::string& install_folder);

// Replaces "modinfo.cfg" in `data_folder` with the given record; false (and
// the previous file kept) when it cannot be written.
bool SaveModeratorInfo(const std::string& data_folder, const std::string& name, const std::string& company,
                       const ModeratorNumbers& numbers, int def);

// The number and extension of QV_PHONE_TYPE `index` (1-5: WORK1, WORK2,
// MOBILE, HOME, OTHER; MOBILE and HOME have no extension) as stored; false
// and both empty for any other index.
bool NumberByIndex(const ModeratorNumbers& numbers, int index, std::string& number, std::string& extension);
// Where QV_PHONE_TYPE `type` (1-5) is kept, to fill a record in: its number,
// and its extension (null for MOBILE and HOME). Any other type is OTHER.
std::string& NumberOfType(ModeratorNumbers& numbers, int type);
std::string* ExtensionOfType(ModeratorNumbers& numbers, int type);
// The number and extension of QV_PHONE_TYPE `index` (1-5) among the numbers,
// normalised; when that is no valid number the first valid one is taken and
// `index` becomes its type; none: both empty.
void ResolveDefaultNumber(int& index, const ModeratorNumbers& numbers, std::string& number,
                          std::string& extension);
// The same with another number check (it normalises the number it accepts).
using NumberCheck = bool (*)(std::string& number);
void ResolveDefaultNumber(int& index, const ModeratorNumbers& numbers, std::string& number,
                          std::string& extension, NumberCheck accept);
// The first of WORK1, WORK2, MOBILE, HOME, OTHER that is not empty, its
// extension and its type (1-5); 0 and both empty when there is none.
int PickDefaultNumber(const ModeratorNumbers& numbers, std::string& number, std::string& extension);

// The session number sent with a conference start: the default number, but
// OTHER when OTHEREXT is exactly "007".
std::string SessionNumber(const ModeratorInfo& info);
// 1-5 for the first of WORK1, WORK2, MOBILE, HOME, OTHER equal to the default number, else 0.
int DefaultNumberType(const ModeratorInfo& info);

ModeratorNumbers NumbersOf(const ModeratorInfo& info);
void SetNumbers(ModeratorInfo& info, const ModeratorNumbers& numbers);

}  // namespace kt::client
