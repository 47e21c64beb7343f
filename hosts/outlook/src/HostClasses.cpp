/*
 * Builds the tables the host serves its classes from: each entry pairs a CLSID and ProgId with a
 * creator that makes a fresh object on every activation, capturing the state pointer as it was
 * when the table was built. HostServerInfo lists the same five classes for the registry, each
 * naming `serverPath` as its server. The MapiUtils class is the only one made without state, and
 * the in-process entry reuses the application's creator under Outlook's own CLSID with an empty
 * ProgId.
 */
#include "HostClasses.h"

#include "outlook/dispids.h"
#include "outlook/office.h"

namespace kt::outlookhost {

namespace {

// The creator makes a new object per request and answers with QueryInterface for the asked
// interface; the local ComPtr drops its own reference on return, so the caller's pointer is what
// keeps the object.
kt::com::ClassFactory::Creator CreatorOf(std::function<ComPtr<IDispatch>()> make) {
  return [make = std::move(make)](REFIID riid, void** ppv) -> HRESULT {
    ComPtr<IDispatch> object = make();
    return object->QueryInterface(riid, ppv);
  };
}

}  // namespace

std::vector<kt::com::ClassEntry> HostClasses(const StatePtr& state) {
  return {
      {kApplicationClsid, kt::outlook::kApplicationProgId,
       CreatorOf([state] { return NewApplication(state); })},
      {kContactItemUtilClsid, kt::outlook::kContactItemUtilProgId,
       CreatorOf([state] { return NewContactItemUtil(state); })},
      {kMailItemUtilClsid, kt::outlook::kMailItemUtilProgId,
       CreatorOf([state] { return NewMailItemUtil(state); })},
      {kMapiTableClsid, kt::outlook::kMapiTableProgId, CreatorOf([state] { return NewMapiTable(state); })},
      {kMapiUtilsClsid, kt::outlook::kMapiUtilsProgId, CreatorOf([] { return NewMapiUtils(); })},
  };
}

kt::com::ClassEntry InProcessApplicationClass(const StatePtr& state) {
  // Registered for this process only, so it takes no ProgId, and an add-in creating Outlook's
  // application gets a new application object over the same state.
  return {kt::office::CLSID_OutlookApplication, "", CreatorOf([state] { return NewApplication(state); })};
}

std::vector<kt::com::LocalServerInfo> HostServerInfo(const std::string& serverPath) {
  return {
      {kApplicationClsid, "Outlook application", kt::outlook::kApplicationProgId, "", serverPath},
      {kContactItemUtilClsid, "Contact item utility", kt::outlook::kContactItemUtilProgId, "", serverPath},
      {kMailItemUtilClsid, "Mail item utility", kt::outlook::kMailItemUtilProgId, "", serverPath},
      {kMapiTableClsid, "MAPI table utility", kt::outlook::kMapiTableProgId, "", serverPath},
      {kMapiUtilsClsid, "MAPI utilities", kt::outlook::kMapiUtilsProgId, "", serverPath},
  };
}

}  // namespace kt::outlookhost
