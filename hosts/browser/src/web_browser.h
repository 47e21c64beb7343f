// The browser object the band talks to: IWebBrowser2 over the page shown, and
// the DWebBrowserEvents2 events, fired to every advised sink.
//
// Navigate fires BeforeNavigate2 first; when a sink cancels, nothing else
// happens. Otherwise the page is loaded (a file, by path or file:// address)
// and DownloadComplete, then DocumentComplete for each frame and last for the
// page, are fired. A navigation asked for while an event is being handled
// (a link clicked from a handler) waits until that event has returned.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/html_document.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "win32/exdisp.h"

namespace browserhost {

enum class NavigateResult { Loaded, Cancelled, Failed };

class WebBrowser : public kt::com::DispatchObject<IWebBrowser2, IConnectionPointContainer> {
 public:
  explicit WebBrowser(HWND window) : window_(window) {}

  NavigateResult Navigate(const std::u16string& url, std::string* error);
  // A reload: the page is read again and only DownloadComplete is fired.
  NavigateResult Reload(std::string* error);
  void Quit();

  kt::browser::HtmlDocument* Page() const { return page_.Get(); }
  const std::string& Location() const { return location_; }
  const std::string& StatusText() const { return status_; }
  // Navigations the browser was asked for in a new window (Navigate2 with navOpenInNewWindow).
  const std::vector<std::string>& NewWindows() const { return new_windows_; }
  // The address of the last navigation a sink cancelled.
  const std::string& LastCancelled() const { return last_cancelled_; }
  // How many navigations sinks have cancelled so far.
  int Cancellations() const { return cancellations_; }
  // Navigations from the page (a clicked link) that could not load: how many, and why the last did not.
  int Failures() const { return failures_; }
  const std::string& LastFailure() const { return last_failure_; }

  // IWebBrowser2
  HRESULT get_Document(IDispatch** ppDisp) override;
  HRESULT get_LocationURL(BSTR* pbstrLocationURL) override;
  HRESULT get_HWND(SHANDLE_PTR* pHWND) override;
  HRESULT get_StatusText(BSTR* pbstr) override;
  HRESULT put_StatusText(BSTR bstr) override;
  HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                    VARIANT* Headers) override;
  HRESULT ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize) override;

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override;

  // Called with a band's CLSID text and whether to show it (ShowBrowserBar).
  std::function<void(const std::string& clsid, bool show)> on_show_bar;

 private:
  bool BeforeNavigate(const std::u16string& url);
  NavigateResult Load(const std::string& location, std::string* error);
  void Completed(kt::browser::HtmlDocument* page);
  void FireCompletes(kt::browser::HtmlDocument* page);

  HWND window_;
  ComPtr<kt::browser::HtmlDocument> page_;
  std::string location_;
  std::string status_;
  std::string last_cancelled_;
  int cancellations_ = 0;
  std::string last_failure_;
  int failures_ = 0;
  std::vector<std::string> new_windows_;
  int firing_ = 0;
  std::vector<std::u16string> pending_;
  kt::com::ConnectionPoint events_{*this, DIID_DWebBrowserEvents2};
};

}  // namespace browserhost
