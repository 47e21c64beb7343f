// The "Meet Me" page: the account's moderator security for Meet-Me
// conferences, shown read-only while logged in. The client never selects
// this page (it has no tab), and its radios are never enabled, so it never
// stores anything.
#include "client/PrefsPages.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

Meetmeprefs::Meetmeprefs(CTessarovalDlg& main) : PrefsPage(IDD_MEETMEPREFS, main) {}

Meetmeprefs::~Meetmeprefs() {
  if (m_hWnd) DestroyWindow();
}

void Meetmeprefs::LoadPage() {
  Enable(IDC_MEETME_ON, false);
  Enable(IDC_MEETME_OFF, false);
  const bool logged_in = m_main.ConnectionState() != 0;
  Tick(IDC_MEETME_ON, logged_in && m_main.m_bMeetMeSecurity != 0);
  Tick(IDC_MEETME_OFF, logged_in && m_main.m_bMeetMeSecurity == 0);
}

void Meetmeprefs::SavePage() {
  if (::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_MEETME_ON)))
    m_main.SetMeetMeSecurity(Ticked(IDC_MEETME_ON) ? 1 : 0);
}
