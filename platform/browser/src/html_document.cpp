/*
 * Loads pages into a parsed tree, hands them to plug-ins as IHTMLDocument2 and writes them back as
 * markup. LoadFile and LoadHtml both go through LoadAt, which parses the page and then calls
 * LoadFrames; LoadFrames loads each frame source with LoadAt again, passing down the chain of
 * enclosing page addresses. ElementFor keeps one element object per node in the node's _private
 * slot, and ElementGone empties that slot. Text ranges register with the document, which keeps one
 * text layout while any range exists; ContentReplaced updates that layout and moves range end
 * points left in removed nodes.
 */
#include "browser/html_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "com/variant_value.h"
#include "html_element.h"
#include "html_tree.h"
#include "text_layout.h"
#include "text_range.h"

namespace kt::browser {
namespace {

// Frames inside frames are loaded this deep and no deeper.
constexpr size_t kMaxFrameDepth = 4;

// The frames of a document, or of a frame's window (IHTMLFramesCollection2,
// IHTMLWindow2). A window without a document denies access to it.
class FrameWindow : public kt::com::DispatchObject<IHTMLWindow2> {
 public:
  // doc may be null for a frame whose page was not loaded: get_length then reports 0, and item and
  // get_document fail.
  explicit FrameWindow(ComPtr<HtmlDocument> doc) : doc_(std::move(doc)) {}

  HRESULT get_length(LONG* p) override {
    if (!p) return E_POINTER;
    *p = doc_ ? static_cast<LONG>(doc_->Frames().size()) : 0;
    return S_OK;
  }
  HRESULT item(VARIANT* pvarIndex, VARIANT* pvarResult) override {
    if (!pvarIndex || !pvarResult) return E_POINTER;
    VariantInit(pvarResult);
    kt::com::Variant index;
    // An index of another type, such as VT_I2 or a numeric VT_BSTR, is converted first; one that
    // cannot become VT_I4 gives E_INVALIDARG.
    if (FAILED(VariantChangeType(&index, pvarIndex, 0, VT_I4))) return E_INVALIDARG;
    if (!doc_ || index.lVal < 0 || static_cast<size_t>(index.lVal) >= doc_->Frames().size())
      return E_INVALIDARG;
    // Each call makes a new window object, so two calls with one index give different windows over
    // the same document.
    ComPtr<IHTMLWindow2> window = kt::com::Make<FrameWindow>(doc_->Frames()[index.lVal]);
    pvarResult->vt = VT_DISPATCH;
    pvarResult->pdispVal = window.Detach();
    return S_OK;
  }
  HRESULT get_document(IHTMLDocument2** p) override {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (!doc_) return E_ACCESSDENIED;
    *p = ComPtr<IHTMLDocument2>(doc_.Get()).Detach();
    return S_OK;
  }

 private:
  ComPtr<HtmlDocument> doc_;
};

// A frame source this browser can load: a path relative to the page (no
// scheme), without its query and fragment.
bool FramePath(const std::string& base_dir, std::string src, std::string* path) {
  if (base_dir.empty() || src.empty()) return false;
  size_t cut = src.find_first_of("?#");
  if (cut != std::string::npos) src.resize(cut);
  size_t colon = src.find(':');
  if (colon != std::string::npos && src.find('/') > colon) return false;  // another scheme
  if (src.empty() || src.front() == '/') return false;
  *path = (std::filesystem::path(base_dir) / src).lexically_normal().string();
  return true;
}

bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  // Only a read error fails here; an empty file reads as "".
  if (in.bad()) return false;
  *bytes = all.str();
  return true;
}

}  // namespace

HRESULT HtmlDocument::LoadFile(const std::string& path, ComPtr<HtmlDocument>* out) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::filesystem::path absolute = std::filesystem::absolute(path);
  return LoadAt(bytes, "file://" + absolute.string(), absolute.parent_path().string(), {}, out);
}

HRESULT HtmlDocument::LoadHtml(std::string_view html, const std::string& url, const std::string& base_dir,
                               ComPtr<HtmlDocument>* out) {
  return LoadAt(html, url, base_dir, {}, out);
}

HRESULT HtmlDocument::LoadAt(std::string_view html, const std::string& url, const std::string& base_dir,
                             std::vector<std::string> ancestors, ComPtr<HtmlDocument>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  tree::DocPtr parsed = tree::ParsePage(html, url);
  if (!parsed) return E_FAIL;
  ComPtr<HtmlDocument> doc = kt::com::Make<HtmlDocument>();
  doc->doc_ = parsed.release();
  doc->url_ = url;
  // The page's own address joins the chain before its frames load, so a frame whose source is this
  // page is found in the chain.
  ancestors.push_back(url);
  if (HRESULT hr = doc->LoadFrames(base_dir, ancestors); FAILED(hr)) return hr;
  *out = std::move(doc);
  return S_OK;
}

// Depth: the top page has a chain of one, and a page loads its frames only while its chain has at
// most 4 entries. Pages therefore nest at most five deep. A frame whose loading fails for any
// reason stays null and does not fail the page.
HRESULT HtmlDocument::LoadFrames(const std::string& base_dir, const std::vector<std::string>& ancestors) {
  xmlNode* root = xmlDocGetRootElement(doc_);
  for (xmlNode* n = root; n; n = tree::NextInOrder(n, root, false)) {
    if (!tree::IsElement(n, "frame") && !tree::IsElement(n, "iframe")) continue;
    ComPtr<HtmlDocument> frame;
    std::string src, path, bytes;
    // A page framing itself, directly or through other pages, is not loaded
    // again inside itself: that would multiply the pages at every level.
    if (ancestors.size() <= kMaxFrameDepth && tree::GetAttribute(n, "src", &src) &&
        FramePath(base_dir, src, &path)) {
      std::filesystem::path absolute = std::filesystem::absolute(path);
      std::string url = "file://" + absolute.string();
      if (std::find(ancestors.begin(), ancestors.end(), url) == ancestors.end() && ReadFile(path, &bytes))
        LoadAt(bytes, url, absolute.parent_path().string(), ancestors, &frame);
    }
    if (frame) frame->navigate_ = navigate_;
    // Null frames are kept too, so that index i of Frames() is the i-th frame element in document
    // order.
    frames_.push_back(std::move(frame));
  }
  return S_OK;
}

HtmlDocument::~HtmlDocument() {
  // The layout goes first, while the nodes it marks still exist. Retired nodes are freed on their
  // own because xmlFreeDoc does not reach unlinked nodes.
  layout_.reset();
  for (xmlNode* node : retired_) xmlFreeNode(node);
  xmlFreeDoc(doc_);
}

std::string HtmlDocument::Html() { return tree::PageHtml(doc_); }

HRESULT HtmlDocument::SaveFile(const std::string& path) {
  // The page is written to path + ".tmp" and then renamed, so a failed write leaves any file
  // already at path as it was.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    std::string html = Html();
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.flush();
    // Checked after the flush, so this catches a file that could not be opened as well as a failed
    // write. Every failure is reported as ERROR_DISK_FULL.
    if (!out) {
      std::remove(temp.c_str());
      return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  }
  return S_OK;
}

// Each loaded frame passes the handler on to its own frames.
void HtmlDocument::SetNavigateHandler(NavigateHandler handler) {
  navigate_ = handler;
  for (auto& frame : frames_) {
    if (frame) frame->SetNavigateHandler(handler);
  }
}

void HtmlDocument::Navigate(const std::u16string& url) {
  if (navigate_) navigate_(url);
}

// n is decremented only when the text matches, because && stops early. For example, n = 1 skips
// the first matching link and returns the second; a negative n finds nothing.
ComPtr<IHTMLElement> HtmlDocument::FindLink(std::u16string_view text, int n) {
  xmlNode* root = xmlDocGetRootElement(doc_);
  for (xmlNode* node = root; node; node = tree::NextInOrder(node, root, false)) {
    if (!tree::IsElement(node, "a")) continue;
    // A link reads as its text, without the white space at its edges.
    std::u16string read = TextLayout::Read(node);
    // Only spaces are trimmed. A link reading as nothing but spaces becomes empty and matches only
    // an empty text.
    size_t first = read.find_first_not_of(u' '), last = read.find_last_not_of(u' ');
    std::u16string_view shown = first == std::u16string::npos
                                    ? std::u16string_view()
                                    : std::u16string_view(read).substr(first, last + 1 - first);
    if (shown == text && n-- == 0) return ElementFor(node);
  }
  return nullptr;
}

xmlNode* HtmlDocument::Body() const { return tree::BodyOf(doc_); }

void HtmlDocument::Retire(xmlNode* node) {
  // The node is unlinked, not freed, so objects still pointing into it stay valid until the
  // document goes.
  xmlUnlinkNode(node);
  retired_.push_back(node);
  if (layout_) layout_->ForgetBelow(node);
}

void HtmlDocument::RemoveRange(TextRange* range) {
  ranges_.erase(range);
  // The next call to Layout builds a new layout.
  if (ranges_.empty()) layout_.reset();
}

TextLayout& HtmlDocument::MakeLayout(xmlNode* root) {
  layout_.reset();  // its marks go before the new one makes its own
  layout_ = std::make_unique<TextLayout>(root, true);
  layout_root_ = root;
  return *layout_;
}

void HtmlDocument::ContentReplaced(xmlNode* text_before, xmlNode* first) {
  xmlNode* root = Body();
  if (!root) return;
  // A layout built below a node other than the body is dropped and rebuilt below the body, when
  // ranges need one.
  if (layout_) {
    if (layout_->Root() != root) {
      layout_.reset();
    } else {
      layout_->AfterChange(text_before);
    }
  }
  if (ranges_.empty()) return;
  TextLayout& layout = Layout(root);
  TextPoint target;
  // Where stranded points go: to the start of first if first is page text; else to the next text
  // node after it within the body; else to the end of the last text node, or to a null point when
  // the body has no text.
  if (first && first->type == XML_TEXT_NODE && tree::IsPageText(first, root)) {
    target = {first, 0};
  } else if (first && tree::IsWithin(first, root)) {
    target = {tree::NextText(first, root), 0};
  }
  if (!target.node) {
    xmlNode* last = tree::PrevText(root, root);
    target = {last, last ? layout.Units(last) : 0};
  }
  for (TextRange* range : ranges_) {
    for (TextPoint* p : {&range->Start(), &range->End()}) {
      // Every point is canonicalized afterwards, including points that did not move.
      if (p->node && !tree::IsWithin(p->node, range->Root())) *p = target;
      range->Canonicalize(p);
    }
  }
}

// Only the slot is cleared, so the next ElementFor call on this node makes a new object.
void HtmlDocument::ElementGone(xmlNode* node) { node->_private = nullptr; }

ComPtr<IHTMLElement> HtmlDocument::ElementFor(xmlNode* node) {
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  // An element node's own slot holds its object while it lives (text nodes'
  // slots hold their reading).
  if (auto* known = static_cast<HtmlElement*>(node->_private))
    return ComPtr<IHTMLElement>(static_cast<IHTMLElement*>(known));
  // The slot holds no reference of its own, while the new element holds one on this document.
  ComPtr<HtmlElement> made = kt::com::Make<HtmlElement>(ComPtr<HtmlDocument>(this), node);
  node->_private = made.Get();
  return ComPtr<IHTMLElement>(static_cast<IHTMLElement*>(made.Get()));
}

HRESULT HtmlDocument::get_body(IHTMLElement** p) {
  if (!p) return E_POINTER;
  *p = ElementFor(Body()).Detach();
  return S_OK;
}

HRESULT HtmlDocument::get_all(IHTMLElementCollection** p) {
  if (!p) return E_POINTER;
  // The collection is a snapshot: elements added or removed later are not reflected in it.
  std::vector<xmlNode*> all;
  xmlNode* root = xmlDocGetRootElement(doc_);
  for (xmlNode* n = root; n; n = tree::NextInOrder(n, root, false)) {
    if (n->type == XML_ELEMENT_NODE) all.push_back(n);
  }
  *p = kt::com::Make<ElementCollection>(ComPtr<HtmlDocument>(this), std::move(all)).Detach();
  return S_OK;
}

HRESULT HtmlDocument::get_frames(IHTMLFramesCollection2** p) {
  if (!p) return E_POINTER;
  *p = kt::com::Make<FrameWindow>(ComPtr<HtmlDocument>(this)).Detach();
  return S_OK;
}

HRESULT HtmlDocument::get_URL(BSTR* p) {
  if (!p) return E_POINTER;
  *p = kt::com::BstrFromUtf8(url_);
  // A null result from the conversion is reported as out of memory.
  return *p ? S_OK : E_OUTOFMEMORY;
}

}  // namespace kt::browser
