// The formatting-code engine of the RTF converter: takes one token at a time
// (a control word, a brace or text) and writes HTML. Control words
// only change two lists of formatting codes, the codes asked for
// (`pendingCodes`) and the codes moved out of it (`openCodes`); tags reach the
// output only when text follows.
//
// Texts are UTF-8, as the add-in reads and writes a mail's texts. Text copied from
// the document is escaped for HTML; the engine's own markup (tags, entities)
// is written as it is.
//
// One engine serves one conversion: the driver (Rtf2Html.cpp) makes a new one
// for each call, so nothing of an earlier document or an earlier error is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtf2html {

// The rest of the current line. The driver cuts tokens from its front; the
// engine puts its own text back in front of it (entities, the tab, the
// control words of a trade mark), which the driver then cuts into tokens
// again. That text is counted, so a token can tell how many of its leading
// characters are the engine's own rather than the document's.
class LineRest {
 public:
  void Assign(std::string_view line);
  bool empty() const { return pos_ >= buf_.size(); }
  std::string_view View() const { return std::string_view(buf_).substr(pos_); }
  // Puts the engine's own text in front.
  void Prepend(std::string_view text);
  // Removes `n` characters from the front; answers how many of them were
  // the engine's own.
  size_t Take(size_t n);

 private:
  std::string buf_;
  size_t pos_ = 0;
  size_t own_ = 0;
};

// A formatting code, named by its closing tag.
enum class Code : uint8_t {
  kBold,
  kItalic,
  kUnderline,
  kStrike,
  kSuper,
  kSub,
  kFont,
  kListItem,
  kAlign,
  kTable
};

// Status of an entry of `openCodes`: "P"/"PG" moved from the pending list,
// opening not written (inline / group-level code); "A"/"G" opening written;
// "K" to be closed before the next text.
enum class Status : uint8_t { kP, kPG, kA, kG, kK };

struct CodePair {
  Code code;
  std::string opening;
};

struct OpenCode {
  Code code = Code::kTable;
  std::string opening;
  Status status = Status::kK;
  // The opening tag is in the output and its closing tag is not: only such
  // entries are ever closed, so no closing tag goes out without its opening.
  bool written = false;
  // When the opening was written; the later, the further inside.
  uint64_t writtenAt = 0;
  // Already asked for again by RequeueInner (it is closing with an outer code).
  bool requeued = false;
};

class CodeEngine {
 public:
  // At most this many codes are held at once (asked for and open): a code
  // asked for or asked for again beyond it is dropped. Real documents nest a
  // handful; the bound keeps the work and the output per token small for any input.
  static constexpr size_t kMaxCodes = 64;

  // Settings of the conversion (set by the driver from its options).
  std::string lineTerminator;
  int baseFontSize = 0;
  bool useFontFaces = true;
  bool listTableFlag = false;

  // The output and what is held back until the next text.
  std::string outputText;
  std::string pendingCloseText;
  std::string pendingBreakText;
  std::string pendingOpenText;

  bool lineStart = true;
  bool paragraphPending = false;
  size_t skipTokens = 0;
  LineRest lineRest;

  // Colour entries "RRGGBB", numbered from 1; empty until the document's
  // colour table was read (then position 0 holds no entry).
  std::vector<std::string> colorTable;
  // Face names numbered from 0, pointing into `fontGroup`; empty until the
  // document's font table was read (then it has at least position 0).
  std::vector<std::string_view> fontTable;
  std::string fontGroup;

  std::string curColor;
  std::string curSizeText;
  int curSize = 0;
  std::string_view curFace;
  std::string fontTag;
  std::string alignTag;

  std::vector<CodePair> pendingCodes;
  std::vector<OpenCode> openCodes;  // index 0 is the innermost entry

  void ResetCodeLists();
  void ResetFontState();
  // Handles one token whose first `own` characters are the engine's own
  // text. False when the token names a font the font table does not have,
  // or a colour while the document has no colour table: the conversion
  // then ends without a result.
  bool ProcessToken(std::string_view token, size_t own);
  // The closing tags of every entry still open, innermost first.
  std::string AllClosings() const;

 private:
  bool ProcessControl(std::string_view word);
  void ProcessText(std::string_view token, size_t own);

  bool IsPending(Code code) const;
  bool IsOpen(Code code, bool activeOnly) const;
  bool AtCodeLimit() const;
  // A code asked for by a control word (bounded by kMaxCodes).
  void AskFor(Code code, std::string opening);
  void PushPendingBack(Code code, std::string opening);
  void PushPendingFront(Code code, std::string opening);
  void PopPendingFront();
  void TrimPendingTo(Code code);
  void RemovePending(Code code);
  size_t SetPendingOpening(Code code, const std::string& opening);
  void RequeueInner(Code code);
  // Give status "K" to every entry of `code` (to every entry), except
  // those whose status is `kept` when one is given.
  void MarkClose(Code code, std::optional<Status> kept = {});
  void MarkCloseAll(std::optional<Status> kept = {});
  void MarkActive(Code code);
  std::string_view OuterFontOpening() const;
  void OpenPending();
  std::string OpenAll();
  std::string OpenUpTo(Code stop);
  std::string CloseCodes();
  void CompactOpen();
  std::string FontTag(std::string_view color, std::string_view sizeText, std::string_view face) const;

  // Writes the opening of `entry` into `out`.
  void WriteOpening(OpenCode& entry, std::string& out);
  // Moves the entries whose openings were just written inside every other
  // open entry, latest first, so closing in list order closes in the reverse
  // order of writing.
  void KeepWritingOrder(uint64_t firstOfThisCall);

  bool SetFace(long long number);
  bool SetColor(long long number);
  void SetSize(long long number);
  void StartAlignment(const char* align);
  void EndCode(Code code);          // b0, i0, ulnone, strike0
  void EndIfActive(Code code);      // nosupersub
  void AskUnlessOuter(Code code);   // strike, super, sub
  void AskUnlessActive(Code code);  // b, i, ul

  uint64_t writes_ = 0;
};

// The replacement of a hexadecimal escape ("\'e9" gives "&eacute;"). A result
// starting with "<rtf>:" is RTF to be read again.
std::string_view EntityFor(std::string_view code);

// Writes `text` with "&", "<" and ">" escaped.
void AppendEscapedText(std::string& out, std::string_view text);
// Writes an attribute value with "&", '"' and "<" escaped.
void AppendEscapedAttribute(std::string& out, std::string_view value);

}  // namespace rtf2html
