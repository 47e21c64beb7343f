/*
 * Looks up handlers by walking a chain of static message-map tables, from the most derived class
 * out to its bases, and runs the first WM_COMMAND match. Each table ends with an entry whose
 * message is 0, and a null base link ends the chain.
 */
#include "afx/wnd.h"

// The root of every chain. Its table holds only the terminating entry and it has no base, so a
// lookup that reaches it ends.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Entries with a registered-message pointer match only when that value is non-zero and equals
// message, and they never fall through to the other checks. For WM_COMMAND, WM_NOTIFY and
// reflected messages the code must also match, and the id must lie in [nID, nLastID] except for
// reflected ones. Earlier tables win.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  const bool reflected = message >= WM_REFLECT_BASE && message < WM_REFLECT_BASE + WM_USER;
  const bool keyed = message == WM_COMMAND || message == WM_NOTIFY || reflected;
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e) {
      if (e->pnRegistered) {
        if (*e->pnRegistered != 0 && *e->pnRegistered == message) return e;
        continue;
      }
      if (e->nMessage != message) continue;
      if (!keyed) return e;
      if (e->nCode != code) continue;
      if (reflected || (id >= e->nID && id <= e->nLastID)) return e;
    }
  }
  return nullptr;
}

// The handler gets the id in the low word of wParam and the code in the high word. The answer is
// TRUE whenever a handler ran.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
  const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  e->pfn(this, MAKEWPARAM(nID, nCode), 0);
  return TRUE;
}
