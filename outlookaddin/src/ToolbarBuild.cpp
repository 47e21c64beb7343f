// Building the add-in's bar in an explorer or an item window. Each step that
// fails is skipped; a control whose Add failed stays null and the steps on it
// fail in turn.
#include "AddinConnection.h"
#include "ComCalls.h"
#include "ToolbarLayout.h"
#include "modGlobals.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

namespace {

namespace bar = kt::office::bardispid;
using kt::office::msoButtonCaption;
using kt::office::msoButtonIcon;
using kt::office::msoButtonIconAndCaption;
using kt::office::msoControlButton;
using kt::office::msoControlPopup;

constexpr long kProtection = kt::office::msoBarNoCustomize + kt::office::msoBarNoChangeDock;

struct DialSpec {
  const char* caption;
  const char* tag;
};
// In position order; they are added in the reverse order.
constexpr DialSpec kDialSpecs[kDialButtons] = {{"Business 1", "Dial Business 1"},
                                               {"Business 2", "Dial Business 2"},
                                               {"Mobile", "Dial Mobile"},
                                               {"Home", "Dial Home"},
                                               {"Other", "Dial Other"}};

std::string OnAction() { return "<!" + gProgId + ">"; }

// Whether the window already has a bar named gAppName. The explorer counts a
// failure to count or to read a name as a bar found; the item window counts
// an unreadable count as no bars and an unreadable name as a bar found.
bool HasAddinBar(IDispatch* bars, WindowKind kind) {
  long count = 0;
  if (!GetLongProp(bars, bar::kCount, &count)) return kind == WindowKind::Explorer;
  for (long i = 1; i <= count; ++i) {
    ComPtr<IDispatch> item = GetObjectProp(bars, bar::kItem, {Variant(static_cast<int>(i))});
    std::string name;
    if (!item || !GetTextProp(item.Get(), bar::kBarName, &name)) return true;
    if (name == modGlobals::gAppName) return true;
  }
  return false;
}

// A button added first in `controls` (Before 1), temporary, with Parameter
// `key` (none when `key` is missing).
ComPtr<IDispatch> AddControl(IDispatch* controls, long type, const Variant& parameter) {
  return CallForObject(
      controls, bar::kControlsAdd,
      {Variant(static_cast<int>(type)), Variant::Missing(), parameter, Variant(1), Variant(true)});
}

void Set(IDispatch* control, DISPID dispid, const Variant& value) { PutProp(control, dispid, value); }

// Style 3 or 2 as asked; when it reads back as 3 the button gets `face`.
void StyleWithFace(IDispatch* button, long style, const char* face, std::string* clip) {
  Set(button, bar::kStyle, Variant(static_cast<int>(style)));
  long readBack = 0;
  if (GetLongProp(button, bar::kStyle, &readBack) && readBack == msoButtonIconAndCaption)
    PasteButtonFace(button, face, clip);
}

void Log(WindowKind kind, const std::string& text) {
  if (kind == WindowKind::Explorer) modGlobals::WriteLog(text);
}

}  // namespace

bool BuildToolbar(IDispatch* window, WindowKind kind, std::int16_t key, ToolbarControls* c) {
  const bool explorer = kind == WindowKind::Explorer;
  Log(kind, "**CreateNewToolbar()**");
  ComPtr<IDispatch> bars = GetObjectProp(window, kt::outlook::dispid::kCommandBars);
  if (HasAddinBar(bars.Get(), kind)) {
    Log(kind, "Toolbar exists");
    Log(kind, "**End CreateNewToolbar()**");
    return false;
  }

  const bool popupLayout = modGlobals::gPopupMenusSupported && modGlobals::gUsePopupMenus == 1;
  const bool popups = modGlobals::gPopupMenusSupported;
  const Variant keyParam(static_cast<SHORT>(key));
  std::string clip;  // the user's clipboard text, kept across the faces

  // Step 3: the bar.
  c->qvToolbar =
      CallForObject(bars.Get(), bar::kAdd,
                    {Variant(modGlobals::gAppName), Variant(static_cast<int>(kt::office::msoBarTop)),
                     Variant(false), Variant(true)});
  IDispatch* qv = c->qvToolbar.Get();
  Set(qv, bar::kProtection, Variant(static_cast<int>(kProtection)));
  if (explorer) {
    Set(qv, bar::kRowIndex, Variant(modGlobals::gTBRowIdx));
    Set(qv, bar::kBarLeft, Variant(modGlobals::gTBLeft));
  } else {
    Set(qv, bar::kRowIndex, Variant(static_cast<int>(kt::office::msoBarRowLast)));
  }
  ComPtr<IDispatch> barControls = GetObjectProp(qv, bar::kControls);

  // Step 4: the container of positions 1 to 6.
  ComPtr<IDispatch> container = barControls;
  if (popupLayout) {
    c->mainPopup = CallForObject(barControls.Get(), bar::kControlsAdd,
                                 {Variant(static_cast<int>(msoControlPopup)), Variant::Missing(),
                                  Variant::Missing(), Variant::Missing(), Variant(true)});
    Set(c->mainPopup.Get(), bar::kCaption, Variant(modGlobals::gAppName));
    Set(c->mainPopup.Get(), bar::kTag, Variant(kPopupTag));
    container = GetObjectProp(c->mainPopup.Get(), bar::kControls);
  }
  IDispatch* box = container.Get();

  // Step 5: position 6.
  if (explorer) {
    c->optionsButton = AddControl(box, msoControlButton, keyParam);
    IDispatch* b = c->optionsButton.Get();
    Set(b, bar::kBeginGroup, Variant(true));
    Set(b, bar::kCaption, Variant(modGlobals::gAppName + " Options"));
    Set(b, bar::kVisible, Variant(true));
    Set(b, bar::kTag, Variant("Options Button"));
    Set(b, bar::kStyle, Variant(static_cast<int>(msoButtonIconAndCaption)));
    Set(b, bar::kOnAction, Variant(OnAction()));
    PasteButtonFace(b, "options.bmp", &clip);
  }

  // Step 6 (and the item window's position 6, made the same way).
  auto addBlank = [&](ComPtr<IDispatch>* member) {
    *member = AddControl(box, msoControlButton, keyParam);
    IDispatch* b = member->Get();
    Set(b, bar::kCaption, Variant(""));
    Set(b, bar::kTag, Variant(""));
    Set(b, bar::kEnabled, Variant(false));
    Set(b, bar::kStyle, Variant(static_cast<int>(msoButtonCaption)));
    Set(b, bar::kVisible, Variant(false));
  };
  if (!explorer) addBlank(&c->flagButton);
  addBlank(&c->blankButton);

  // Step 7: position 4.
  {
    c->launchButton = AddControl(box, msoControlButton, keyParam);
    IDispatch* b = c->launchButton.Get();
    Set(b, bar::kCaption, Variant(popupLayout ? "Launch " + modGlobals::gAppName : modGlobals::gAppName));
    Set(b, bar::kVisible, Variant(true));
    Set(b, bar::kTag, Variant("Launch Button"));
    Set(b, bar::kOnAction, Variant(OnAction()));
    StyleWithFace(b, popupLayout ? msoButtonIconAndCaption : msoButtonCaption, "phone.bmp", &clip);
  }

  // Step 8: position 3.
  {
    c->addButton = AddControl(box, msoControlButton, keyParam);
    IDispatch* b = c->addButton.Get();
    Set(b, bar::kCaption, Variant("Add Party"));
    Set(b, bar::kVisible, Variant(false));
    Set(b, bar::kTag, Variant("Add Button"));
    Set(b, bar::kOnAction, Variant(OnAction()));
    StyleWithFace(b, popupLayout || popups ? msoButtonIconAndCaption : msoButtonCaption, "addparty.bmp",
                  &clip);
  }

  // Step 9: position 2, without Parameter.
  {
    IDispatch* target = popupLayout ? box : barControls.Get();
    c->dialPopup = AddControl(target, popups ? msoControlPopup : msoControlButton, Variant::Missing());
    IDispatch* b = c->dialPopup.Get();
    Set(b, bar::kCaption, Variant("Dial Party"));
    Set(b, bar::kVisible, Variant(false));
    Set(b, bar::kTag, Variant("Dial Popup"));
  }

  // Step 10: position 1, and the bar's own phone icon in the popup layout.
  c->selEntryId = AddControl(box, msoControlButton, keyParam);
  if (popupLayout) {
    Set(c->selEntryId.Get(), bar::kEnabled, Variant(false));
    Set(c->selEntryId.Get(), bar::kVisible, Variant(false));
    c->iconButton = AddControl(barControls.Get(), msoControlButton, keyParam);
    IDispatch* b = c->iconButton.Get();
    Set(b, bar::kEnabled, Variant(true));
    Set(b, bar::kVisible, Variant(true));
    Set(b, bar::kStyle, Variant(static_cast<int>(msoButtonIcon)));
    PasteButtonFace(b, "phone.bmp", &clip);
  } else {
    IDispatch* b = c->selEntryId.Get();
    Set(b, bar::kEnabled, Variant(true));
    Set(b, bar::kVisible, Variant(true));
    Set(b, bar::kStyle, Variant(static_cast<int>(msoButtonIcon)));
    PasteButtonFace(b, "phone.bmp", &clip);
  }
  Set(c->selEntryId.Get(), bar::kCaption, Variant(""));
  Set(c->selEntryId.Get(), bar::kTag, Variant(""));

  // Step 11: the dial buttons, added Other first so they read Business 1 .. Other.
  if (popups) {
    ComPtr<IDispatch> dialControls = GetObjectProp(c->dialPopup.Get(), bar::kControls);
    for (int i = kDialButtons - 1; i >= 0; --i) {
      c->dial[static_cast<std::size_t>(i)] = AddControl(dialControls.Get(), msoControlButton, keyParam);
      IDispatch* b = c->dial[static_cast<std::size_t>(i)].Get();
      Set(b, bar::kCaption, Variant(kDialSpecs[i].caption));
      Set(b, bar::kTag, Variant(kDialSpecs[i].tag));
      Set(b, bar::kVisible, Variant(false));
      Set(b, bar::kOnAction, Variant(OnAction()));
    }
  }

  // Step 12.
  if (explorer) Set(qv, bar::kBarEnabled, Variant(true));
  Set(qv, bar::kBarVisible, Variant(true));
  Log(kind, "Toobar created.");
  Log(kind, "**End CreateNewToolbar()**");
  return true;
}

}  // namespace tessaroval_addin
