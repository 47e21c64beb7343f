// Windows: handles, relations, state, focus, subclassing and destruction.
#include <unistd.h>

#include <string>
#include <vector>

#include "ui_test_root.h"
#include "win32/dialog.h"
#include "win32/thread.h"

namespace {

// Records the messages a window gets (number and wParam), then does the default.
struct Recorder {
  // The log is a function-local static, so every Recorder window in the process writes to one
  // shared list. SetUp clears it before each test, and tests clear it again just before the step
  // they examine.
  static std::vector<std::pair<UINT, WPARAM>>& Log() {
    static std::vector<std::pair<UINT, WPARAM>> log;
    return log;
  }
  // Each message is logged before default handling, so the log also holds whatever the system
  // sends during creation, showing and activation.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Log().emplace_back(msg, wparam);
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
  // Keeps only the message numbers, in arrival order, and drops wParam so tests can compare
  // sequences directly.
  static std::vector<UINT> Numbers() {
    std::vector<UINT> out;
    for (auto& [msg, w] : Log()) out.push_back(msg);
    return out;
  }
  // Called in every SetUp, and the result of RegisterClassA is not checked. The zeroed WNDCLASSA
  // gives the class no extra window bytes, which TextPropertiesUserDataAndExtraValues relies on.
  static void Register() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "KtRecorder";
    RegisterClassA(&wc);
  }
};

class WindowTest : public UiTest {
 protected:
  // The base fixture is set up first so the UI root exists before a class is registered. The log
  // is cleared last so nothing from an earlier test remains.
  void SetUp() override {
    UiTest::SetUp();
    Recorder::Register();
    Recorder::Log().clear();
  }
  // Every test that uses TopLevel relies on this 400×300 window at (100, 50). The geometry and
  // restore checks derive their expected numbers from these values.
  HWND TopLevel(const char* caption, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    return CreateWindowExA(0, "KtRecorder", caption, style, 100, 50, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
  }
  // As the Win32 convention for child windows requires, the control id travels in the HMENU
  // argument. Each child sits at (10, 20) in its parent's client area.
  HWND Child(HWND parent, int id, const char* cls = "KtRecorder", DWORD style = WS_VISIBLE | WS_TABSTOP) {
    return CreateWindowExA(0, cls, "", WS_CHILD | style, 10, 20, 80, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  }
};

TEST_F(WindowTest, HandlesNameTheProcessSlotAndADestroyedHandleStaysDead) {
  HWND main = TopLevel("Main");
  ASSERT_NE(nullptr, main);
  const DWORD value = kt::ui::HwndToValue(main);
  EXPECT_NE(0u, value >> 20) << "the slot of a listening process is never 0";
  EXPECT_FALSE(kt::ui::CrossProcessSocketPath().empty());
  EXPECT_TRUE(IsWindow(main));
  DWORD pid = 0;
  // GetWindowThreadProcessId returns the creating thread and writes the process id through pid.
  // After destruction it returns 0.
  EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(main, &pid));
  EXPECT_EQ(static_cast<DWORD>(getpid()), pid);

  EXPECT_TRUE(DestroyWindow(main));
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(0u, GetWindowThreadProcessId(main, &pid));
  // GetLastError is read immediately after SendMessageA, because a later call may overwrite it.
  EXPECT_EQ(0, SendMessageA(main, WM_USER, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  EXPECT_FALSE(PostMessageA(main, WM_USER, 0, 0));
  HWND next = TopLevel("Next");
  EXPECT_NE(main, next) << "handles are not reused at once";
  // A value that was never handed out as a handle must not pass as a window.
  EXPECT_FALSE(IsWindow(kt::ui::HwndFromValue(0x12345678)));
}

TEST_F(WindowTest, RelationsIdsAndFindWindowByCaption) {
  HWND main = TopLevel("Tessaroval Desktop 3.0");
  HWND a = Child(main, 1011);
  HWND b = Child(main, 1049);
  // The parent argument is the child a, yet the window is WS_POPUP. The checks below expect its
  // owner to become a's top-level window, main.
  HWND popup =
      CreateWindowExA(0, "KtRecorder", "Log In", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(a, GetDlgItem(main, 1011));
  EXPECT_EQ(b, GetDlgItem(main, 1049));
  EXPECT_EQ(nullptr, GetDlgItem(main, 7));
  EXPECT_EQ(1049, GetDlgCtrlID(b));
  EXPECT_EQ(main, GetParent(a));
  EXPECT_EQ(main, GetParent(popup)) << "a pop-up's parent is its owner, the top-level window";
  EXPECT_EQ(main, GetWindow(popup, GW_OWNER));
  EXPECT_TRUE(IsChild(main, a));
  EXPECT_FALSE(IsChild(main, popup));
  // b was created after a, so b follows a among main's children.
  EXPECT_EQ(b, GetWindow(a, GW_HWNDNEXT));
  EXPECT_EQ(main, GetAncestor(a, GA_ROOT));
  // Captions are compared without regard to case. The next check shows that class names are
  // compared the same way.
  EXPECT_EQ(main, FindWindowA(nullptr, "tessaroval desktop 3.0"));
  EXPECT_EQ(popup, FindWindowA("KTRECORDER", "Log In"));
  EXPECT_EQ(nullptr, FindWindowA(nullptr, "Nothing"));
  // The class and the caption must both match, so a matching caption under the wrong class finds
  // nothing.
  EXPECT_EQ(nullptr, FindWindowA("Button", "Log In"));
}

TEST_F(WindowTest, TextPropertiesUserDataAndExtraValues) {
  HWND main = TopLevel("First");
  EXPECT_TRUE(SetWindowTextA(main, "Second"));
  // A 4-byte buffer takes 3 characters and the terminator, so "Second" comes back as "Sec".
  // GetWindowTextLengthA still reports all 6 characters.
  char text[4];
  EXPECT_EQ(3, GetWindowTextA(main, text, sizeof text)) << "cut to the buffer";
  EXPECT_STREQ("Sec", text);
  EXPECT_EQ(6, GetWindowTextLengthA(main));
  int marker = 0;
  EXPECT_TRUE(SetPropA(main, "Owner", &marker));
  // Property names match regardless of case. RemovePropA returns the stored pointer and deletes
  // the property.
  EXPECT_EQ(&marker, GetPropA(main, "OWNER"));
  EXPECT_EQ(&marker, RemovePropA(main, "owner"));
  EXPECT_EQ(nullptr, GetPropA(main, "Owner"));
  SetWindowLongPtrA(main, GWLP_USERDATA, 42);
  EXPECT_EQ(42, GetWindowLongPtrA(main, GWLP_USERDATA));
  // Index 0 addresses the class's extra window bytes, and KtRecorder has none, so the call fails.
  EXPECT_EQ(0, GetWindowLongPtrA(main, 0)) << "the class has no extra bytes";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_INDEX), GetLastError());
  // The dialog class reserves the DWLP_USER slot, which plain KtRecorder windows do not have.
  HWND dialog =
      CreateWindowExA(0, WC_DIALOG, "D", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(dialog, DWLP_USER, 7);
  EXPECT_EQ(7, GetWindowLongPtrA(dialog, DWLP_USER));
}

TEST_F(WindowTest, GeometryOfCaptionedWindowsAndChildren) {
  HWND main = TopLevel("Main");
  HWND child = Child(main, 5);
  RECT r{};
  ASSERT_TRUE(GetClientRect(main, &r));
  // The frame is 3 pixels on each side and the caption 23 pixels. The client area is therefore
  // 400−6 = 394 wide and 300−23−6 = 271 high.
  EXPECT_EQ(400 - 6, r.right);
  EXPECT_EQ(300 - 23 - 6, r.bottom);
  ASSERT_TRUE(GetWindowRect(child, &r));
  // The client origin is at screen (100+3, 50+3+23) = (103, 76), and the child's offset of (10,
  // 20) is added to it.
  EXPECT_EQ(100 + 3 + 10, r.left);
  EXPECT_EQ(50 + 26 + 20, r.top);
  POINT p{0, 0};
  ClientToScreen(main, &p);
  EXPECT_EQ(103, p.x);
  EXPECT_EQ(76, p.y);
  ScreenToClient(main, &p);
  EXPECT_EQ(0, p.x);
  Recorder::Log().clear();
  // MoveWindow changes both position and size here, so exactly WM_MOVE and then WM_SIZE are
  // expected.
  EXPECT_TRUE(MoveWindow(main, 0, 0, 500, 300, TRUE));
  EXPECT_EQ((std::vector<UINT>{WM_MOVE, WM_SIZE}), Recorder::Numbers());
}

TEST_F(WindowTest, MinimiseAndRestoreSendSizeAndKeepTheNormalRectangle) {
  HWND main = TopLevel("Main");
  Recorder::Log().clear();
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(main));
  ASSERT_FALSE(Recorder::Log().empty());
  // The last message of the minimise step must be WM_SIZE with SIZE_MINIMIZED in wParam.
  EXPECT_EQ(std::make_pair(static_cast<UINT>(WM_SIZE), static_cast<WPARAM>(SIZE_MINIMIZED)),
            Recorder::Log().back());
  Recorder::Log().clear();
  ShowWindow(main, SW_RESTORE);
  EXPECT_FALSE(IsIconic(main));
  RECT r{};
  GetWindowRect(main, &r);
  // Restoring brings back the rectangle from before minimising, with left at 100 and width 400 as
  // given by TopLevel.
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(400, r.right - r.left);
  auto restored = std::make_pair(static_cast<UINT>(WM_SIZE), static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_NE(Recorder::Log().end(), std::find(Recorder::Log().begin(), Recorder::Log().end(), restored));
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocusAndLeavesHiddenOrDisabledWindows) {
  HWND main = TopLevel("Main");
  HWND a = Child(main, 1);
  HWND b = Child(main, 2);
  SetFocus(a);
  Recorder::Log().clear();
  // SetFocus returns the window that had focus before.
  EXPECT_EQ(a, SetFocus(b));
  ASSERT_EQ(2u, Recorder::Log().size());
  // a receives WM_KILLFOCUS naming the new focus b, and only then does b receive WM_SETFOCUS
  // naming the old focus a. Recorder does not log the window, so the order and wParam identify
  // each entry.
  EXPECT_EQ(std::make_pair(static_cast<UINT>(WM_KILLFOCUS), reinterpret_cast<WPARAM>(b)), Recorder::Log()[0]);
  EXPECT_EQ(std::make_pair(static_cast<UINT>(WM_SETFOCUS), reinterpret_cast<WPARAM>(a)), Recorder::Log()[1]);
  EXPECT_EQ(b, GetFocus());

  Recorder::Log().clear();
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(main, GetFocus()) << "a hidden child's focus goes to its parent";
  auto numbers = Recorder::Numbers();
  EXPECT_NE(numbers.end(), std::find(numbers.begin(), numbers.end(), static_cast<UINT>(WM_KILLFOCUS)));

  SetFocus(a);
  // Disabling the focused window takes focus away without giving it to anyone. The window stays
  // visible.
  EnableWindow(a, FALSE);
  EXPECT_EQ(nullptr, GetFocus());
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(IsWindowVisible(a));
  ShowWindow(main, SW_HIDE);
  // a's own style is unchanged, but hiding main hides it.
  EXPECT_FALSE(IsWindowVisible(a)) << "visible only with every ancestor";
}

TEST_F(WindowTest, ActivationAndForegroundAreRecorded) {
  HWND one = TopLevel("One");
  HWND two = TopLevel("Two");
  EXPECT_EQ(two, GetActiveWindow()) << "showing a top-level window activates it";
  Recorder::Log().clear();
  EXPECT_TRUE(SetForegroundWindow(one));
  EXPECT_EQ(one, GetForegroundWindow());
  EXPECT_EQ(one, GetActiveWindow());
  auto numbers = Recorder::Numbers();
  // One WM_ACTIVATE deactivates two and one activates one.
  EXPECT_EQ(2, std::count(numbers.begin(), numbers.end(), static_cast<UINT>(WM_ACTIVATE)));
  HWND popup = CreateWindowExA(0, "KtRecorder", "Popup", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, one, nullptr,
                               nullptr, nullptr);
  SetActiveWindow(popup);
  // GetLastActivePopup reports the owned pop-up that was activated last. Once that pop-up is
  // destroyed, it reports the owner itself.
  EXPECT_EQ(popup, GetLastActivePopup(one));
  DestroyWindow(popup);
  EXPECT_EQ(one, GetLastActivePopup(one));
  EXPECT_EQ(one, GetActiveWindow()) << "the owner is active again";
}

// A replaced procedure that changes one message and chains to the previous.
WNDPROC g_previous = nullptr;
// For WM_SETTEXT with text, an upper-cased copy is passed down the chain. The copy lives until
// CallWindowProcA returns. The char is cast through unsigned char so toupper never gets a negative
// value. Every other message goes on unchanged through g_previous, which must be set before the
// first message arrives.
LRESULT CALLBACK Upper(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SETTEXT && lparam) {
    std::string text = reinterpret_cast<const char*>(lparam);
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return CallWindowProcA(g_previous, hwnd, msg, wparam, reinterpret_cast<LPARAM>(text.c_str()));
  }
  return CallWindowProcA(g_previous, hwnd, msg, wparam, lparam);
}

TEST_F(WindowTest, ASubclassChainsToTheProcedureItReplaced) {
  HWND main = TopLevel("Main");
  // SetWindowLongPtrA returns the procedure being replaced, and Upper chains to it.
  g_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Upper)));
  EXPECT_EQ(&Recorder::Proc, g_previous);
  Recorder::Log().clear();
  SetWindowTextA(main, "call time");
  EXPECT_EQ("CALL TIME", ui().Text(main));
  EXPECT_EQ(std::vector<UINT>{WM_SETTEXT}, Recorder::Numbers()) << "the old procedure still saw it";
}

TEST_F(WindowTest, DestructionGoesParentFirstForDestroyAndChildrenFirstForNcDestroy) {
  HWND main = TopLevel("Main");
  HWND child = Child(main, 1);
  HWND owned =
      CreateWindowExA(0, "KtRecorder", "Owned", WS_POPUP, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
  struct Seen {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
      // Only the two destruction messages are recorded, paired with the window that received them.
      if (msg == WM_DESTROY || msg == WM_NCDESTROY) Order().emplace_back(hwnd, msg);
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
    static std::vector<std::pair<HWND, UINT>>& Order() {
      static std::vector<std::pair<HWND, UINT>> order;
      return order;
    }
  };
  Seen::Order().clear();
  // All three windows are switched to Seen::Proc so that destruction is observed the same way for
  // each.
  for (HWND h : {main, child, owned})
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Seen::Proc));
  SetTimer(child, 1, 100, nullptr);
  EXPECT_TRUE(DestroyWindow(main));
  // The owned pop-up is fully destroyed first. main then gets WM_DESTROY before its child, while
  // WM_NCDESTROY reaches the child before main.
  std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                              {main, WM_DESTROY},    {child, WM_DESTROY},
                                              {child, WM_NCDESTROY}, {main, WM_NCDESTROY}};
  EXPECT_EQ(expected, Seen::Order());
  for (HWND h : {main, child, owned}) EXPECT_FALSE(IsWindow(h));
  ui().Advance(1000);  // the dead child's timer is gone with it
}

}  // namespace
