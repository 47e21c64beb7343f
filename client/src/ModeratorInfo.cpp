/*
 * Loads, saves and looks up the moderator's name, company, five phone numbers with three
 * extensions, and default number. LoadModeratorInfo starts from defaults, recovers an aside copy,
 * seeds the data folder's file from the install folder, and then parses its KEY=value lines, each
 * setting at most one field. Numbers from the file are always applied. Name, company, default
 * number and extension are applied only when a valid name, a valid number and a nonzero DEF were
 * all seen. SaveModeratorInfo writes the same keys back. kNumberSlots maps number types 1 to 5 to
 * their fields for every type and index lookup.
 */
#include "client/ModeratorInfo.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "client/AsideCopy.h"
#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "client/PendingRequest.h"
#include "client/StoredText.h"
#include "client/Validation.h"
#include "win32/files.h"
#include "win32/utf8.h"

namespace kt::client {
namespace {

// A line of "modinfo.cfg" holds at most this many characters; the rest of a
// longer line is dropped.
constexpr std::size_t kLineMax = 511;
// Only the legacy file's first line is read, cut to this many bytes.
constexpr std::size_t kLegacyLineMax = 63;

std::string Path(const std::string& folder, const char* file) { return kt::files::JoinPath(folder, file); }

// Calls `on_line` with each line of `text`, its line break (LF or CR LF)
// dropped and cut to `max` bytes (never inside a character).
template <typename OnLine>
void ForEachLine(std::string_view text, std::size_t max, OnLine on_line) {
  // A last line without a break is still passed on, but nothing follows a final break. "A\r\nB"
  // gives "A" and "B", while "A\n" gives only "A". Empty lines in between are passed as empty.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    on_line(kt::text::CutUtf8(line, max));
  }
}

// Reads a moderator or legacy file into `text` when it is a regular file
// within the bound; any other file there is named in ERROR.LOG and left alone.
kt::files::DataFileState ReadSettingsFile(const std::string& file, std::string& text, const char* caller) {
  const kt::files::DataFileState state = kt::files::ReadDataFile(file, kt::files::kDataFileMax, text);
  // A missing file is not logged; only the other non-regular states are.
  if (state != kt::files::DataFileState::kRegular && state != kt::files::DataFileState::kMissing) {
    LogMessage("@E %s %s; the client goes on without it and leaves it as it is (%s)", file.c_str(),
               kt::files::DataFileProblem(state, kt::files::kDataFileMax).c_str(), caller);
  }
  return state;
}

// A file there that is no regular file, or too large, to be read.
bool Refused(kt::files::DataFileState state) {
  // Only these two states count as refused; a missing file does not.
  return state == kt::files::DataFileState::kNotAFile || state == kt::files::DataFileState::kTooLarge;
}

bool Exists(const std::string& path) { return PathFileExists(path.c_str()) != FALSE; }

// Which field a line names: the first key it contains, in this order.
struct LineKey {
  const char* key;
  int index;                              // the field index of ValidateKeyValueLine
  std::size_t max;                        // the value's maximum length
  std::string ModeratorNumbers::*number;  // the number or extension it sets, else null
};

// Keys are searched anywhere in the line, and the first match in this order wins. So "NAME=DEF=3"
// is read as a DEF line. "WORK1EXT=" never matches "WORK1=", because the E follows "WORK1".
const LineKey kKeys[] = {
    {"DEF=", 10, 10, nullptr},
    {"NAME=", 1, 128, nullptr},
    {"COMPANY=", 2, 128, nullptr},
    {"WORK1=", 4, 21, &ModeratorNumbers::work1},
    {"WORK2=", 5, 21, &ModeratorNumbers::work2},
    {"MOBILE=", 6, 21, &ModeratorNumbers::mobile},
    {"HOME=", 7, 21, &ModeratorNumbers::home},
    {"OTHER=", 8, 21, &ModeratorNumbers::other},
    {"WORK1EXT=", 11, 7, &ModeratorNumbers::work1ext},
    {"WORK2EXT=", 11, 7, &ModeratorNumbers::work2ext},
    {"OTHEREXT=", 11, 7, &ModeratorNumbers::otherext},
};

// Where number type 1-5 and its extension sit in a record; Mobile and Home
// have no extension.
struct NumberSlot {
  std::string ModeratorNumbers::*number;
  std::string ModeratorNumbers::*extension;
};

// Mobile and Home have a null extension, so lookups must check for one before dereferencing.
constexpr NumberSlot kNumberSlots[] = {{&ModeratorNumbers::work1, &ModeratorNumbers::work1ext},
                                       {&ModeratorNumbers::work2, &ModeratorNumbers::work2ext},
                                       {&ModeratorNumbers::mobile, nullptr},
                                       {&ModeratorNumbers::home, nullptr},
                                       {&ModeratorNumbers::other, &ModeratorNumbers::otherext}};

// What the lines of the file give.
struct FileValues {
  std::string name, company, number, extension;
  ModeratorNumbers numbers;
  int def = 0;
  bool name_seen = false;
  bool number_seen = false;
};

// A name or company as stored: the stored-text rule, as the form that
// writes it takes it; a text that is not UTF-8 was written in Windows-1252.
bool ReadStoredValue(std::string_view line, const LineKey& k, std::string& value) {
  // The value is the text after the key's length, converted to UTF-8 and cut to `max`;
  // ValidateStoredText then decides whether it counts.
  value = kt::text::StoredTextAsUtf8(line.substr(std::min(std::strlen(k.key), line.size())));
  CutStoredText(value, k.max);
  return ValidateStoredText(value) == kValid;
}

void ReadLine(std::string_view line, FileValues& v) {
  for (const LineKey& k : kKeys) {
    if (line.find(k.key) == std::string_view::npos) continue;
    std::string value;
    const bool text = k.index == 1 || k.index == 2;
    const bool valid =
        text ? ReadStoredValue(line, k, value) : ValidateKeyValueLine(line, value, k.index, k.max) == 1;
    // The default is resolved when the DEF line is met, from the numbers read so far. A number
    // that appears after DEF is therefore not considered. SaveModeratorInfo writes DEF last, so
    // its own files are not affected. An invalid DEF line keeps any earlier DEF value and resolves
    // it again.
    if (k.index == 10) {
      if (valid) v.def = LeadingNumber(value);
      if (v.def != 0) {
        ResolveDefaultNumber(v.def, v.numbers, v.number, v.extension);
      } else {
        v.number = kNoNumber;
        v.extension.clear();
      }
    } else if (k.index == 1) {
      if (valid) StripPlaceholderStars(value);
      // An invalid NAME line clears the name, but a name already seen stays counted.
      v.name = valid ? value : "";
      v.name_seen = v.name_seen || valid;
    } else if (k.index == 2) {
      v.company = valid ? value : "";
      // A valid company stands in for the name only until a valid NAME line appears.
      if (valid && !v.name_seen) {
        v.name = value;
        v.name_seen = true;
      }
    } else {
      // An invalid line clears its field, overriding the seeded default. Extensions (index 11)
      // never count as a number seen.
      v.numbers.*k.number = valid ? value : "";
      if (valid && k.index != 11) v.number_seen = true;
    }
    // A line sets at most one field.
    return;
  }
}

}  // namespace

void SetModeratorDefaults(ModeratorInfo& info) {
  info = ModeratorInfo{};
  CopyField(info.name, kNoName);
  CopyField(info.number, kNoNumber);
  CopyField(info.work1, kNoNumber);
}

ModeratorNumbers NumbersOf(const ModeratorInfo& info) {
  return {info.work1,  info.work1ext, info.work2, info.work2ext,
          info.mobile, info.home,     info.other, info.otherext};
}

void SetNumbers(ModeratorInfo& info, const ModeratorNumbers& n) {
  CopyField(info.work1, n.work1);
  CopyField(info.work1ext, n.work1ext);
  CopyField(info.work2, n.work2);
  CopyField(info.work2ext, n.work2ext);
  CopyField(info.mobile, n.mobile);
  CopyField(info.home, n.home);
  CopyField(info.other, n.other);
  CopyField(info.otherext, n.otherext);
}

bool LoadModeratorInfo(ModeratorInfo& info, const std::string& data_folder,
                       const std::string& install_folder) {
  SetModeratorDefaults(info);
  const std::string file = Path(data_folder, kModeratorFile);
  if (RecoverAsideCopy(file, Path(data_folder, kModeratorAside))) {
    LogMessage("Restored %s from %s (LoadModeratorInfo())", kModeratorFile, kModeratorAside);
  }
  const std::string installed = Path(install_folder, kModeratorFile);
  // The TRUE argument makes CopyFile fail rather than overwrite, so the installed copy only fills
  // a missing file.
  if (!Exists(file) && Exists(installed)) CopyFile(installed.c_str(), file.c_str(), TRUE);
  std::string text;
  // The function returns false for a missing file and true for a refused one; either way the
  // defaults remain.
  if (const auto state = ReadSettingsFile(file, text, "LoadModeratorInfo()");
      state != kt::files::DataFileState::kRegular) {
    // A file refused counts as found: the defaults stand, and the legacy
    // file is not consulted in its stead.
    return Refused(state);
  }

  FileValues v;
  // Seeding from the defaults keeps Work1's placeholder when the file has no valid WORK1 line.
  v.numbers = NumbersOf(info);
  ForEachLine(text, kLineMax, [&v](std::string_view line) { ReadLine(line, v); });
  SetNumbers(info, v.numbers);
  if (v.name_seen && v.number_seen && v.def != 0) {
    CopyField(info.name, v.name);
    CopyField(info.company, v.company);
    CopyField(info.number, v.number);
    CopyField(info.extension, v.extension);
  }
  return true;
}

bool LoadLegacyCallbackInfo(ModeratorInfo& info, const std::string& install_folder) {
  CopyField(info.name, kLegacyNoName);
  CopyField(info.company, "");
  CopyField(info.number, kNoNumber);
  CopyField(info.extension, "");
  std::string text;
  if (ReadSettingsFile(Path(install_folder, kLegacyCallbackFile), text, "LoadLegacyCallbackInfo()") !=
      kt::files::DataFileState::kRegular) {
    return false;
  }
  // With no line break, find returns npos and the minimum gives 63.
  const std::string line(text.substr(0, std::min(text.find('\n'), kLegacyLineMax)));
  const std::vector<std::string> tokens = SplitCommandLine(line);
  if (!tokens.empty()) {
    const std::string name = kt::text::StoredTextAsUtf8(tokens[0]);
    if (ValidateStoredText(name) == kValid) CopyField(info.name, name);
  }
  // Token 1 is the number. When it is missing or invalid, Work1 gets the placeholder.
  std::string number = tokens.size() > 1 ? tokens[1] : "";
  if (!number.empty() && ValidatePhoneNumber(number) == kValid) {
    CopyField(info.number, number);
    CopyField(info.work1, number);
  } else {
    CopyField(info.work1, kNoNumber);
  }
  if (tokens.size() > 2) {
    // Token 2 becomes the extension only when it has 1 to 10 digits and passes
    // ValidateDigitsLength. Otherwise, the extension keeps the empty value set above.
    const int digits = CountDigits(tokens[2]);
    if (digits >= 1 && digits <= 10 &&
        ValidateDigitsLength(tokens[2], static_cast<std::size_t>(digits)) == kValid) {
      CopyField(info.extension, tokens[2]);
      CopyField(info.work1ext, tokens[2]);
    }
  }
  return true;
}

bool SaveModeratorInfo(const std::string& data_folder, const std::string& name, const std::string& company,
                       const ModeratorNumbers& n, int def) {
  std::string text;
  // Lines end with LF only. The loader also accepts CR LF.
  const auto line = [&text](const char* key, const std::string& value) { text += key + value + "\n"; };
  line("NAME=", name);
  line("COMPANY=", company);
  line("WORK1=", n.work1);
  line("WORK1EXT=", n.work1ext);
  line("WORK2=", n.work2);
  line("WORK2EXT=", n.work2ext);
  line("MOBILE=", n.mobile);
  line("HOME=", n.home);
  line("OTHER=", n.other);
  line("OTHEREXT=", n.otherext);
  line("DEF=", std::to_string(def));
  const std::string file = Path(data_folder, kModeratorFile);
  // What the load refused is not replaced either: it may be the user's.
  const kt::files::DataFileState found = kt::files::ProbeDataFile(file, kt::files::kDataFileMax);
  // A file the load would refuse is left in place, and false is returned without writing.
  if (Refused(found)) {
    LogMessage("@E %s %s; it is not replaced (SaveModeratorInfo())", file.c_str(),
               kt::files::DataFileProblem(found, kt::files::kDataFileMax).c_str());
    return false;
  }
  if (!kt::files::WriteWholeFile(file, text, 0600)) {
    LogMessage("@E Cannot write %s (error %lu); the previous file stays (SaveModeratorInfo())",
               kModeratorFile, static_cast<unsigned long>(GetLastError()));
    return false;
  }
  // The hidden attribute is set only after a successful write.
  SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return true;
}

std::string& NumberOfType(ModeratorNumbers& numbers, int type) {
  // A type outside 1 to 5 maps to the Other slot, so the table is never indexed out of range.
  return numbers.*kNumberSlots[type >= 1 && type <= 5 ? type - 1 : 4].number;
}

std::string* ExtensionOfType(ModeratorNumbers& numbers, int type) {
  const NumberSlot& slot = kNumberSlots[type >= 1 && type <= 5 ? type - 1 : 4];
  return slot.extension ? &(numbers.*slot.extension) : nullptr;
}

bool NumberByIndex(const ModeratorNumbers& n, int index, std::string& number, std::string& extension) {
  // An index outside 1 to 5 clears both outputs and returns false.
  if (index < 1 || index > 5) {
    number.clear();
    extension.clear();
    return false;
  }
  const NumberSlot& slot = kNumberSlots[index - 1];
  number = n.*slot.number;
  if (slot.extension) {
    extension = n.*slot.extension;
  } else {
    extension.clear();
  }
  return true;
}

// The first non-empty number wins, even if it is invalid. With Work1 empty and Work2 "12", it
// returns 2. When all five are empty, it clears both outputs and returns 0.
int PickDefaultNumber(const ModeratorNumbers& n, std::string& number, std::string& extension) {
  for (int index = 1; index <= 5; ++index) {
    NumberByIndex(n, index, number, extension);
    std::string probe = number;
    if (ValidatePhoneNumber(probe) != kEmpty) return index;
  }
  number.clear();
  extension.clear();
  return 0;
}

void ResolveDefaultNumber(int& index, const ModeratorNumbers& n, std::string& number,
                          std::string& extension) {
  ResolveDefaultNumber(index, n, number, extension,
                       [](std::string& candidate) { return ValidatePhoneNumber(candidate) == kValid; });
}

// The given index is kept when its number is accepted; otherwise the first non-empty number is
// tried. For example, index 3 with an empty Mobile and a valid Work1 becomes 1. When that number
// is refused too, the outputs are cleared but the index keeps the picked value.
void ResolveDefaultNumber(int& index, const ModeratorNumbers& n, std::string& number, std::string& extension,
                          NumberCheck accept) {
  NumberByIndex(n, index, number, extension);
  if (accept(number)) return;
  index = PickDefaultNumber(n, number, extension);
  if (!accept(number)) {
    number.clear();
    extension.clear();
  }
}

std::string SessionNumber(const ModeratorInfo& info) {
  // Only an Other extension of exactly "007" selects the Other number; anything else gives the
  // default number.
  return std::string_view(info.otherext) == "007" ? info.other : info.number;
}

int DefaultNumberType(const ModeratorInfo& info) {
  const char* numbers[] = {info.work1, info.work2, info.mobile, info.home, info.other};
  // The lowest type whose number equals the default wins, so duplicates resolve to the first. The
  // result is 0 when none matches.
  for (int i = 0; i < 5; ++i) {
    if (std::string_view(numbers[i]) == info.number) return i + 1;
  }
  return 0;
}

}  // namespace kt::client
