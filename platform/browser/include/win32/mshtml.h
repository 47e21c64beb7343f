// The HTML document object model a plug-in reads and changes: documents,
// elements, element collections, frames and text ranges.
//
// Strings are BSTRs (UTF-16); a getter hands the caller a new BSTR to free.
// Tag names come in upper case ("A", "BODY"). Every object answers IDispatch
// (no members are callable by name: plug-ins call these interfaces directly).
//
// The text of a document (IHTMLTxtRange::get_text over the body) is the text
// a reader sees: the text nodes of the body in document order, without the
// content of scripts, style sheets, form fields (textarea, select) and
// comments; attributes are never text. It reads as a browser reads body
// text: "\n" between blocks and list items and for <br>, an empty line
// around paragraphs, "\t" between table cells and "\n" between rows, and
// outside <pre> one space for each run of white space (none at the ends of a
// line). A text range is a stretch of that text; "character" moves count its
// UTF-16 code units, line breaks and tabs included. An element's innerText
// reads the same way.
#pragma once

#include "win32/com.h"

inline constexpr IID IID_IHTMLDocument2 = kt::com::Guid("{36BC8696-70E2-408D-84EE-F8D34B875A93}");
inline constexpr IID IID_IHTMLElement = kt::com::Guid("{C6D9FBD2-45A6-4822-AF71-7F19964C0503}");
inline constexpr IID IID_IHTMLBodyElement = kt::com::Guid("{D492F858-5C7F-4020-A6EF-4E412BDD7308}");
inline constexpr IID IID_IHTMLElementCollection = kt::com::Guid("{AB15092B-F7F4-4F23-BDC5-1C2175703989}");
inline constexpr IID IID_IHTMLFramesCollection2 = kt::com::Guid("{F57E605C-DACB-4484-90C4-18F957E6367D}");
inline constexpr IID IID_IHTMLWindow2 = kt::com::Guid("{1621029A-9BB1-4F45-8C5F-53BAD245E044}");
inline constexpr IID IID_IHTMLTxtRange = kt::com::Guid("{147A4A93-2851-45F8-BD79-D9B2A6615BAC}");

struct IHTMLElement;
struct IHTMLElementCollection;
struct IHTMLFramesCollection2;
struct IHTMLTxtRange;
struct IHTMLWindow2;

struct IHTMLDocument2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLDocument2;

  // The BODY element, or the FRAMESET of a frameset page; null when the page has neither.
  virtual HRESULT get_body(IHTMLElement** p) = 0;
  // Every element of the document in document order.
  virtual HRESULT get_all(IHTMLElementCollection** p) = 0;
  // The document's frames and iframes, each an IHTMLWindow2.
  virtual HRESULT get_frames(IHTMLFramesCollection2** p) = 0;
  virtual HRESULT get_URL(BSTR* p) = 0;
};

struct IHTMLElement : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLElement;

  virtual HRESULT get_tagName(BSTR* p) = 0;
  // The id attribute; null (not an empty BSTR) when the element has none.
  virtual HRESULT get_id(BSTR* p) = 0;
  // The attribute's text as VT_BSTR, VT_NULL when absent. lFlags is ignored.
  virtual HRESULT getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) = 0;
  // Sets the attribute to the value converted to text. lFlags is ignored.
  virtual HRESULT setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG lFlags) = 0;
  virtual HRESULT removeAttribute(BSTR strAttributeName, LONG lFlags, VARIANT_BOOL* pfSuccess) = 0;
  // Markup of the children (inner) or of the element itself (outer). Setting
  // parses the markup; setting outerHTML replaces the element, which then
  // leaves the document.
  virtual HRESULT get_innerHTML(BSTR* p) = 0;
  virtual HRESULT put_innerHTML(BSTR v) = 0;
  virtual HRESULT get_outerHTML(BSTR* p) = 0;
  virtual HRESULT put_outerHTML(BSTR v) = 0;
  // The element's text. Setting innerText replaces the children by one text
  // node; setting outerText replaces the element itself by one text node.
  // The text is never parsed as markup.
  virtual HRESULT get_innerText(BSTR* p) = 0;
  virtual HRESULT put_innerText(BSTR v) = 0;
  virtual HRESULT get_outerText(BSTR* p) = 0;
  virtual HRESULT put_outerText(BSTR v) = 0;
  // Null for the root element or an element no longer in the document.
  virtual HRESULT get_parentElement(IHTMLElement** p) = 0;
  // The element's child elements.
  virtual HRESULT get_children(IHTMLElementCollection** p) = 0;
  // Acts as a user's click: a link navigates the browser to its href (the
  // browser's BeforeNavigate2 comes first and may cancel).
  virtual HRESULT click() = 0;
};

struct IHTMLBodyElement : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLBodyElement;

  // A range over the whole text of the body.
  virtual HRESULT createTextRange(IHTMLTxtRange** range) = 0;
};

struct IHTMLElementCollection : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLElementCollection;

  virtual HRESULT get_length(LONG* p) = 0;
  // name: a VT_I4 index (index is then ignored) or a VT_BSTR id / name, of
  // which index picks the n-th. pdisp is null (S_OK) when nothing fits.
  virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** pdisp) = 0;
};

struct IHTMLFramesCollection2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLFramesCollection2;

  virtual HRESULT get_length(LONG* p) = 0;
  // pvarIndex a VT_I4 index; pvarResult receives VT_DISPATCH, an IHTMLWindow2.
  // E_INVALIDARG for an index out of range.
  virtual HRESULT item(VARIANT* pvarIndex, VARIANT* pvarResult) = 0;
};

struct IHTMLWindow2 : IHTMLFramesCollection2 {
  using Base = IHTMLFramesCollection2;
  static constexpr const IID& kIid = IID_IHTMLWindow2;

  // The window's document; E_ACCESSDENIED when it cannot be had (a frame
  // whose page could not be loaded).
  virtual HRESULT get_document(IHTMLDocument2** p) = 0;
};

// findText flags.
#define FINDTEXT_WHOLEWORD 2
#define FINDTEXT_MATCHCASE 4

struct IHTMLTxtRange : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IHTMLTxtRange;

  virtual HRESULT get_text(BSTR* p) = 0;
  // Replaces the range's content by the text (never parsed as markup); the range then holds it.
  virtual HRESULT put_text(BSTR v) = 0;
  // The innermost element that holds the whole range.
  virtual HRESULT parentElement(IHTMLElement** parent) = 0;
  virtual HRESULT duplicate(IHTMLTxtRange** Duplicate) = 0;
  virtual HRESULT isEqual(IHTMLTxtRange* Range, VARIANT_BOOL* IsEqual) = 0;
  // Collapses the range to its start (Start true) or end.
  virtual HRESULT collapse(VARIANT_BOOL Start) = 0;
  // Units: "character", "word" (to the next start of a word), "textedit"
  // (to the start or end of the whole text); compared without regard to case.
  // ActualCount receives how far the end point really moved (in units).
  // move collapses the range at its start and moves it.
  virtual HRESULT move(BSTR Unit, LONG Count, LONG* ActualCount) = 0;
  virtual HRESULT moveStart(BSTR Unit, LONG Count, LONG* ActualCount) = 0;
  virtual HRESULT moveEnd(BSTR Unit, LONG Count, LONG* ActualCount) = 0;
  virtual HRESULT select() = 0;
  // Replaces the range's content by the parsed markup; the range then is
  // collapsed at the end of what was pasted.
  virtual HRESULT pasteHTML(BSTR html) = 0;
  // how: "StartToStart", "StartToEnd", "EndToStart", "EndToEnd" (this range's
  // point first); result -1, 0 or 1. E_INVALIDARG for ranges of two documents.
  virtual HRESULT compareEndPoints(BSTR how, IHTMLTxtRange* SourceRange, LONG* ret) = 0;
  virtual HRESULT setEndPoint(BSTR how, IHTMLTxtRange* SourceRange) = 0;
  // Searches the range from its start (count > 0: only its first count
  // characters; count < 0: backward from its end, only its last -count); on
  // success the range holds the occurrence, else it is unchanged. Flags:
  // FINDTEXT_*; without FINDTEXT_MATCHCASE the comparison ignores case.
  virtual HRESULT findText(BSTR String, LONG count, LONG Flags, VARIANT_BOOL* Success) = 0;
  // The range as markup: its text escaped, with the tags of the elements it
  // holds whole or in part (those it holds a part of opened and closed within
  // it), so that it is a valid fragment; "" for an empty range.
  virtual HRESULT get_htmlText(BSTR* p) = 0;
};
