// The toolbar's page operations: the page shown in the browser scanned and
// linked, or its dial links taken away.
#include "ZoralToolbarCtrl.h"

void CZoralToolbarCtrl::RescanPage(bool link) {
  if (!browser_) return;
  ComPtr<IDispatch> shown;
  if (FAILED(browser_->get_Document(shown.GetAddressOf())) || !shown) return;
  ComPtr<IHTMLDocument2> document;
  if (FAILED(shown->QueryInterface(document.GetAddressOf())) || !document) return;
  if (link && enable_linking_) {
    scanner_.ScanDocument(document.Get(), -1, DialLinkStyle{link_color_, show_underline_});
  } else {
    scanner_.RemovePageLinks(document.Get());
  }
}
