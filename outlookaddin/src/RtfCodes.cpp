// The engine's token table and the text step. The two code lists and what
// moves entries between them are in RtfCodesLists.cpp.
#include <algorithm>
#include <charconv>
#include <limits>

#include "RtfCodes.h"

namespace rtf2html {
namespace {

// Only the space character is trimmed; tabs and line breaks stay.
constexpr std::string_view kSpaces = " ";

std::string_view TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(kSpaces);
  // A token of spaces only gives an empty view.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpaces);
  return text.substr(first, last - first + 1);
}

// The number after a control word: the rest of the word is a whole number,
// with or without a sign. Values beyond the range saturate.
bool WordNumber(std::string_view word, std::string_view prefix, long long* value) {
  // For example, "\fs24" with the prefix "\fs" gives 24. A word with letters after the prefix,
  // such as "\fi" for "\f", is no number.
  if (!word.starts_with(prefix)) return false;
  std::string_view rest = word.substr(prefix.size());
  bool negative = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;
  long long n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
    // Once n reaches a tenth of the maximum, further digits are ignored, so n stays below the
    // maximum and negating it cannot overflow.
    if (n < std::numeric_limits<long long>::max() / 10) n = n * 10 + (c - '0');
  }
  *value = negative ? -n : n;
  return true;
}

}  // namespace

// Copies the runs between special characters whole; for example, "a<b" becomes "a&lt;b".
void AppendEscapedText(std::string& out, std::string_view text) {
  size_t from = 0;
  for (size_t at = text.find_first_of("&<>"); at != std::string_view::npos;
       at = text.find_first_of("&<>", from)) {
    out.append(text, from, at - from);
    out += text[at] == '&' ? "&amp;" : text[at] == '<' ? "&lt;" : "&gt;";
    from = at + 1;
  }
  out.append(text, from);
}

// The quote is escaped because FontTag writes the value inside double quotes; ">" is left as it
// is.
void AppendEscapedAttribute(std::string& out, std::string_view value) {
  size_t from = 0;
  for (size_t at = value.find_first_of("&\"<"); at != std::string_view::npos;
       at = value.find_first_of("&\"<", from)) {
    out.append(value, from, at - from);
    out += value[at] == '&' ? "&amp;" : value[at] == '"' ? "&quot;" : "&lt;";
    from = at + 1;
  }
  out.append(value, from);
}

void LineRest::Assign(std::string_view line) {
  buf_.assign(line);
  pos_ = 0;
  // A freshly assigned line is all document text, so none of it counts as the engine's own.
  own_ = 0;
}

// Prepended text always lands at the front, so own_ keeps counting leading characters. When enough
// consumed characters lie before pos_, the text overwrites them and pos_ steps back. Otherwise the
// buffer is rebuilt with 64 spare spaces in front: after "&eacute;", pos_ is 64, and a second
// entity of 8 characters moves it to 56 without a copy.
void LineRest::Prepend(std::string_view text) {
  if (text.empty()) return;
  if (pos_ >= text.size()) {
    pos_ -= text.size();
    buf_.replace(pos_, text.size(), text);
  } else {
    // Room in front for the next few, so a line of many escapes is not
    // copied once for each of them.
    constexpr size_t kRoom = 64;
    std::string next(kRoom, ' ');
    next.append(text);
    next.append(buf_, pos_);
    buf_ = std::move(next);
    pos_ = kRoom;
  }
  own_ += text.size();
}

// The count is clamped to what is left. For example, with own_ 8, Take(3) answers 3 and leaves
// own_ at 5.
size_t LineRest::Take(size_t n) {
  n = std::min(n, buf_.size() - pos_);
  pos_ += n;
  const size_t own = std::min(own_, n);
  own_ -= own;
  return own;
}

void CodeEngine::ResetCodeLists() {
  pendingCodes.clear();
  openCodes.clear();
}

void CodeEngine::ResetFontState() {
  fontTag.clear();
  alignTag.clear();
  curColor.clear();
  curFace = {};
  curSizeText.clear();
  curSize = 0;
}

bool CodeEngine::ProcessToken(std::string_view token, size_t own) {
  // \pntxta and \pntxtb set skipTokens, so the token after them is dropped here.
  if (skipTokens >= 1) {
    --skipTokens;
    return true;
  }
  // The escaped characters \\, \{ and \} start with a backslash or brace but are text.
  const bool escapedChar = token.starts_with("\\\\") || token.starts_with("\\{") || token.starts_with("\\}");
  const bool control =
      !token.empty() && (token[0] == '\\' || token[0] == '{' || token[0] == '}') && !escapedChar;
  if (control) return ProcessControl(TrimSpaces(token));
  ProcessText(token, own);
  return true;
}

void CodeEngine::ProcessText(std::string_view token, size_t own) {
  // An escaped character loses its backslash and is document text, so it is escaped for HTML and
  // not counted as own.
  if (token == "\\{" || token == "\\\\" || token == "\\}") {
    token.remove_prefix(1);
    own = 0;
  }
  // Space-only tokens flush no held-back tags. At a line start each space becomes &nbsp;, so a run
  // of spaces stays visible.
  if (TrimSpaces(token).empty()) {
    if (lineStart) {
      for (size_t i = 0; i < token.size(); ++i) outputText += "&nbsp;";
    } else {
      outputText += token;
    }
    return;
  }
  // Closings come first, then pending codes move into openCodes. After a paragraph every opening
  // is written; otherwise openings are written only up to the alignment code.
  pendingCloseText += CloseCodes();
  OpenPending();
  if (paragraphPending) {
    pendingOpenText = OpenAll();
    paragraphPending = false;
  } else {
    pendingOpenText = OpenUpTo(Code::kAlign);
  }
  CompactOpen();
  outputText += pendingCloseText;
  outputText += pendingBreakText;
  outputText += pendingOpenText;
  own = std::min(own, token.size());
  // The engine's own prefix, such as an entity, goes out verbatim and the rest is escaped. For
  // example, "&eacute;t" with own 8 writes the entity as it is and escapes "t".
  outputText.append(token.substr(0, own));
  AppendEscapedText(outputText, token.substr(own));
  pendingCloseText.clear();
  pendingBreakText.clear();
  pendingOpenText.clear();
  lineStart = false;
}

// Words not handled here are ignored and answer true; only SetColor and SetFace can end the
// conversion.
bool CodeEngine::ProcessControl(std::string_view word) {
  long long n = 0;
  if (word == "}") {
    // Every open entry except those with status G is marked for closing. The font state is reset,
    // so font words inside the next group start from nothing.
    MarkCloseAll(Status::kG);
    TrimPendingTo(Code::kListItem);
    ResetFontState();
  } else if (word.starts_with("\\'")) {
    const std::string_view e = EntityFor(word.substr(2));
    if (e.starts_with("<rtf>:")) {
      // Put back as control words and text; the space ends the last word.
      lineRest.Prepend(" ");
      lineRest.Prepend(e.substr(6));
    } else {
      lineRest.Prepend(e);
    }
  } else if (word == "\\b") {
    AskUnlessActive(Code::kBold);
  } else if (word == "\\b0") {
    EndCode(Code::kBold);
  } else if (word == "\\bullet") {
    AskFor(Code::kListItem, "<li>");
  } else if (word == "\\i") {
    AskUnlessActive(Code::kItalic);
  } else if (word == "\\i0") {
    EndCode(Code::kItalic);
  } else if (word == "\\ul") {
    AskUnlessActive(Code::kUnderline);
  } else if (word == "\\ulnone") {
    EndCode(Code::kUnderline);
  } else if (word == "\\strike") {
    AskUnlessOuter(Code::kStrike);
  } else if (word == "\\strike0") {
    EndCode(Code::kStrike);
  } else if (word == "\\super") {
    AskUnlessOuter(Code::kSuper);
  } else if (word == "\\sub") {
    AskUnlessOuter(Code::kSub);
  } else if (word == "\\nosupersub") {
    EndIfActive(Code::kSub);
    EndIfActive(Code::kSuper);
  } else if (word == "\\cf0") {
    // "\cf0" needs its own branch, because SetColor(0) would leave the current colour as it is.
    curColor.clear();
    fontTag = FontTag(curColor, curSizeText, curFace);
  } else if (WordNumber(word, "\\cf", &n)) {
    return SetColor(n);
  } else if (WordNumber(word, "\\fs", &n)) {
    SetSize(n);
  } else if (WordNumber(word, "\\f", &n)) {
    return SetFace(n);
  } else if (word == "\\par") {
    // Inside a list item, a paragraph ends the item instead of adding a break. The break is held
    // back until text follows, and breaks still held at the end are dropped by the driver.
    if (IsOpen(Code::kListItem, false)) {
      MarkClose(Code::kListItem);
      RemovePending(Code::kListItem);
    } else {
      pendingBreakText += "<br>";
      pendingBreakText += lineTerminator;
    }
    lineStart = true;
    paragraphPending = true;
  } else if (word == "\\pard") {
    // Group-level entries, written or not, are marked to close before the next text.
    for (OpenCode& entry : openCodes) {
      if (entry.status == Status::kPG || entry.status == Status::kG) entry.status = Status::kK;
    }
    // A list item is ended by "\pard" only when the document has no list table.
    if (!listTableFlag && IsOpen(Code::kListItem, false)) {
      MarkClose(Code::kListItem);
      RemovePending(Code::kListItem);
    }
    paragraphPending = true;
  } else if (word == "\\plain") {
    MarkCloseAll(Status::kG);
    ResetFontState();
  } else if (word == "\\pnlvlblt") {
    if (!IsPending(Code::kListItem)) AskFor(Code::kListItem, "<li>");
  } else if (word == "\\pntxta" || word == "\\pntxtb") {
    skipTokens = 1;
  } else if (word == "\\pntext") {
    if (!IsPending(Code::kListItem)) AskFor(Code::kListItem, "<li>");
    // No entry is a bare table, so every open entry not closing is asked
    // for again, and then every open entry closes.
    RequeueInner(Code::kTable);
    MarkCloseAll();
  } else if (word == "\\qc") {
    StartAlignment("center");
  } else if (word == "\\qr") {
    StartAlignment("right");
  } else if (word == "\\tab") {
    // The tab goes back as a one-character token that ProcessText writes as text.
    lineRest.Prepend("\t");
  }
  return true;
}

void CodeEngine::AskUnlessActive(Code code) {
  // The table is indexed by the Code value, which is 0 to 2 for kBold, kItalic and kUnderline, the
  // only codes passed here.
  static const char* const kOpenings[] = {"<b>", "<i>", "<u>"};
  if (!IsOpen(code, true)) AskFor(code, kOpenings[static_cast<int>(code)]);
}

void CodeEngine::AskUnlessOuter(Code code) {
  const char* opening = code == Code::kStrike ? "<s>" : code == Code::kSuper ? "<sup>" : "<sub>";
  // The code is asked for unless the last entry of openCodes already holds it.
  if (openCodes.empty() || openCodes.back().code != code) AskFor(code, opening);
}

void CodeEngine::EndCode(Code code) {
  if (IsOpen(code, false)) {
    // The codes inside are asked for again before this one closes, so closing it does not end
    // their formatting.
    RequeueInner(code);
    MarkClose(code);
  }
  if (IsPending(code)) RemovePending(code);
}

void CodeEngine::EndIfActive(Code code) {
  if (IsOpen(code, true)) {
    RequeueInner(code);
    MarkClose(code);
  }
  if (IsPending(code)) RemovePending(code);
}

// If no colour table was read, any "\cf" number ends the conversion. A number outside 1 to size -
// 1 keeps the previous colour.
bool CodeEngine::SetColor(long long number) {
  // Colours come from the document's own table only.
  if (colorTable.empty()) return false;
  if (number >= 1 && number < static_cast<long long>(colorTable.size())) {
    curColor = "#" + colorTable[static_cast<size_t>(number)];
  }
  if (curColor == "#") return true;
  fontTag = FontTag(curColor, curSizeText, curFace);
  // A pending font only gets its new opening. An open font is asked for anew, its inner codes are
  // requeued and the old font closes, so the new tag replaces it.
  if (IsPending(Code::kFont)) {
    SetPendingOpening(Code::kFont, fontTag);
  } else if (IsOpen(Code::kFont, false)) {
    AskFor(Code::kFont, fontTag);
    RequeueInner(Code::kFont);
    MarkClose(Code::kFont);
  } else {
    AskFor(Code::kFont, fontTag);
  }
  return true;
}

void CodeEngine::SetSize(long long number) {
  // RTF sizes are in half-points. For example, "\fs24" gives 3, "\fs0" gives 1 and "\fs200" gives
  // 8.
  const long long size = std::clamp(number / 7, 1LL, 8LL);
  curSize = static_cast<int>(size);
  // The base size writes no size text; the default base of 0 never matches, because sizes are at
  // least 1.
  curSizeText = size == baseFontSize ? std::string() : std::to_string(size);
  fontTag = FontTag(curColor, curSizeText, curFace);
}

bool CodeEngine::SetFace(long long number) {
  // With "-FF", font numbers are ignored, even ones the table does not have.
  if (!useFontFaces) return true;
  // A font the document's table does not have ends the conversion.
  if (number < 0 || number >= static_cast<long long>(fontTable.size())) return false;
  curFace = fontTable[static_cast<size_t>(number)];
  fontTag = FontTag(curColor, curSizeText, curFace);
  return true;
}

void CodeEngine::StartAlignment(const char* align) {
  // The tag is rebuilt only when no alignment is pending, so the first of "\qc\qr" before any text
  // wins and gives "center".
  if (!IsPending(Code::kAlign)) {
    alignTag = std::string("<table width=100%><tr><td align=\"") + align + "\">";
  }
  if (IsPending(Code::kAlign)) {
    SetPendingOpening(Code::kAlign, alignTag);
  } else if (IsOpen(Code::kAlign, false)) {
    // Unlike SetColor, the open alignment is not marked closed here; only the codes inside it are
    // asked for again.
    AskFor(Code::kAlign, alignTag);
    RequeueInner(Code::kAlign);
  } else {
    AskFor(Code::kAlign, alignTag);
  }
}

std::string CodeEngine::FontTag(std::string_view color, std::string_view sizeText,
                                std::string_view face) const {
  // No attribute gives no tag, so FontTag never writes a bare "<font>".
  if (color.empty() && sizeText.empty() && face.empty()) return {};
  std::string tag = "<font";
  if (!face.empty()) {
    tag += " face=\"";
    // The face comes from the document's font table, so it is escaped; the colour is hexadecimal
    // from the colour table.
    AppendEscapedAttribute(tag, face);
    tag += '"';
  }
  if (!color.empty()) {
    tag += " color=\"";
    tag += color;
    tag += '"';
  }
  int size = 0;
  if (!sizeText.empty() &&
      std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size).ec == std::errc() &&
      size != baseFontSize) {
    tag += " size=";
    tag += sizeText;
  }
  tag += '>';
  return tag;
}

}  // namespace rtf2html
