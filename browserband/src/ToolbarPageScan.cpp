// The toolbar's page operations: its RescanPage hands the browser's document
// to the page scanner.
#include "PageScanner.h"
#include "ZoralToolbarCtrl.h"

namespace {

// The scanner of the toolbars of this thread. Scans run one at a time on the
// browser's user-interface thread, so the toolbars of one thread share one
// scanner (and its compiled pattern); each scan starts from nothing.
CPageScanner& ThreadScanner() {
  thread_local CPageScanner scanner;
  return scanner;
}

// The browser's current document as an HTML document; none without a browser,
// a document, or an HTML one.
ComPtr<IHTMLDocument2> CurrentDocument(IWebBrowser2* browser) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IHTMLDocument2> document;
  if (!browser || FAILED(browser->get_Document(dispatch.GetAddressOf())) || !dispatch) return nullptr;
  if (FAILED(dispatch->QueryInterface(document.GetAddressOf()))) return nullptr;
  return document;
}

}  // namespace

void CZoralToolbarCtrl::RescanPage(bool link) {
  ComPtr<IHTMLDocument2> document = CurrentDocument(Browser());
  if (!document) return;
  CPageScanner& scanner = ThreadScanner();
  if (link && EnableLinking()) {
    scanner.ScanDocument(document.Get(), -1, DialLinkStyle{LinkColor(), ShowUnderline()});
  } else {
    // A page that completes while linking is off loses the dial links it has.
    scanner.RemovePageLinks(document.Get());
  }
}
