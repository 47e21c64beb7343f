// The party store and the call list as other parts change them: new parties,
// imported and edited values, and the dialled number of a party.
#include <string>

#include "client/LogMessage.h"
#include "console/Dialout.h"

using namespace kt::console;

namespace {

std::string Text(const char* value) { return value ? value : ""; }

// An imported value that is empty where the stored one is not keeps the
// stored one (with its extension); any other imported value replaces it.
void MergeValue(std::string& stored, const std::string& imported, std::string* stored_ext = nullptr,
                const std::string* imported_ext = nullptr) {
  if (imported.empty() && !stored.empty()) return;
  stored = imported;
  if (stored_ext && imported_ext) *stored_ext = *imported_ext;
}

}  // namespace

int CDialout::AddNewParty(const char* name, const char* number, const char* extension, const char* work1,
                          const char* work1_ext, const char* work2, const char* work2_ext, const char* home,
                          const char* mobile, const char* other, const char* other_ext, const char* company,
                          const char* groups, int put_on_call_list, const char* email1, const char* email2,
                          const char* email3, const char* default_email, const char* source) {
  GroupItem item;
  item.name = Text(name);
  item.company = Text(company);
  item.def = Text(number);
  item.defext = Text(extension);
  item.work1 = Text(work1);
  item.work1ext = Text(work1_ext);
  item.work2 = Text(work2);
  item.work2ext = Text(work2_ext);
  item.home = Text(home);
  item.mobile = Text(mobile);
  item.other = Text(other);
  item.otherext = Text(other_ext);
  item.groups = Text(groups);
  item.email1 = Text(email1);
  item.email2 = Text(email2);
  item.email3 = Text(email3);
  item.defeml = Text(default_email);
  if (!put_on_call_list) {
    item.data_id = NextDataId();
    const int data_id = item.data_id;
    m_groupList.AddParty(std::move(item));
    return m_groupList.FindByDataId(data_id);
  }
  if (!m_partyList.m_hWnd) return -1;
  // The call list holds one party of a name and company: a second one would
  // leave its record off the list, and the caller takes -1 as "name in use".
  if (m_partyList.FindParty(item.name, item.company) >= 0) return -1;
  item.data_id = NextDataId();
  const int data_id = item.data_id;
  if (m_partyList.AddParty(item.name, item.def, item.defext, item.company, data_id, source) < 0) return -1;
  const std::string def = item.def;
  const std::string defext = item.defext;
  m_groupList.AddParty(std::move(item));
  m_partyList.RedisplayNumber(m_partyList.FindByDataId(data_id), def, defext);
  EnsureDialPadGroup(data_id);
  return m_partyList.FindByDataId(data_id);
}

int CDialout::FindParty(const char* name, const char* company) {
  return m_partyList.m_hWnd ? m_partyList.FindParty(Text(name), Text(company)) : -1;
}

void CDialout::SelectParty(int row) {
  if (m_partyList.m_hWnd) m_partyList.SelectParty(row);
}

void CDialout::SetPartySource(int row, const char* source) {
  if (m_partyList.m_hWnd) m_partyList.SetSource(row, Text(source));
}

int CDialout::UpdatePartyFromImport(const GroupItem& values) {
  const int store_row = m_groupList.FindByDataId(values.data_id);
  if (store_row < 0) return -1;
  GroupItem item = m_groupList.Item(store_row);
  MergeValue(item.def, values.def, &item.defext, &values.defext);
  MergeValue(item.work1, values.work1, &item.work1ext, &values.work1ext);
  MergeValue(item.work2, values.work2, &item.work2ext, &values.work2ext);
  MergeValue(item.home, values.home);
  MergeValue(item.mobile, values.mobile);
  MergeValue(item.other, values.other, &item.otherext, &values.otherext);
  MergeValue(item.email1, values.email1);
  MergeValue(item.email2, values.email2);
  MergeValue(item.email3, values.email3);
  MergeValue(item.defeml, values.defeml);
  item.name = values.name;
  item.company = values.company;
  item.groups = values.groups;
  m_groupList.UpdateParty(item);
  if (!m_partyList.m_hWnd) return -1;
  m_partyList.UpdateParty(item.name, item.def, item.defext, item.company, item.data_id);
  return m_partyList.FindByDataId(item.data_id);
}

void CDialout::CommitPartyEdit(const GroupItem& values) {
  const int record = m_groupList.FindByDataId(values.data_id);
  if (record < 0) return;
  GroupItem item = values;
  // A party in a call keeps the number it was called on as its default.
  const int row = m_partyList.m_hWnd ? m_partyList.FindByDataId(values.data_id) : -1;
  if (row >= 0 && (IsActiveStatus(m_partyList.GetStatus(row)) || m_partyList.GetCallId(row) != 0)) {
    item.def = m_groupList.Item(record).def;
    item.defext = m_groupList.Item(record).defext;
  }
  m_groupList.UpdateParty(item);
  if (m_partyList.m_hWnd) {
    m_partyList.UpdateParty(item.name, item.def, item.defext, item.company, item.data_id);
  }
}

void CDialout::UsePartyNumber(int number_type, int data_id) {
  // A party in a call keeps the number it was called on.
  const int row = m_partyList.m_hWnd ? m_partyList.FindByDataId(data_id) : -1;
  if (row >= 0 && (IsActiveStatus(m_partyList.GetStatus(row)) || m_partyList.GetCallId(row) != 0)) {
    UpdateHint();
    return;
  }
  const int record = m_groupList.FindByDataId(data_id);
  std::string number;
  std::string extension;
  if (record < 0 || !m_groupList.GetNumberByIndex(record, number, extension, number_type) || number.empty()) {
    UpdateHint();
    return;
  }
  if (row >= 0) m_partyList.RedisplayNumber(row, number, extension);
  m_groupList.SetDefaultNumber(record, number, extension);
  UpdateHint();
}
