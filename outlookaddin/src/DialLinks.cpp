// The mail dial links on Outlook's objects: the mail's texts come from the
// mail utility object ("qvoxh32.QVMailItem") attached to the mail, the new
// body goes into the mail's HTMLBody. A step that fails is skipped.
#include "DialLinks.h"

#include <string>

#include "ComCalls.h"
#include "DialLinksText.h"
#include "Rtf2Html.h"
#include "ToolbarLayout.h"
#include "outlook/dispids.h"
#include "outlook/mail_utils.h"
#include "outlook/office.h"

namespace modGlobals {

void InsertDialLinks(IDispatch* inspector) {
  using namespace tessaroval_addin;
  namespace dispid = kt::outlook::dispid;
  namespace bar = kt::office::bardispid;

  ComPtr<IDispatch> flag = LayoutControl(inspector, kPosOptionsOrFlag);
  if (flag) PutProp(flag.Get(), bar::kTag, Variant("0"));

  ComPtr<IDispatch> mail = GetObjectProp(inspector, dispid::kCurrentItem);
  kt::outlook::QVMailItem utility;
  if (!mail || FAILED(kt::outlook::QVMailItem::Create(&utility)) || FAILED(utility.Attach(mail.Get())))
    return;

  long editor = 0;
  if (!GetLongProp(inspector, dispid::kEditorType, &editor)) editor = 0;
  MailTexts texts{
      [&](std::string* text) { return SUCCEEDED(utility.HtmlText(text)); },
      [&](std::string* text) { return SUCCEEDED(utility.RtfText(text)); },
      [&](std::string* text) { return SUCCEEDED(utility.PlainText(text)); },
  };
  const std::string scanned = TextToScan(editor, texts);
  if (scanned.empty()) return;

  std::string body;
  if (dial_links::InsertLinks(scanned, &body) == 0) return;
  // Only the HTML body is written: writing the plain body first would leave
  // a mail without its formatting should the HTML write then fail.
  if (PutProp(mail.Get(), dispid::kHTMLBody, Variant(body)) && flag)
    PutProp(flag.Get(), bar::kTag, Variant("1"));
}

std::string KeypadLettersToDigits(std::string_view text) {
  static constexpr char kKeypad[] = "22233344455566677778889999";  // A to Z
  std::string digits(text);
  for (char& c : digits) {
    if (c >= 'A' && c <= 'Z') c = kKeypad[c - 'A'];
  }
  return digits;
}

}  // namespace modGlobals

namespace tessaroval_addin {

std::string TextToScan(long editor, const MailTexts& texts) {
  std::string text;
  auto readHtml = [&] {
    std::string html;
    if (texts.html(&html)) text = std::move(html);
  };
  // The converter's output replaces the text only when it converted.
  auto convert = [&](const std::function<bool(std::string*)>& read) {
    std::string source;
    if (!read(&source)) return;
    std::string html;
    if (rtf2html::ConvertRtf(source, "+H+G+T+I", html)) text = std::move(html);
  };
  switch (editor) {
    case kt::outlook::olEditorHTML: {
      readHtml();
      if (text.empty()) readHtml();
      std::string plain;
      if (!texts.plain(&plain)) plain.clear();
      if (text.empty() && !plain.empty()) {
        convert(texts.rtf);
        readHtml();
      }
      break;
    }
    case kt::outlook::olEditorRTF:
      convert(texts.rtf);
      readHtml();
      break;
    default:
      convert(texts.plain);
      readHtml();
      break;
  }
  return text;
}

void StripMailDialLinks(IDispatch* mail) {
  namespace dispid = kt::outlook::dispid;
  if (!mail) return;
  kt::outlook::QVMailItem utility;
  if (FAILED(kt::outlook::QVMailItem::Create(&utility)) || FAILED(utility.Attach(mail))) return;
  std::string html;
  if (FAILED(utility.HtmlText(&html)) || html.empty()) return;
  std::string body;
  if (dial_links::RemoveLinks(html, &body)) {
    // A mail whose body could not be put back is not saved: the save would
    // keep the links in it.
    if (!PutProp(mail, dispid::kHTMLBody, Variant(body))) return;
  }
  std::string entryId;
  if (GetTextByName(mail, "EntryID", &entryId) && !entryId.empty()) CallMethod(mail, dispid::kSave);
}

}  // namespace tessaroval_addin
