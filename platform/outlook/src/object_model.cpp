// The Outlook object model's wrappers: calls by dispatch id.
#include "outlook/object_model.h"

namespace kt::outlook {

HRESULT Object::GetTextByName(std::string_view name, std::string* text) const {
  // With no object this answers E_POINTER. A null text still performs the get and returns its
  // HRESULT.
  if (!object_) return E_POINTER;
  Variant value;
  HRESULT hr = kt::com::InvokeByName(object_.Get(), name, DISPATCH_PROPERTYGET, &value);
  if (SUCCEEDED(hr) && text) *text = value.ToAnsi();
  return hr;
}

HRESULT Object::Call(DISPID id, Variant* result, std::initializer_list<Variant> args) const {
  // A null result is replaced by this throwaway, so Invoke is never handed a null result for a
  // method call.
  Variant ignored;
  return kt::com::Invoke(object_.Get(), id, DISPATCH_METHOD, result ? result : &ignored, args);
}

HRESULT Object::Get(DISPID id, Variant* result, std::initializer_list<Variant> args) const {
  Variant ignored;
  return kt::com::Invoke(object_.Get(), id, DISPATCH_PROPERTYGET, result ? result : &ignored, args);
}

HRESULT Object::Put(DISPID id, const Variant& value) const {
  // The value is the put's only argument, and no result is requested.
  return kt::com::Invoke(object_.Get(), id, DISPATCH_PROPERTYPUT, nullptr, {value});
}

ComPtr<IDispatch> Object::ObjectOf(DISPID id, bool get, std::initializer_list<Variant> args) const {
  Variant result;
  // get selects a property get over a method call. Either failure answers null, not an HRESULT.
  HRESULT hr = get ? Get(id, &result, args) : Call(id, &result, args);
  if (FAILED(hr)) return nullptr;
  return result.ToDispatch();
}

std::string Object::Text(DISPID id) const {
  Variant result;
  // A failed get gives an empty string, the same as empty text.
  if (FAILED(Get(id, &result))) return {};
  return result.ToAnsi();
}

bool MAPIFolder::WebViewOn() const {
  Variant result;
  // A failed get also reads as false.
  return SUCCEEDED(Get(dispid::kWebViewOn, &result)) && result.ToBool();
}

long Selection::Count() const {
  Variant result;
  // A failed get answers 0, which cannot be told apart from an empty selection.
  if (FAILED(Get(dispid::kCount, &result))) return 0;
  return result.ToLong();
}

HRESULT _NameSpace::Logon(const Variant& show_dialog) const {
  // Only the third of the four positional arguments is given, and the others are sent as Missing.
  return Call(dispid::kLogon, nullptr,
              {Variant::Missing(), Variant::Missing(), show_dialog, Variant::Missing()});
}

Object _NameSpace::GetItemFromID(std::string_view entry_id, std::string_view store_id) const {
  // An empty store id or the text "0" means no store, so the second argument goes as Missing
  // instead of as text.
  const bool no_store = store_id.empty() || store_id == "0";
  return Object(ObjectOf(dispid::kGetItemFromID, false,
                         {Variant(entry_id), no_store ? Variant::Missing() : Variant(store_id)}));
}

HRESULT Attachments::Add(std::string_view source, long type, long position,
                         std::string_view display_name) const {
  return Call(dispid::kAttachmentsAdd, nullptr,
              {Variant(source), Variant(static_cast<int>(type)), Variant(static_cast<int>(position)),
               Variant(display_name)});
}

HRESULT _Application::Create(_Application* out) {
  if (!out) return E_POINTER;
  ComPtr<IDispatch> app;
  // As with the utility objects, *out is assigned even when creation fails, and the HRESULT tells
  // which case applies.
  HRESULT hr = kt::com::CreateDispatch(kApplicationProgId, &app);
  *out = _Application(std::move(app));
  return hr;
}

}  // namespace kt::outlook
