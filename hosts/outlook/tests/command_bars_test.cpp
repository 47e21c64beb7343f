// A window's command bars as an add-in drives them by dispatch id: bars added
// under unique names, controls placed by Before, found by Tag, deleted and
// closed with the window, faces pasted from the clipboard, clicks fired on the
// buttons' sinks; and the dump and click functions of the host's script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandBars.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "com/invoke.h"
#include "kt_test_bmp.h"
#include "outlook/office.h"
#include "win32/clipboard.h"
#include "win32/images.h"

namespace {

namespace b = kt::office::bardispid;
using kt::com::Variant;
using kt::office::msoControlButton;
using kt::office::msoControlPopup;

// The mso* constants are long; a Variant is made from an int.
Variant Long(long value) { return Variant(static_cast<int>(value)); }

// Reads a property by dispatch ID and expects S_OK, naming the ID in the failure message; the
// Variant is returned either way.
Variant Get(IDispatch* object, DISPID dispid) {
  Variant v;
  EXPECT_EQ(S_OK, kt::com::Invoke(object, dispid, DISPATCH_PROPERTYGET, &v)) << "dispid " << dispid;
  return v;
}

// Unlike Get, the HRESULT is returned rather than checked, so tests can assert rejections such as
// E_INVALIDARG.
HRESULT Put(IDispatch* object, DISPID dispid, const Variant& value) {
  return kt::com::Invoke(object, dispid, DISPATCH_PROPERTYPUT, nullptr, {value});
}

// Invokes a method and checks its HRESULT against expected, which lets tests assert failures
// through the same call. The result is taken as a dispatch pointer, as every caller here wants.
ComPtr<IDispatch> Call(IDispatch* object, DISPID dispid, std::initializer_list<Variant> args,
                       HRESULT expected = S_OK) {
  Variant result;
  EXPECT_EQ(expected, kt::com::Invoke(object, dispid, DISPATCH_METHOD, &result, args)) << "dispid " << dispid;
  return result.ToDispatch();
}

// Adds a control the way the add-in does: Type, no Id, Parameter, Before, Temporary.
ComPtr<IDispatch> AddControl(IDispatch* container, long type, Variant parameter, Variant before) {
  // Controls is fetched anew on each call. Bars and popups both answer it, so this helper also
  // adds controls inside a popup.
  ComPtr<IDispatch> controls = Get(container, b::kControls).ToDispatch();
  return Call(controls.Get(), b::kControlsAdd,
              {Variant(static_cast<int>(type)), Variant::Missing(), parameter, before, Variant(true)});
}

// Positions count from 1, as Controls.Item takes them.
ComPtr<IDispatch> ControlAt(IDispatch* container, int position) {
  ComPtr<IDispatch> controls = Get(container, b::kControls).ToDispatch();
  return Call(controls.Get(), b::kItem, {Variant(position)});
}

long Count(IDispatch* collection) { return Get(collection, b::kCount).ToLong(); }

// A Click sink: records the Ctrl it was handed and the CancelDefault it saw.
class ClickSink : public kt::com::DispatchObject<IDispatch> {
 public:
  // Click takes exactly two arguments. Argument 0 is the clicked control, kept in clicked; a value
  // that is not a dispatch fails the call. Argument 1 is CancelDefault, which a sink can only set
  // when it comes by reference as VT_BOOL, so that is what the flag records.
  ClickSink() {
    Members().Method("Click", kt::office::eventdispid::kClick, 2, 2,
                     [this](const kt::com::DispArgs& a, VARIANT*) {
                       ComPtr<IDispatch> ctrl;
                       if (HRESULT hr = a.GetDispatch(0, &ctrl); FAILED(hr)) return hr;
                       clicked.push_back(ctrl);
                       cancelDefaultByRef = (a.Raw(1)->vt == (VT_BYREF | VT_BOOL));
                       return S_OK;
                     });
  }
  std::vector<ComPtr<IDispatch>> clicked;
  bool cancelDefaultByRef = false;

 protected:
  // Only the button events interface is answered, which is the one Advise connects the sink
  // through.
  void* FindInterface(REFIID riid) override {
    return riid == kt::office::DIID_CommandBarButtonEvents ? static_cast<IDispatch*>(this) : nullptr;
  }
};

// The references an object holds.
ULONG Refs(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The cookie is returned but never used to unadvise; the tests drop connections by deleting
// controls or closing the set.
DWORD AdviseClick(IDispatch* button, ClickSink* sink) {
  DWORD cookie = 0;
  EXPECT_EQ(S_OK, kt::com::Advise(button, static_cast<IDispatch*>(sink),
                                  kt::office::DIID_CommandBarButtonEvents, &cookie));
  return cookie;
}

// A bitmap with pixels of one grey, loaded from a file as the add-in loads its faces.
HBITMAP SolidBitmap(int width, int height, std::uint8_t grey) {
  const std::string path = ::testing::TempDir() + "command_bars_face_" + std::to_string(grey) + ".bmp";
  std::vector<std::uint8_t> bytes = kt_test::SolidBmp(width, height, grey);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  std::remove(path.c_str());
  EXPECT_TRUE(bitmap);
  return bitmap;
}

// Null just empties the clipboard. After SetClipboardData the clipboard owns the bitmap, so
// callers do not delete it.
void PutOnClipboard(HBITMAP bitmap) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
}

class CommandBarsTest : public ::testing::Test {
 protected:
  // Each test starts and ends with an empty clipboard, so PasteFace sees only what the test put
  // there.
  void SetUp() override { PutOnClipboard(nullptr); }
  void TearDown() override { PutOnClipboard(nullptr); }

  // Add's arguments are Name, Position 1, MenuBar false and Temporary true.
  ComPtr<IDispatch> AddBar(const char* name, HRESULT expected = S_OK) {
    return Call(bars_.Get(), b::kAdd, {Variant(name), Variant(1), Variant(false), Variant(true)}, expected);
  }
  // The dump without the built-in bars.
  std::string Dump() {
    // DumpBars output is split at each newline, and every line containing " builtin" is left out.
    std::string all = kt::outlookhost::DumpBars(set_), mine;
    for (std::size_t at = 0; at < all.size();) {
      std::size_t end = all.find('\n', at) + 1;
      std::string line = all.substr(at, end - at);
      if (line.find(" builtin") == std::string::npos) mine += line;
      at = end;
    }
    return mine;
  }

  kt::outlookhost::CommandBarSet set_;
  // Must stay declared after set_: members are built in declaration order, so set_ has to exist
  // before Collection is called on it.
  ComPtr<IDispatch> bars_ = set_.Collection();
};

TEST_F(CommandBarsTest, BarsHaveUniqueNamesAndKeepTheirPlaceAndProtection) {
  EXPECT_EQ(bars_.Get(), set_.Collection().Get());  // the same object on every call
  // The set starts with two built-in bars, so the first added bar has index 3.
  const long builtin = Count(bars_.Get());
  EXPECT_EQ(2, builtin);
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ASSERT_TRUE(bar);
  AddBar("TESSAROVAL", E_INVALIDARG);  // names are compared without regard to case
  // A built-in bar's name counts as taken as well.
  AddBar("Standard", E_INVALIDARG);
  EXPECT_EQ(builtin + 1, Count(bars_.Get()));

  // By index and by name: the same bar object.
  EXPECT_EQ(bar.Get(), Call(bars_.Get(), b::kItem, {Variant(static_cast<int>(builtin + 1))}).Get());
  EXPECT_EQ(bar.Get(), Call(bars_.Get(), b::kItem, {Variant("tessaroval")}).Get());
  // Item fails for an unknown name and for index 0, since indexes count from 1.
  Call(bars_.Get(), b::kItem, {Variant("none")}, E_INVALIDARG);
  Call(bars_.Get(), b::kItem, {Variant(0)}, E_INVALIDARG);
  EXPECT_EQ(u"Tessaroval", Get(bar.Get(), b::kBarName).ToText());

  // A new bar is hidden until shown; its settings read back.
  EXPECT_FALSE(Get(bar.Get(), b::kBarVisible).ToBool());
  EXPECT_EQ(S_OK, Put(bar.Get(), b::kProtection, Variant(17)));
  EXPECT_EQ(S_OK, Put(bar.Get(), b::kRowIndex, Variant(5)));
  EXPECT_EQ(S_OK, Put(bar.Get(), b::kBarLeft, Variant(240)));
  EXPECT_EQ(S_OK, Put(bar.Get(), b::kBarVisible, Variant(true)));
  // The rejected value leaves the earlier 17 in place, as the read below shows.
  EXPECT_EQ(E_INVALIDARG, Put(bar.Get(), b::kProtection, Variant(128)));
  EXPECT_EQ(17, Get(bar.Get(), b::kProtection).ToLong());
  EXPECT_EQ(5, Get(bar.Get(), b::kRowIndex).ToLong());
  EXPECT_EQ(240, Get(bar.Get(), b::kBarLeft).ToLong());
  EXPECT_EQ(1, Get(bar.Get(), b::kBarPosition).ToLong());

  // The last row: after every other bar's.
  ComPtr<IDispatch> second = AddBar("Second");
  EXPECT_EQ(S_OK, Put(second.Get(), b::kRowIndex, Long(kt::office::msoBarRowLast)));
  // msoBarRowLast puts the bar one row after the highest, here 5 + 1 = 6.
  EXPECT_EQ(6, Get(second.Get(), b::kRowIndex).ToLong());

  // A bar without a name gets one of its own.
  ComPtr<IDispatch> unnamed = Call(bars_.Get(), b::kAdd, {});
  // Add with no arguments names the first unnamed bar "Custom 1".
  EXPECT_EQ(u"Custom 1", Get(unnamed.Get(), b::kBarName).ToText());
}

TEST_F(CommandBarsTest, ControlsGoWhereBeforeSaysAndKeepTheParameterAsText) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  // The add-in's keys are 16-bit integers: Office keeps them as decimal text.
  ComPtr<IDispatch> first =
      AddControl(bar.Get(), msoControlButton, Variant(static_cast<SHORT>(100)), Variant(1));
  // Before 1 inserts at the front, so this button becomes control 1 and the first moves to 2. The
  // popup, with Before missing, is appended as 3.
  ComPtr<IDispatch> second =
      AddControl(bar.Get(), msoControlButton, Variant(static_cast<SHORT>(0)), Variant(1));
  ComPtr<IDispatch> last = AddControl(bar.Get(), msoControlPopup, Variant::Missing(), Variant::Missing());
  ASSERT_TRUE(first && second && last);
  EXPECT_EQ(second.Get(), ControlAt(bar.Get(), 1).Get());
  EXPECT_EQ(first.Get(), ControlAt(bar.Get(), 2).Get());
  EXPECT_EQ(last.Get(), ControlAt(bar.Get(), 3).Get());
  EXPECT_EQ(u"100", Get(first.Get(), b::kParameter).ToText());
  // The SHORT 100 comes back as the text "100" of type VT_BSTR, and a missing Parameter reads as
  // empty text.
  EXPECT_EQ(VT_BSTR, Get(first.Get(), b::kParameter).vt);
  EXPECT_EQ(u"", Get(last.Get(), b::kParameter).ToText());
  EXPECT_EQ(msoControlPopup, Get(last.Get(), b::kControlType).ToLong());

  // Before past the end appends; before the first or beyond that fails.
  ComPtr<IDispatch> controls = Get(bar.Get(), b::kControls).ToDispatch();
  struct Case {
    int before;
    HRESULT expected;
  } cases[] = {{0, E_INVALIDARG}, {-1, E_INVALIDARG}, {5, E_INVALIDARG}, {4, S_OK}};
  for (const Case& c : cases) {
    Call(controls.Get(), b::kControlsAdd,
         {Long(msoControlButton), Variant::Missing(), Variant::Missing(), Variant(c.before)}, c.expected);
  }
  Call(controls.Get(), b::kControlsAdd, {Variant(4)}, E_INVALIDARG);  // no such control type
  EXPECT_EQ(4, Count(controls.Get()));
  Call(controls.Get(), b::kItem, {Variant(5)}, E_INVALIDARG);

  // Style belongs to buttons, Controls to popups.
  EXPECT_EQ(0, Get(first.Get(), b::kStyle).ToLong());
  EXPECT_EQ(S_OK, Put(first.Get(), b::kStyle, Long(kt::office::msoButtonIconAndCaption)));
  EXPECT_EQ(3, Get(first.Get(), b::kStyle).ToLong());
  EXPECT_EQ(E_INVALIDARG, Put(first.Get(), b::kStyle, Variant(9)));
  Variant none;
  // Members of the other kind are missing rather than invalid: a popup has no Style or PasteFace
  // and a button no Controls, each failing with DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, kt::com::Invoke(last.Get(), b::kStyle, DISPATCH_PROPERTYGET, &none));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, kt::com::Invoke(first.Get(), b::kControls, DISPATCH_PROPERTYGET, &none));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, kt::com::Invoke(last.Get(), b::kPasteFace, DISPATCH_METHOD, &none));
}

TEST_F(CommandBarsTest, FindControlMatchesEveryCriterionAndSearchesPopupsOnlyWhenRecursive) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ComPtr<IDispatch> popup = AddControl(bar.Get(), msoControlPopup, Variant::Missing(), Variant::Missing());
  ASSERT_EQ(S_OK, Put(popup.Get(), b::kTag, Variant("Tessaroval Popup")));
  ComPtr<IDispatch> inner = AddControl(popup.Get(), msoControlButton, Variant(0), Variant(1));
  ASSERT_EQ(S_OK, Put(inner.Get(), b::kTag, Variant("Launch Button")));
  ComPtr<IDispatch> hidden = AddControl(bar.Get(), msoControlButton, Variant(0), Variant::Missing());
  ASSERT_EQ(S_OK, Put(hidden.Get(), b::kTag, Variant("Launch Button")));
  // The hidden button sits directly on the bar with the same Tag as the button inside the popup,
  // so the Visible and Recursive arguments decide which one is found.
  ASSERT_EQ(S_OK, Put(hidden.Get(), b::kVisible, Variant(false)));

  // FindControl's arguments are Type, Id, Tag, Visible and Recursive. Each one given must match
  // and a missing one matches anything. Tags are compared with case, so "launch button" finds
  // nothing.
  struct Case {
    const char* what;
    std::initializer_list<Variant> args;
    IDispatch* expected;
  } cases[] = {
      {"the popup by Tag",
       {Variant::Missing(), Variant::Missing(), Variant("Tessaroval Popup")},
       popup.Get()},
      {"by Tag, not into popups",
       {Variant::Missing(), Variant::Missing(), Variant("Launch Button")},
       hidden.Get()},
      {"by Tag, visible only, not into popups",
       {Variant::Missing(), Variant::Missing(), Variant("Launch Button"), Variant(true)},
       nullptr},
      {"by Tag, visible only, into popups",
       {Variant::Missing(), Variant::Missing(), Variant("Launch Button"), Variant(true), Variant(true)},
       inner.Get()},
      {"the Tag of another type",
       {Long(msoControlPopup), Variant::Missing(), Variant("Launch Button"), Variant::Missing(),
        Variant(true)},
       nullptr},
      {"a Tag nobody has", {Variant::Missing(), Variant::Missing(), Variant("launch button")}, nullptr},
      {"the first popup", {Long(msoControlPopup)}, popup.Get()},
  };
  for (const Case& c : cases) {
    Variant found;
    // Even with no match FindControl succeeds with a VT_DISPATCH result; only the pointer in it is
    // null.
    ASSERT_EQ(S_OK, kt::com::Invoke(bar.Get(), b::kFindControl, DISPATCH_METHOD, &found, c.args)) << c.what;
    EXPECT_EQ(VT_DISPATCH, found.vt) << c.what;
    EXPECT_EQ(c.expected, found.ToDispatch().Get()) << c.what;
  }
}

TEST_F(CommandBarsTest, DeletedBarsAndControlsFailEveryLaterCallAndLetTheirSinksGo) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ComPtr<IDispatch> popup = AddControl(bar.Get(), msoControlPopup, Variant::Missing(), Variant::Missing());
  ComPtr<IDispatch> inner = AddControl(popup.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<IDispatch> a = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<IDispatch> b2 = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<ClickSink> sink = kt::com::Make<ClickSink>();
  AdviseClick(b2.Get(), sink.Get());
  // The connection holds its own reference to the sink besides the test's.
  EXPECT_GT(Refs(sink.Get()), 1u);

  // A control: gone from its place, the next one moves up.
  Call(b2.Get(), b::kControlDelete, {});
  // b2 was inserted at 1 after a, so deleting it moves a back to position 1.
  EXPECT_EQ(a.Get(), ControlAt(bar.Get(), 1).Get());
  Variant v;
  // Every later call on the deleted control fails with E_FAIL, a second Delete included.
  EXPECT_EQ(E_FAIL, kt::com::Invoke(b2.Get(), b::kCaption, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(E_FAIL, Put(b2.Get(), b::kTag, Variant("x")));
  EXPECT_EQ(E_FAIL, kt::com::Invoke(b2.Get(), b::kControlDelete, DISPATCH_METHOD, &v));
  EXPECT_EQ(1u, Refs(sink.Get()));  // the connection's reference is gone

  // The bar: with everything in it, a Controls collection taken before too.
  ComPtr<IDispatch> controls = Get(bar.Get(), b::kControls).ToDispatch();
  // Deleting the bar drops the count by one and invalidates the popup and buttons inside it along
  // with the bar.
  const long before = Count(bars_.Get());
  Call(bar.Get(), b::kBarDelete, {});
  EXPECT_EQ(before - 1, Count(bars_.Get()));
  for (IDispatch* gone : {bar.Get(), popup.Get(), inner.Get(), a.Get()}) {
    EXPECT_EQ(E_FAIL, kt::com::Invoke(gone, b::kVisible, DISPATCH_PROPERTYGET, &v));
  }
  EXPECT_EQ(E_FAIL, kt::com::Invoke(bar.Get(), b::kBarDelete, DISPATCH_METHOD, &v));
  // The Controls collection fetched before the delete fails too, both for reading and for adding.
  EXPECT_EQ(E_FAIL, kt::com::Invoke(controls.Get(), b::kCount, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(E_FAIL, kt::com::Invoke(controls.Get(), b::kControlsAdd, DISPATCH_METHOD, &v, {Variant(1)}));
  // Its name is free again; built-in bars stay.
  EXPECT_TRUE(AddBar("Tessaroval"));
  // Item still finds the built-in "Standard", but its Delete fails with E_FAIL.
  Call(Call(bars_.Get(), b::kItem, {Variant("Standard")}).Get(), b::kBarDelete, {}, E_FAIL);
}

TEST_F(CommandBarsTest, AClosedWindowTakesItsBarsAndSinksWithIt) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ComPtr<IDispatch> button = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<ClickSink> sink = kt::com::Make<ClickSink>();
  AdviseClick(button.Get(), sink.Get());
  // Closing the set fails every object it handed out, drops the button's sink connection and
  // empties the dump; ClickControl then reports the closed window.
  set_.Close();
  EXPECT_TRUE(set_.closed());
  Variant v;
  EXPECT_EQ(E_FAIL, kt::com::Invoke(bars_.Get(), b::kCount, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(E_FAIL, kt::com::Invoke(bar.Get(), b::kBarVisible, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(E_FAIL, kt::com::Invoke(button.Get(), b::kVisible, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(1u, Refs(sink.Get()));  // only the test's reference is left
  std::string error;
  EXPECT_FALSE(kt::outlookhost::ClickControl(set_, "Tessaroval", "1", &error));
  EXPECT_EQ("the window is closed", error);
  EXPECT_EQ("", kt::outlookhost::DumpBars(set_));
}

TEST_F(CommandBarsTest, PasteFaceCopiesTheClipboardsBitmapOrFailsAndKeepsTheFace) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ComPtr<IDispatch> button = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
  Variant v;
  // With the clipboard emptied in SetUp, PasteFace fails and the button keeps its default face.
  EXPECT_EQ(E_FAIL, kt::com::Invoke(button.Get(), b::kPasteFace, DISPATCH_METHOD, &v));
  EXPECT_NE(std::string::npos, Dump().find("face=default"));

  HBITMAP red = SolidBitmap(16, 16, 0x20);
  PutOnClipboard(red);
  EXPECT_EQ(S_OK, kt::com::Invoke(button.Get(), b::kPasteFace, DISPATCH_METHOD, &v));
  const std::string redDump = Dump();
  // The dump names a pasted face by its size, 16x16 here.
  EXPECT_NE(std::string::npos, redDump.find("face=16x16:")) << redDump;
  // The bitmap stays the clipboard's.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // PasteFace copies the bitmap: the clipboard still holds the same handle afterwards.
  EXPECT_EQ(red, GetClipboardData(CF_BITMAP));
  CloseClipboard();

  // Another picture gives another face; an empty clipboard leaves the last one.
  PutOnClipboard(SolidBitmap(16, 16, 0xC0));
  EXPECT_EQ(S_OK, kt::com::Invoke(button.Get(), b::kPasteFace, DISPATCH_METHOD, &v));
  const std::string blueDump = Dump();
  // A different grey gives a different dump, so the face follows the bitmap's pixels, not only its
  // size.
  EXPECT_NE(redDump, blueDump);
  PutOnClipboard(nullptr);
  // On an emptied clipboard the paste fails and the dump stays as it was after the second paste.
  EXPECT_EQ(E_FAIL, kt::com::Invoke(button.Get(), b::kPasteFace, DISPATCH_METHOD, &v));
  EXPECT_EQ(blueDump, Dump());

  // Nor can it paste while another program holds the clipboard.
  PutOnClipboard(SolidBitmap(8, 8, 0x80));
  // This thread keeps the clipboard open while another thread pastes; that paste is expected to
  // fail and leave the face as before.
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::thread([&] {
    Variant r;
    EXPECT_EQ(E_FAIL, kt::com::Invoke(button.Get(), b::kPasteFace, DISPATCH_METHOD, &r));
  }).join();
  CloseClipboard();
  EXPECT_EQ(blueDump, Dump());
}

TEST_F(CommandBarsTest, AClickFiresEverySinkOfTheButtonWithItselfAndCancelDefault) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ASSERT_EQ(S_OK, Put(bar.Get(), b::kBarVisible, Variant(true)));
  ComPtr<IDispatch> popup = AddControl(bar.Get(), msoControlPopup, Variant::Missing(), Variant::Missing());
  ComPtr<IDispatch> dial = AddControl(popup.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<IDispatch> button = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
  ComPtr<IDispatch> hidden = AddControl(bar.Get(), msoControlButton, Variant(0), Variant::Missing());
  // The button is control 1, inserted before the popup, which is now 2 and holds the dial; the
  // hidden button is appended as 3.
  ASSERT_EQ(S_OK, Put(hidden.Get(), b::kVisible, Variant(false)));
  ComPtr<ClickSink> one = kt::com::Make<ClickSink>(), two = kt::com::Make<ClickSink>(),
                    inner = kt::com::Make<ClickSink>();
  AdviseClick(button.Get(), one.Get());
  AdviseClick(button.Get(), two.Get());
  AdviseClick(dial.Get(), inner.Get());

  std::string error;
  // Bar names match without regard to case, and path "1" is the bar's first control.
  ASSERT_TRUE(kt::outlookhost::ClickControl(set_, "tessaroval", "1", &error)) << error;
  // Both sinks of the button hear the click, each given the button itself and CancelDefault by
  // reference.
  for (ClickSink* sink : {one.Get(), two.Get()}) {
    ASSERT_EQ(1u, sink->clicked.size());
    EXPECT_EQ(button.Get(), sink->clicked[0].Get());
    EXPECT_TRUE(sink->cancelDefaultByRef);
  }
  // "2.1" is the first control inside the popup at 2. Only the dial's sink hears it, and the
  // button's sinks stay at one click.
  ASSERT_TRUE(kt::outlookhost::ClickControl(set_, "Tessaroval", "2.1", &error)) << error;
  ASSERT_EQ(1u, inner->clicked.size());
  EXPECT_EQ(dial.Get(), inner->clicked[0].Get());
  EXPECT_EQ(1u, one->clicked.size());

  struct Case {
    const char* bar;
    const char* path;
    const char* error;
  } cases[] = {
      {"Nothing", "1", "no bar \"Nothing\""},
      {"Tessaroval", "4", "no control at position 4"},
      {"Tessaroval", "3", "the control at position 3 is hidden or disabled"},
      {"Tessaroval", "1.1", "the control at position 1 is no popup"},
      {"Tessaroval", "2", "a popup opens, it is not clicked"},
      {"Tessaroval", "2.2", "no control at position 2"},
      {"Tessaroval", "0", "bad control path \"0\""},
      {"Tessaroval", "1.", "bad control path \"1.\""},
      {"Tessaroval", "x", "bad control path \"x\""},
  };
  for (const Case& c : cases) {
    // Each bad click gives its own error text: unknown bar, a position past the controls, a hidden
    // control, a path through a control that is no popup, a popup itself, a position past the
    // popup's own controls, and paths that are not dot-separated numbers from 1.
    EXPECT_FALSE(kt::outlookhost::ClickControl(set_, c.bar, c.path, &error)) << c.path;
    EXPECT_EQ(c.error, error) << c.path;
  }
  // A hidden bar refuses clicks, and none of the failed clicks reached a sink.
  ASSERT_EQ(S_OK, Put(bar.Get(), b::kBarVisible, Variant(false)));
  EXPECT_FALSE(kt::outlookhost::ClickControl(set_, "Tessaroval", "1", &error));
  EXPECT_EQ("the bar is hidden or disabled", error);
  EXPECT_EQ(1u, one->clicked.size());
}

TEST_F(CommandBarsTest, ButtonsOfAnyWindowSharingTheClickedOnesTagHearItsClick) {
  kt::outlookhost::CommandBarSet other;
  // Makes a visible "Tessaroval" bar in the given set with one button carrying tag, and returns
  // that button.
  auto button = [](IDispatch* bars, const char* tag) {
    ComPtr<IDispatch> bar =
        Call(bars, b::kAdd, {Variant("Tessaroval"), Long(1), Variant(false), Variant(true)});
    EXPECT_EQ(S_OK, Put(bar.Get(), b::kBarVisible, Variant(true)));
    ComPtr<IDispatch> control = AddControl(bar.Get(), msoControlButton, Variant(0), Variant(1));
    EXPECT_EQ(S_OK, Put(control.Get(), b::kTag, Variant(tag)));
    return control;
  };
  ComPtr<IDispatch> launch = button(bars_.Get(), "Launch Button");
  ComPtr<IDispatch> otherLaunch = button(other.Collection().Get(), "Launch Button");
  // Each set's bar also gets an untagged button, appended at position 2.
  ComPtr<IDispatch> untagged = AddControl(Call(bars_.Get(), b::kItem, {Variant("Tessaroval")}).Get(),
                                          msoControlButton, Variant(0), Variant::Missing());
  ComPtr<IDispatch> otherUntagged =
      AddControl(Call(other.Collection().Get(), b::kItem, {Variant("Tessaroval")}).Get(), msoControlButton,
                 Variant(0), Variant::Missing());
  ComPtr<ClickSink> mine = kt::com::Make<ClickSink>(), theirs = kt::com::Make<ClickSink>(),
                    plain = kt::com::Make<ClickSink>(), otherPlain = kt::com::Make<ClickSink>();
  AdviseClick(launch.Get(), mine.Get());
  AdviseClick(otherLaunch.Get(), theirs.Get());
  AdviseClick(untagged.Get(), plain.Get());
  AdviseClick(otherUntagged.Get(), otherPlain.Get());

  std::string error;
  // Clicking this set's tagged button also fires the sink of the other set's button with the same
  // Tag, and that sink is handed the clicked button, not its own.
  ASSERT_TRUE(kt::outlookhost::ClickControl(set_, "Tessaroval", "1", &error)) << error;
  ASSERT_EQ(1u, mine->clicked.size());
  ASSERT_EQ(1u, theirs->clicked.size());
  EXPECT_EQ(launch.Get(), theirs->clicked[0].Get());  // told which button was clicked
  // Buttons without a Tag share nothing.
  ASSERT_TRUE(kt::outlookhost::ClickControl(set_, "Tessaroval", "2", &error)) << error;
  EXPECT_EQ(1u, plain->clicked.size());
  EXPECT_EQ(0u, otherPlain->clicked.size());
  // A closed window hears nothing more.
  other.Close();
  ASSERT_TRUE(kt::outlookhost::ClickControl(set_, "Tessaroval", "1", &error)) << error;
  EXPECT_EQ(2u, mine->clicked.size());
  EXPECT_EQ(1u, theirs->clicked.size());
}

TEST_F(CommandBarsTest, TheDumpShowsEveryBarAndControlInOrder) {
  ComPtr<IDispatch> bar = AddBar("Tessaroval");
  ASSERT_EQ(S_OK, Put(bar.Get(), b::kProtection, Variant(17)));
  ComPtr<IDispatch> popup = AddControl(bar.Get(), msoControlPopup, Variant::Missing(), Variant::Missing());
  ASSERT_EQ(S_OK, Put(popup.Get(), b::kCaption, Variant("Dial \"Jo\"")));
  ComPtr<IDispatch> inner =
      AddControl(popup.Get(), msoControlButton, Variant(static_cast<SHORT>(100)), Variant(1));
  ASSERT_EQ(S_OK, Put(inner.Get(), b::kOnAction, Variant("<!Tessaroval.Application>")));
  ASSERT_EQ(S_OK, Put(inner.Get(), b::kBeginGroup, Variant(true)));
  AddControl(bar.Get(), msoControlButton, Variant::Missing(), Variant(1));
  ComPtr<ClickSink> sink = kt::com::Make<ClickSink>();
  AdviseClick(inner.Get(), sink.Get());

  // The second argument is put in front of every line, and the built-in Menu Bar comes first.
  const std::string all = kt::outlookhost::DumpBars(set_, "    ");
  EXPECT_EQ(0u, all.find("    bar \"Menu Bar\" builtin menubar position=1 row=1 left=0 protection=0 "
                         "enabled=on visible=on\n"))
      << all;
  // Controls are numbered by position and indented two spaces per level. Buttons show style, face
  // and sinks while popups do not, and quotes in a caption are escaped with a backslash. The
  // button added with Before 1 is control 1 and the popup 2.
  EXPECT_EQ(
      "bar \"Tessaroval\" temporary position=1 row=3 left=0 protection=17 enabled=on visible=off\n"
      "  1 button \"\" tag=\"\" parameter=\"\" style=0 face=default visible=on enabled=on group=off "
      "onaction=\"\" description=\"\" helpfile=\"\" tooltip=\"\" temporary sinks=0\n"
      "  2 popup \"Dial \\\"Jo\\\"\" tag=\"\" parameter=\"\" visible=on enabled=on group=off onaction=\"\" "
      "description=\"\" helpfile=\"\" tooltip=\"\" temporary\n"
      "    1 button \"\" tag=\"\" parameter=\"100\" style=0 face=default visible=on enabled=on group=on "
      "onaction=\"<!Tessaroval.Application>\" description=\"\" helpfile=\"\" tooltip=\"\" temporary "
      "sinks=1\n",
      Dump());
}

}  // namespace
