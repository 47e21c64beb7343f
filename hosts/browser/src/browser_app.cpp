/*
 * Runs the browser window for a line-based script: Start installs the script-or-person interaction
 * provider, starts COM and cross-process messages, makes the frame, rebar strip and page view,
 * then loads bands and helper objects. RunCommand parses one line, dispatches it to a per-command
 * method that acts through the band's windows, the WebBrowser or the scripted interaction, and
 * prints exactly one reply through Say. Pump drains the thread's queue through Deliver, which
 * offers keys to the focused band and to dialogs first. page_seen_ is cleared whenever the page
 * may have changed, and the next Pump redraws the page view from it. Stop undoes Start in reverse
 * and may run more than once.
 */
#include "browser_app.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "com/variant_value.h"
#include "ui/cross_process.h"
#include "ui/menus.h"
#include "win32/dialog.h"
#include "win32/ole_drop.h"
#include "win32/toolbar.h"

namespace browserhost {
namespace {

constexpr const char* kFrameClass = "BrowserFrame";
constexpr const char* kRebarClass = "ReBarWindow32";
// Height of the band strip; FrameProc and Start both place the page directly below it.
constexpr int kRebarHeight = 30;

// The toolbar's buttons by the names a script uses.
struct ButtonName {
  const char* name;
  int command;
};
constexpr ButtonName kButtons[] = {
    {"product", 10768}, {"dial", 32782}, {"options", 32781}, {"show-hide", 32783}, {"showhide", 32783}};

struct KeyName {
  const char* name;
  UINT vk;
};
constexpr KeyName kKeys[] = {{"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"down", VK_DOWN}, {"up", VK_UP},
                             {"tab", VK_TAB},      {"delete", VK_DELETE}, {"back", VK_BACK}};

struct AnswerName {
  const char* name;
  int id;
};
constexpr AnswerName kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The browser's window: the band area along its top, the page below it.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Only WM_SIZE is handled: each child of the rebar class gets the top strip and every other
  // child gets the rest, so for a 1000x20 client the page view gets height max(0, 20-30) = 0
  // rather than a negative size.
  if (msg == WM_SIZE) {
    const int width = LOWORD(lparam), height = HIWORD(lparam);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == kRebarClass) {
        MoveWindow(child, 0, 0, width, kRebarHeight, TRUE);
      } else {
        MoveWindow(child, 0, kRebarHeight, width, std::max(0, height - kRebarHeight), TRUE);
      }
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void RegisterClassWith(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  // RegisterClassA's result is ignored, so a second Start in one process reuses the class.
  RegisterClassA(&wc);  // already there is fine
}

bool ContainsNoCase(const std::string& text, const char* part) {
  std::string a = text, b = part;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // std::getline drops a trailing empty field, so "Caption|text|" would yield two parts; adding
  // one here gives three, with an empty last part.
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

// The first window below `root` (depth first) whose class name holds `part`.
HWND FindByClass(HWND root, const char* part) {
  // Searches the snapshot's children depth first, testing each child before its own descendants,
  // with a case-insensitive substring match on the class name.
  kt::ui::WindowSnapshot s;
  if (!root || !kt::ui::GetWindowSnapshot(root, &s)) return nullptr;
  for (HWND child : s.children) {
    if (ContainsNoCase(ClassOf(child), part)) return child;
    if (HWND found = FindByClass(child, part)) return found;
  }
  return nullptr;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

// Script problems the interaction layer reports are printed on one line as "unexpected ...".
BrowserApp::BrowserApp(std::FILE* out)
    : out_(out), script_([this](const std::string& message) { Say("unexpected " + OneLine(message)); }) {}

BrowserApp::~BrowserApp() { Stop(); }

void BrowserApp::Say(const std::string& text) {
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

// The provider is installed first so that any box or dialog raised while COM, the bands or the
// helpers start is already routed to the script or the person.
bool BrowserApp::Start() {
  // On a display, boxes and dialogs the script has nothing for wait for the person.
  previous_provider_ = kt::ui::SetInteractionProvider(&provider_);
  provider_.SetPerson(previous_provider_);
  provider_installed_ = true;
  // A dialog nobody scripted is ended after a while instead of hanging the browser.
  script_.SetStuckLimit(std::chrono::seconds(10));
  // com_ and cross_ record what succeeded so that Stop undoes only those steps, including after an
  // early false return here.
  com_ = SUCCEEDED(CoInitialize(nullptr));
  cross_ = kt::ui::StartCrossProcessMessages();
  if (!com_ || !cross_) return false;
  RegisterClassWith(kFrameClass, FrameProc);
  RegisterClassWith(kRebarClass, PlainProc);
  frame_ = CreateWindowExA(0, kFrameClass, "Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700,
                           nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  if (frame_) GetClientRect(frame_, &client);
  rebar_ = CreateWindowExA(0, kRebarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, kRebarHeight,
                           frame_, nullptr, nullptr, nullptr);
  if (!frame_ || !rebar_) return false;
  // The page view fills the client area below the band strip, with its bottom kept at least
  // kRebarHeight.
  page_view_ = std::make_unique<PageView>(
      frame_, RECT{0, kRebarHeight, client.right, std::max<LONG>(kRebarHeight, client.bottom)},
      [this](const ComPtr<IHTMLElement>& link) {
        // A link a person clicked that leads nowhere is told on standard
        // error: standard output answers the script's commands only.
        const std::string outcome = Follow(link);
        if (outcome.rfind("error ", 0) == 0) std::fprintf(stderr, "browser: %s\n", outcome.c_str());
      });
  browser_ = kt::com::Make<WebBrowser>(frame_);
  bands_ = std::make_unique<BandHost>(rebar_, browser_);
  // This is wired before the helpers load, so a helper that calls ShowBrowserBar while being sited
  // reaches a loaded band.
  browser_->on_show_bar = [this](const std::string& clsid, bool show) { bands_->ShowBand(clsid, show); };
  std::vector<std::string> errors;
  bands_->LoadBands(&errors);
  // Helper objects come once the bands are there: one may ask for a band to be shown.
  helpers_ = std::make_unique<HelperHost>(browser_);
  helpers_->LoadHelpers(&errors);
  // Failures from both bands and helpers are printed only after both have loaded, and they do not
  // make Start return false.
  for (const std::string& error : errors) Say("error " + error);
  Pump();
  return true;
}

// Every step checks and clears its own state, so Stop is safe to call again, including from the
// destructor after an explicit call.
void BrowserApp::Stop() {
  if (bands_) {
    // Helpers lose their sites before the bands, and the queue is pumped while both objects still
    // exist, so messages that unsiting posts are handled before the hosts are released.
    browser_->Quit();
    if (helpers_) helpers_->UnloadHelpers();
    bands_->UnloadBands();
    Pump();
    helpers_.reset();
    bands_.reset();
  }
  browser_ = nullptr;
  page_view_.reset();
  if (frame_) {
    DestroyWindow(frame_);
    frame_ = rebar_ = nullptr;
  }
  if (cross_) {
    kt::ui::StopCrossProcessMessages();
    cross_ = false;
  }
  if (com_) {
    CoUninitialize();
    com_ = false;
  }
  // The interaction provider is restored last, so boxes raised anywhere during shutdown still
  // reach the script or the person.
  if (provider_installed_) {
    kt::ui::SetInteractionProvider(previous_provider_);
    provider_.SetPerson(nullptr);
    previous_provider_ = nullptr;
    provider_installed_ = false;
  }
}

void BrowserApp::Deliver(MSG& msg) {
  // The page may change with anything but the program's own tick.
  if (msg.hwnd || msg.message != WM_TIMER) page_seen_ = false;
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    // Keys go to the band that has the focus first, as the browser does.
    if (bands_ && bands_->TranslateKey(&msg)) return;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    // Tab, Enter and Escape reach a dialog's controls only through IsDialogMessageA, so keys
    // inside a window of the dialog class are routed there instead of being dispatched directly.
    if (root && ClassOf(root) == WC_DIALOG && IsDialogMessageA(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void BrowserApp::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT removed here is dropped rather than delivered.
    if (msg.message == WM_QUIT) continue;
    Deliver(msg);
  }
  // The page view is redrawn at most once per Pump, and only after the queue is empty.
  if (!page_seen_ && page_view_ && browser_) {
    page_seen_ = true;
    page_view_->Show(browser_->Page());
  }
}

HWND BrowserApp::BandWindow() const {
  if (!bands_ || bands_->Bands().empty()) return nullptr;
  // Only the first loaded band is used for typing, dropping and pressing buttons.
  return bands_->Bands().front().window;
}

HWND BrowserApp::ComboBox() const { return FindByClass(BandWindow(), "ComboBox"); }

HWND BrowserApp::ComboEdit() const {
  HWND combo = ComboBox();
  HWND edit = combo ? GetWindow(combo, GW_CHILD) : nullptr;
  // For a drop-down combo box the first child is its edit control; when there is none, the combo
  // box itself is used.
  return edit ? edit : combo;
}

bool BrowserApp::RunCommand(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty() || line[0] == '#') return true;
  size_t space = line.find(' ');
  std::string command = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  // "quit" returns before any output or pump; every other command prints one reply, marks the page
  // stale and pumps afterwards.
  if (command == "quit") return false;
  page_seen_ = false;
  if (command == "load") {
    Load(rest);
  } else if (command == "reload") {
    std::string error;
    Say(browser_->Reload(&error) == NavigateResult::Loaded ? "reloaded" : "error " + error);
  } else if (command == "click") {
    Click(rest);
  } else if (command == "type") {
    Type(rest);
  } else if (command == "key") {
    Key(rest);
  } else if (command == "drop") {
    Drop(rest);
  } else if (command == "press") {
    Press(rest);
  } else if (command == "pick") {
    // A non-numeric argument gives strtoul's 0, which is queued as item 0.
    kt::ui::QueuePopupPick(static_cast<UINT>(std::strtoul(rest.c_str(), nullptr, 10)));
    Say("ok");
  } else if (command == "bar") {
    Bar(rest);
  } else if (command == "answer") {
    Answer(rest);
  } else if (command == "dialog") {
    Dialog(rest);
  } else if (command == "save") {
    Save(rest);
  } else if (command == "dump") {
    Dump();
  } else {
    Say("error unknown command " + command);
  }
  Pump();
  return true;
}

void BrowserApp::Load(const std::string& where) {
  std::string error;
  switch (browser_->Navigate(kt::com::Utf16FromUtf8(where), &error)) {
    case NavigateResult::Loaded:
      Say("loaded " + browser_->Location());
      break;
    case NavigateResult::Cancelled:
      Say("cancelled " + where);
      break;
    case NavigateResult::Failed:
      Say("error " + error);
      break;
  }
}

void BrowserApp::Click(const std::string& text) {
  kt::browser::HtmlDocument* page = browser_->Page();
  ComPtr<IHTMLElement> link = page ? page->FindLink(kt::com::Utf16FromUtf8(text), 0) : nullptr;
  if (!link) {
    Say("error no link " + text);
    return;
  }
  Say(Follow(link));
}

std::string BrowserApp::Follow(const ComPtr<IHTMLElement>& link) {
  // Counters and the shown page are recorded before the click. Afterwards, a changed page takes
  // precedence over a new cancellation, and a cancellation over a new failure; if nothing changed
  // the result is "stayed".
  const int cancellations = browser_->Cancellations();
  const int failures = browser_->Failures();
  const ComPtr<kt::browser::HtmlDocument> shown(browser_->Page());
  link->click();
  page_seen_ = false;
  Pump();
  if (browser_->Page() != shown.Get()) return "navigated " + browser_->Location();
  if (browser_->Cancellations() != cancellations) return "cancelled " + browser_->LastCancelled();
  if (browser_->Failures() != failures) return "error " + browser_->LastFailure();
  return "stayed";
}

void BrowserApp::Type(const std::string& text) {
  HWND edit = ComboEdit();
  if (!edit) {
    Say("error no combo box");
    return;
  }
  SetFocus(edit);
  // Selecting all the text makes the posted characters replace it; with empty text, one backspace
  // deletes the selection and leaves the box empty.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  if (text.empty()) PostMessageA(edit, WM_CHAR, VK_BACK, 1);
  for (char c : text) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  Pump();
  Say("typed");
}

void BrowserApp::Key(const std::string& name) {
  for (const KeyName& key : kKeys) {
    if (strcasecmp(key.name, name.c_str()) != 0) continue;
    HWND target = GetFocus();
    if (!target) target = frame_;
    PostMessageA(target, WM_KEYDOWN, key.vk, 1);
    // Key-up lParam: repeat count 1 with the previous-state and transition bits set, as for a real
    // key release.
    PostMessageA(target, WM_KEYUP, key.vk, static_cast<LPARAM>(0xC0000001u));
    Pump();
    Say("pressed " + name);
    return;
  }
  Say("error unknown key " + name);
}

void BrowserApp::Drop(const std::string& text) {
  HWND combo = ComboBox();
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = combo ? kt::ui::DropText(combo, text, &effect) : E_FAIL;
  // A combo box that is not a registered drop target gets a second attempt on its edit control.
  if (hr == DRAGDROP_E_NOTREGISTERED && combo) hr = kt::ui::DropText(ComboEdit(), text, &effect);
  Pump();
  Say(SUCCEEDED(hr) ? "dropped" : "error drop refused");
}

void BrowserApp::Press(const std::string& button) {
  // A known button name overrides the number; a name that is neither known nor numeric gives
  // command 0, which normally has no button and produces the error.
  int command = std::atoi(button.c_str());
  for (const ButtonName& b : kButtons) {
    if (strcasecmp(b.name, button.c_str()) == 0) command = b.command;
  }
  HWND toolbar = BandWindow();
  LRESULT index = toolbar ? SendMessageA(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0) : -1;
  RECT r{};
  if (index < 0 ||
      !SendMessageA(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) {
    Say("error no button " + button);
    return;
  }
  // The click is posted at the centre of the button's rectangle, in toolbar client coordinates.
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(toolbar, WM_LBUTTONUP, 0, at);
  Pump();
  Say("pressed " + button);
}

// bar <band CLSID> <on|off>: the user switches a band on or off.
void BrowserApp::Bar(const std::string& spec) {
  // "bar {X} on" gives clsid {X} and state "on"; with no space the state is empty and the command
  // is refused.
  const size_t space = spec.find(' ');
  const std::string clsid = spec.substr(0, space);
  const std::string state = space == std::string::npos ? "" : spec.substr(space + 1);
  if (state != "on" && state != "off") {
    Say("error bar needs a band and on or off");
    return;
  }
  Say(bands_->SwitchBand(clsid, state == "on") ? "bar " + clsid + " " + state
                                               : "error cannot switch band " + clsid);
}

// answer <caption>|<text or empty for any>|<ok|cancel|yes|no|number>
void BrowserApp::Answer(const std::string& spec) {
  std::vector<std::string> parts = Split(spec, '|');
  if (parts.size() != 3) {
    Say("error answer needs caption|text|button");
    return;
  }
  // A button given as a number is used as that id; a known name replaces it with the standard
  // dialog result id.
  int answer = std::atoi(parts[2].c_str());
  for (const AnswerName& a : kAnswers) {
    if (strcasecmp(a.name, parts[2].c_str()) == 0) answer = a.id;
  }
  script_.ExpectBox(parts[0], parts[1], answer);
  Say("ok");
}

// dialog <caption>|click|<id>, <caption>|set|<id>|<text>, <caption>|check|<id>|<0 or 1>:
// one step in the next modal dialog of that caption.
void BrowserApp::Dialog(const std::string& spec) {
  std::vector<std::string> parts = Split(spec, '|');
  if (parts.size() < 3) {
    Say("error dialog needs caption|action|id");
    return;
  }
  auto step =
      kt::ui::DialogControlStep(parts[1], std::atoi(parts[2].c_str()), parts.size() > 3 ? parts[3] : "");
  if (!step) {
    Say("error unknown dialog action " + parts[1]);
    return;
  }
  script_.OnModal(parts[0], std::move(step));
  Say("ok");
}

void BrowserApp::Save(const std::string& path) {
  if (!browser_->Page()) {
    Say("error no page");
    return;
  }
  Say(SUCCEEDED(browser_->Page()->SaveFile(path)) ? "saved " + path : "error cannot write " + path);
}

void BrowserApp::DumpWindow(HWND window, int depth) {
  kt::ui::WindowSnapshot s;
  if (!kt::ui::GetWindowSnapshot(window, &s)) return;
  // Two spaces of indent per level; toolbar buttons are indented one level deeper than their
  // toolbar.
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += "control " + s.class_name + " id " + std::to_string(s.id) + " text \"" + OneLine(s.text) + "\"";
  if (s.visible) line += " visible";
  if (s.enabled) line += " enabled";
  if (s.focused) line += " focused";
  Say(line);
  if (ContainsNoCase(s.class_name, "Toolbar")) {
    LRESULT count = SendMessageA(window, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      TBBUTTON button{};
      if (!SendMessageA(window, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)))
        continue;
      char state[8];
      // fsState is printed as two hex digits, for example 0x04.
      std::snprintf(state, sizeof state, "0x%02X", button.fsState);
      Say(std::string(static_cast<size_t>(depth) * 2 + 2, ' ') + "button " +
          std::to_string(button.idCommand) + " state " + state);
    }
  }
  for (HWND child : s.children) DumpWindow(child, depth + 1);
}

void BrowserApp::Dump() {
  Say("url " + browser_->Location());
  Say("status " + OneLine(browser_->StatusText()));
  for (const LoadedBand& band : bands_->Bands()) {
    Say("band " + band.clsid + " actual " + std::to_string(band.info.ptActual.x) + "x" +
        std::to_string(band.info.ptActual.y) + (band.shown ? " shown" : " hidden") +
        (*band.has_focus ? " focus" : ""));
    if (band.window) DumpWindow(band.window, 1);
  }
  for (const LoadedHelper& helper : helpers_->Helpers()) Say("helper " + helper.clsid);
  std::vector<kt::ui::MessageBoxRecord> boxes = script_.Boxes();
  // Boxes the script answered come first, followed by those the person answered on the display.
  for (const kt::ui::MessageBoxRecord& box : provider_.PersonBoxes()) boxes.push_back(box);
  for (const kt::ui::MessageBoxRecord& box : boxes) {
    Say("box " + OneLine(box.caption) + "|" + OneLine(box.text) + "|" + std::to_string(box.answer));
  }
  for (const std::string& url : browser_->NewWindows()) Say("newwindow " + url);
  Say("page");
  // The page HTML is written unchanged between the "page" and "end page" lines, so it may span
  // several lines.
  if (browser_->Page()) std::fputs((browser_->Page()->Html()).c_str(), out_);
  Say("end page");
  Say("end dump");
}

}  // namespace browserhost
