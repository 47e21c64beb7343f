// Small helpers for tests that work on pages through the document model.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "browser/html_document.h"
#include "com/variant_value.h"

namespace domtest {

// Converts to UTF-8 and frees the BSTR, so the caller must not use b afterwards.
inline std::string Take(BSTR b) {
  std::string out = kt::com::Utf8FromUtf16(kt::com::BstrView(b));
  SysFreeString(b);
  return out;
}

// A load failure is recorded as a test failure and returns a null pointer rather than stopping the
// test.
inline ComPtr<kt::browser::HtmlDocument> Page(const std::string& html) {
  ComPtr<kt::browser::HtmlDocument> doc;
  EXPECT_EQ(S_OK, kt::browser::HtmlDocument::LoadHtml(html, "file:///test.html", "", &doc));
  return doc;
}

// Returns a range over the whole body; each failed step is recorded, and later calls then go
// through null pointers.
inline ComPtr<IHTMLTxtRange> BodyRange(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  ComPtr<IHTMLBodyElement> element;
  ComPtr<IHTMLTxtRange> range;
  EXPECT_EQ(S_OK, doc->get_body(body.GetAddressOf()));
  EXPECT_EQ(S_OK, body->QueryInterface(element.GetAddressOf()));
  EXPECT_EQ(S_OK, element->createTextRange(range.GetAddressOf()));
  return range;
}

// The range's text as UTF-8, with the BSTR freed.
inline std::string Text(IHTMLTxtRange* range) {
  BSTR b = nullptr;
  EXPECT_EQ(S_OK, range->get_text(&b));
  return Take(b);
}

// The body's markup, without the page around it.
inline std::string BodyHtml(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  doc->get_body(body.GetAddressOf());
  BSTR b = nullptr;
  body->get_innerHTML(&b);
  return Take(b);
}

// Wraps text in a Variant for calls that take one.
inline kt::com::Variant Str(const char* text) { return kt::com::Variant(text); }

}  // namespace domtest
