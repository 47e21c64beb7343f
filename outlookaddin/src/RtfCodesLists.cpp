// The engine's two code lists: codes asked for (`pendingCodes`) and codes
// moved out of it (`openCodes`, innermost first), and the steps that write
// their openings and closings in front of text.
//
// Only openings that were written are ever closed, and closings go out in the
// reverse order of the openings, so the fragment nests properly and never
// closes markup around it (a mail's own table, say).
#include <algorithm>

#include "RtfCodes.h"

namespace rtf2html {
namespace {

std::string_view Closing(Code code) {
  switch (code) {
    case Code::kBold:
      return "</b>";
    case Code::kItalic:
      return "</i>";
    case Code::kUnderline:
      return "</u>";
    case Code::kStrike:
      return "</s>";
    case Code::kSuper:
      return "</sup>";
    case Code::kSub:
      return "</sub>";
    case Code::kFont:
      return "</font>";
    case Code::kListItem:
      return "</li>";
    case Code::kAlign:
      return "</td></tr></table>";
    case Code::kTable:
      return "</table>";
  }
  return {};
}

bool IsGroupLevel(Code code) { return code == Code::kListItem || code == Code::kAlign; }

}  // namespace

bool CodeEngine::IsPending(Code code) const {
  return std::any_of(pendingCodes.begin(), pendingCodes.end(),
                     [&](const CodePair& p) { return p.code == code; });
}

bool CodeEngine::IsOpen(Code code, bool activeOnly) const {
  return std::any_of(openCodes.begin(), openCodes.end(), [&](const OpenCode& e) {
    return e.code == code && (!activeOnly || e.status == Status::kA || e.status == Status::kG);
  });
}

bool CodeEngine::AtCodeLimit() const { return pendingCodes.size() + openCodes.size() >= kMaxCodes; }

void CodeEngine::AskFor(Code code, std::string opening) {
  if (AtCodeLimit()) return;
  PushPendingBack(code, std::move(opening));
}

void CodeEngine::PushPendingBack(Code code, std::string opening) {
  pendingCodes.push_back({code, std::move(opening)});
}

void CodeEngine::PushPendingFront(Code code, std::string opening) {
  pendingCodes.insert(pendingCodes.begin(), {code, std::move(opening)});
}

void CodeEngine::PopPendingFront() {
  if (!pendingCodes.empty()) pendingCodes.erase(pendingCodes.begin());
}

void CodeEngine::TrimPendingTo(Code code) {
  if (!IsPending(code)) {
    pendingCodes.clear();
    return;
  }
  while (pendingCodes.front().code != code) PopPendingFront();
}

void CodeEngine::RemovePending(Code code) {
  auto at = std::find_if(pendingCodes.begin(), pendingCodes.end(),
                         [&](const CodePair& p) { return p.code == code; });
  if (at != pendingCodes.end()) pendingCodes.erase(at);
}

size_t CodeEngine::SetPendingOpening(Code code, const std::string& opening) {
  size_t count = 0;
  for (CodePair& p : pendingCodes) {
    if (p.code == code) {
      p.opening = opening;
      ++count;
    }
  }
  return count;
}

void CodeEngine::RequeueInner(Code code) {
  if (IsPending(code)) return;
  // Each open entry is asked for again at most once, and what is queued
  // counts against the limit: ending a code over and over (\b0 \b0 ...)
  // cannot grow the pending list.
  for (OpenCode& e : openCodes) {
    if (e.code == code) break;
    if (e.status == Status::kK || e.requeued) continue;
    if (AtCodeLimit()) break;
    e.requeued = true;
    PushPendingFront(e.code, e.opening);
  }
}

void CodeEngine::MarkClose(Code code, std::optional<Status> kept) {
  for (OpenCode& e : openCodes) {
    if (e.code == code && e.status != kept) e.status = Status::kK;
  }
}

void CodeEngine::MarkCloseAll(std::optional<Status> kept) {
  for (OpenCode& e : openCodes) {
    if (e.status != kept) e.status = Status::kK;
  }
}

void CodeEngine::MarkActive(Code code) {
  // Only an entry whose opening is written can be active; one not written
  // yet stays to be opened.
  for (OpenCode& e : openCodes) {
    if (e.code == code && e.written) e.status = Status::kA;
  }
}

std::string_view CodeEngine::OuterFontOpening() const {
  for (auto e = openCodes.rbegin(); e != openCodes.rend(); ++e) {
    if (e->code == Code::kFont) return e->opening;
  }
  return {};
}

void CodeEngine::OpenPending() {
  if (pendingCodes.empty()) return;
  if (IsPending(Code::kListItem)) {
    // Moves a list item to the front of the pending list.
    for (size_t i = pendingCodes.size() - 1; i >= 1; --i) {
      if (pendingCodes[i].code == Code::kListItem) {
        pendingCodes[i] = pendingCodes[i - 1];
        pendingCodes[i - 1] = {Code::kListItem, "<li>"};
      }
    }
  }
  // The last pending pair becomes the innermost entry.
  const size_t n = pendingCodes.size();
  openCodes.insert(openCodes.begin(), n, OpenCode{});
  for (size_t i = 0; i < n; ++i) {
    CodePair& p = pendingCodes[n - 1 - i];
    openCodes[i] = {p.code, std::move(p.opening), IsGroupLevel(p.code) ? Status::kPG : Status::kP};
  }
  pendingCodes.clear();
}

void CodeEngine::WriteOpening(OpenCode& entry, std::string& out) {
  if (entry.status == Status::kP) {
    entry.status = Status::kA;
  } else if (entry.status == Status::kPG) {
    entry.status = Status::kG;
  } else {
    return;
  }
  // An empty opening (a font code with nothing to set) writes no tag, so
  // it has none to close either.
  if (entry.opening.empty()) return;
  out += entry.opening;
  entry.written = true;
  entry.writtenAt = ++writes_;
}

std::string CodeEngine::OpenAll() {
  const uint64_t first = writes_ + 1;
  std::string out;
  for (size_t i = openCodes.size(); i-- > 0;) WriteOpening(openCodes[i], out);
  KeepWritingOrder(first);
  return out;
}

std::string CodeEngine::OpenUpTo(Code stop) {
  const uint64_t first = writes_ + 1;
  std::string out;
  for (OpenCode& e : openCodes) {
    if (e.code == stop) break;
    WriteOpening(e, out);
  }
  KeepWritingOrder(first);
  return out;
}

void CodeEngine::KeepWritingOrder(uint64_t firstOfThisCall) {
  const auto fresh = std::stable_partition(openCodes.begin(), openCodes.end(), [&](const OpenCode& e) {
    return e.written && e.writtenAt >= firstOfThisCall;
  });
  std::sort(openCodes.begin(), fresh,
            [](const OpenCode& a, const OpenCode& b) { return a.writtenAt > b.writtenAt; });
}

std::string CodeEngine::CloseCodes() {
  const std::string_view outer = OuterFontOpening();
  if (fontTag != outer) {
    MarkClose(Code::kFont);
    if (!fontTag.empty() && SetPendingOpening(Code::kFont, fontTag) == 0)
      PushPendingBack(Code::kFont, fontTag);
  } else if (!IsPending(Code::kListItem)) {
    // The open font is the one asked for: it stays open, and is not opened
    // again inside itself (a colour asked for again, over and over, would
    // nest one more font each time).
    MarkActive(Code::kFont);
    RemovePending(Code::kFont);
  }
  size_t k = openCodes.size();
  for (size_t i = openCodes.size(); i-- > 0;) {
    if (openCodes[i].status == Status::kK) {
      k = i;
      break;
    }
  }
  if (k == openCodes.size()) return {};
  // Closing one code closes every code inside it; those not meant to close
  // are asked for again.
  std::string out;
  for (size_t i = 0; i <= k; ++i) {
    OpenCode& e = openCodes[i];
    if (!e.written) continue;
    out += Closing(e.code);
    if (e.code == Code::kListItem) out += lineTerminator;
    e.written = false;
  }
  for (size_t j = k + 1; j-- > 0;) {
    OpenCode& e = openCodes[j];
    if (e.status != Status::kK && !IsPending(e.code)) PushPendingBack(e.code, e.opening);
    e.status = Status::kK;
  }
  return out;
}

void CodeEngine::CompactOpen() {
  std::erase_if(openCodes, [](const OpenCode& e) { return e.status == Status::kK; });
}

std::string CodeEngine::AllClosings() const {
  std::string out;
  for (const OpenCode& e : openCodes) {
    if (e.written) out += Closing(e.code);
  }
  return out;
}

}  // namespace rtf2html
