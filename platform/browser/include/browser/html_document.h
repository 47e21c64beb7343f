// A page in the browser's document model: loaded from a file or from markup,
// read and changed through IHTMLDocument2 and the interfaces it leads to
// (win32/mshtml.h), and written back out.
//
//   ComPtr<kt::browser::HtmlDocument> page;
//   if (SUCCEEDED(kt::browser::HtmlDocument::LoadFile("/tmp/page.html", &page))) {
//     page->SetNavigateHandler([](const std::u16string& url) { ... });
//     ... plug-ins work on page.Get() as IHTMLDocument2 ...
//     page->SaveFile("/tmp/changed.html");
//   }
//
// Frames (<frame src> and <iframe src>) are loaded with the page, each from
// the file its src names relative to the page's folder; a frame that cannot
// be loaded stays without a document. All calls come from one thread.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "com/dispatch_object.h"
#include "win32/mshtml.h"

struct _xmlDoc;
struct _xmlNode;

namespace kt::browser {

class TextLayout;
class TextRange;

// A stretch of the page text as a browser reads it (white space, block and
// line breaks, hidden text as text ranges read them), and the link it lies
// in: an A element with an address, or none.
struct PagePiece {
  std::u16string text;
  ComPtr<IHTMLElement> link;        // null: not in a link
  const void* link_node = nullptr;  // which element the link is, to compare readings
  std::string link_style;           // the link's style attribute, as written
};

// Called when the page asks the browser to navigate (a link clicked).
using NavigateHandler = std::function<void(const std::u16string& url)>;

class HtmlDocument : public kt::com::DispatchObject<IHTMLDocument2> {
 public:
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a file that cannot be read,
  // E_FAIL for one the parser cannot take.
  static HRESULT LoadFile(const std::string& path, ComPtr<HtmlDocument>* out);
  // base_dir: where frame sources are looked for (empty: frames are not loaded).
  static HRESULT LoadHtml(std::string_view html, const std::string& url, const std::string& base_dir,
                          ComPtr<HtmlDocument>* out);

  // The page as markup (UTF-8), with every change made to it.
  std::string Html();
  // Writes Html() to path through a temporary file and a rename.
  HRESULT SaveFile(const std::string& path);
  const std::string& Url() const { return url_; }
  // One entry per frame element in document order; null where the frame could not be loaded.
  const std::vector<ComPtr<HtmlDocument>>& Frames() const { return frames_; }
  void SetNavigateHandler(NavigateHandler handler);
  // The page text of the body (not its frames'), in pieces that each lie in
  // one link or in none; the reading stops after `limit` units.
  std::vector<PagePiece> ReadPieces(std::size_t limit);
  // The n-th (from 0) A element whose page text equals `text`; null when there is none.
  ComPtr<IHTMLElement> FindLink(std::u16string_view text, int n);

  // IHTMLDocument2
  HRESULT get_body(IHTMLElement** p) override;
  HRESULT get_all(IHTMLElementCollection** p) override;
  HRESULT get_frames(IHTMLFramesCollection2** p) override;
  HRESULT get_URL(BSTR* p) override;

  // For the model's own objects.
  _xmlDoc* Tree() const { return doc_; }
  _xmlNode* Body() const;
  // Takes a node out of the tree and keeps it until the document goes; its
  // text leaves the reading of the page.
  void Retire(_xmlNode* node);
  void Navigate(const std::u16string& url);
  void AddRange(TextRange* range) { ranges_.insert(range); }
  // The last range going takes the layout of the page text with it.
  void RemoveRange(TextRange* range);
  const std::set<TextRange*>& Ranges() const { return ranges_; }
  // How the page text below root reads (built on first use, kept up to date
  // while ranges exist).
  TextLayout& Layout(_xmlNode* root) { return layout_ && layout_root_ == root ? *layout_ : MakeLayout(root); }
  // After an element's content was replaced: the page text is read again
  // after `text_before` (the page-text node before the changed place; null:
  // all of it), then range end points left in nodes that are no longer in
  // the page move to the start of `first` (the first new node, or the node
  // after the replaced ones; null: the end of the text).
  void ContentReplaced(_xmlNode* text_before, _xmlNode* first);
  // The element object of a node: the same one while anyone holds it, so
  // that callers can compare elements by their pointers.
  ComPtr<IHTMLElement> ElementFor(_xmlNode* node);
  void ElementGone(_xmlNode* node);

  HtmlDocument() = default;

 protected:
  ~HtmlDocument() override;

 private:
  // `ancestors`: the addresses of the pages that frame this one, outermost first.
  HRESULT LoadFrames(const std::string& base_dir, const std::vector<std::string>& ancestors);
  static HRESULT LoadAt(std::string_view html, const std::string& url, const std::string& base_dir,
                        std::vector<std::string> ancestors, ComPtr<HtmlDocument>* out);
  TextLayout& MakeLayout(_xmlNode* root);

  _xmlDoc* doc_ = nullptr;
  std::string url_;
  std::vector<_xmlNode*> retired_;
  std::vector<ComPtr<HtmlDocument>> frames_;
  std::set<TextRange*> ranges_;
  std::unique_ptr<TextLayout> layout_;
  _xmlNode* layout_root_ = nullptr;
  NavigateHandler navigate_;
};

}  // namespace kt::browser
