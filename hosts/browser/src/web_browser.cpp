/*
 * Implements the browser object: navigation to local files, the DWebBrowserEvents2 events sent to
 * sinks, and the IWebBrowser2 properties. Navigate asks the sinks through BeforeNavigate2, loads
 * through Load, then fires DownloadComplete and DocumentComplete, with each frame's before its
 * parent's. firing_ counts the events in progress; a Navigate that arrives meanwhile (for instance
 * from the page's link handler set in Load) is queued in pending_ and run in order afterwards.
 * Reload reads location_ again without asking the sinks and fires only DownloadComplete.
 */
#include "web_browser.h"

#include <libxml/uri.h>

#include <filesystem>

#include "com/variant_value.h"
#include "win32/exdispid.h"

namespace browserhost {
namespace {

constexpr std::string_view kFileScheme = "file://";

// The file a location names: a path, or a file:// address (its fragment and
// query left out, its escapes undone, its "." and ".." steps resolved).
bool FileOf(const std::string& location, std::string* path) {
  if (location.rfind(kFileScheme, 0) == 0) {
    std::string address = location.substr(kFileScheme.size());
    address = address.substr(0, address.find_first_of("#?"));
    char* plain = xmlURIUnescapeString(address.c_str(), 0, nullptr);
    if (!plain) return false;
    *path = std::filesystem::path(plain).lexically_normal().string();
    xmlFree(plain);
    return !path->empty();
  }
  // Any other scheme is refused; text without one is taken as a path as written.
  if (location.find("://") != std::string::npos) return false;
  *path = location;
  return !path->empty();
}

}  // namespace

bool WebBrowser::BeforeNavigate(const std::u16string& url) {
  // These are passed by reference so a sink may change them, but only cancel is read back.
  kt::com::Variant address(url), flags(0), frame(u""), post, headers(u"");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  ComPtr<IDispatch> self(static_cast<IWebBrowser2*>(this));
  // Raised so that a Navigate made by a sink is queued rather than run inside this event.
  ++firing_;
  events_.Fire(DISPID_BEFORENAVIGATE2, {kt::com::Variant(self.Get()), kt::com::Variant::ByRef(&address),
                                        kt::com::Variant::ByRef(&flags), kt::com::Variant::ByRef(&frame),
                                        kt::com::Variant::ByRef(&post), kt::com::Variant::ByRef(&headers),
                                        kt::com::Variant::ByRef(&cancel)});
  --firing_;
  if (cancel != VARIANT_FALSE) {
    last_cancelled_ = kt::com::Utf8FromUtf16(url);
    ++cancellations_;
  }
  return cancel == VARIANT_FALSE;
}

NavigateResult WebBrowser::Navigate(const std::u16string& url, std::string* error) {
  if (firing_ > 0) {
    pending_.push_back(url);
    // The caller sees Loaded before the queued navigation has run; its real outcome is returned by
    // the outer Navigate's loop below.
    return NavigateResult::Loaded;
  }
  if (!BeforeNavigate(url)) return NavigateResult::Cancelled;
  NavigateResult result = Load(kt::com::Utf8FromUtf16(url), error);
  if (result != NavigateResult::Loaded) return result;
  ++firing_;
  events_.Fire(DISPID_DOWNLOADCOMPLETE);
  FireCompletes(page_.Get());
  --firing_;
  // Navigations asked for meanwhile, in order.
  while (!pending_.empty() && firing_ == 0) {
    std::u16string next = pending_.front();
    pending_.erase(pending_.begin());
    result = Navigate(next, error);
  }
  return result;
}

NavigateResult WebBrowser::Reload(std::string* error) {
  NavigateResult result = Load(location_, error);
  if (result != NavigateResult::Loaded) return result;
  ++firing_;
  events_.Fire(DISPID_DOWNLOADCOMPLETE);
  --firing_;
  return result;
}

NavigateResult WebBrowser::Load(const std::string& location, std::string* error) {
  std::string path;
  if (!FileOf(location, &path)) {
    *error = "only files can be loaded: " + location;
    return NavigateResult::Failed;
  }
  ComPtr<kt::browser::HtmlDocument> page;
  if (HRESULT hr = kt::browser::HtmlDocument::LoadFile(path, &page); FAILED(hr)) {
    *error = "cannot load " + path;
    return NavigateResult::Failed;
  }
  // There is no caller to return a failure to here, so it is counted and kept for Failures and
  // LastFailure.
  page->SetNavigateHandler([this](const std::u16string& url) {
    std::string error;
    if (Navigate(url, &error) == NavigateResult::Failed) {
      last_failure_ = error;
      ++failures_;
    }
  });
  // Only a successful load replaces the page; on failure the previous page and location stay.
  page_ = page;
  location_ = page->Url();
  return NavigateResult::Loaded;
}

// Recurses into frames first, so every frame's DocumentComplete precedes its parent's and the top
// page's comes last.
void WebBrowser::FireCompletes(kt::browser::HtmlDocument* page) {
  for (const auto& frame : page->Frames()) {
    if (frame) FireCompletes(frame.Get());
  }
  kt::com::Variant url(kt::com::Utf16FromUtf8(page->Url()));
  events_.Fire(DISPID_DOCUMENTCOMPLETE,
               {kt::com::Variant(static_cast<IDispatch*>(page)), kt::com::Variant::ByRef(&url)});
}

void WebBrowser::Quit() {
  events_.Fire(DISPID_ONQUIT);
  // After OnQuit the sinks are let go, so no later event reaches them.
  events_.UnadviseAll();
}

HRESULT WebBrowser::get_Document(IDispatch** ppDisp) {
  if (!ppDisp) return E_POINTER;
  *ppDisp = page_ ? ComPtr<IDispatch>(static_cast<IDispatch*>(page_.Get())).Detach() : nullptr;
  return S_OK;
}

HRESULT WebBrowser::get_LocationURL(BSTR* p) {
  if (!p) return E_POINTER;
  *p = kt::com::BstrFromUtf8(location_);
  return S_OK;
}

HRESULT WebBrowser::get_HWND(SHANDLE_PTR* pHWND) {
  if (!pHWND) return E_POINTER;
  *pHWND = reinterpret_cast<SHANDLE_PTR>(window_);
  return S_OK;
}

HRESULT WebBrowser::get_StatusText(BSTR* p) {
  if (!p) return E_POINTER;
  *p = kt::com::BstrFromUtf8(status_);
  return S_OK;
}

HRESULT WebBrowser::put_StatusText(BSTR text) {
  status_ = kt::com::Utf8FromUtf16(kt::com::BstrView(text));
  return S_OK;
}

HRESULT WebBrowser::Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT*, VARIANT*, VARIANT*) {
  if (!URL) return E_INVALIDARG;
  kt::com::Variant text, flags;
  if (FAILED(VariantChangeType(&text, URL, 0, VT_BSTR))) return E_INVALIDARG;
  // A missing or unconvertible Flags counts as 0, an ordinary navigation.
  long how = Flags && SUCCEEDED(VariantChangeType(&flags, Flags, 0, VT_I4)) ? flags.lVal : 0;
  std::u16string url(kt::com::BstrView(text.bstrVal));
  // Such an address is only recorded: no events fire and the current page stays.
  if (how & navOpenInNewWindow) {
    // A new window is not shown here; the address is kept for whoever looks.
    new_windows_.push_back(kt::com::Utf8FromUtf16(url));
    return S_OK;
  }
  std::string error;
  return Navigate(url, &error) == NavigateResult::Failed ? E_FAIL : S_OK;
}

HRESULT WebBrowser::ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT*) {
  if (!pvaClsid) return E_INVALIDARG;
  kt::com::Variant clsid, show;
  if (FAILED(VariantChangeType(&clsid, pvaClsid, 0, VT_BSTR))) return E_INVALIDARG;
  // A missing show argument means show.
  bool visible = !pvarShow || (SUCCEEDED(VariantChangeType(&show, pvarShow, 0, VT_BOOL)) && show.boolVal);
  if (on_show_bar) on_show_bar(kt::com::Utf8FromUtf16(kt::com::BstrView(clsid.bstrVal)), visible);
  return S_OK;
}

HRESULT WebBrowser::EnumConnectionPoints(IEnumConnectionPoints** e) {
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::FindConnectionPoint(REFIID riid, IConnectionPoint** cp) {
  return kt::com::FindConnectionPointIn(riid, cp, {&events_});
}

}  // namespace browserhost
