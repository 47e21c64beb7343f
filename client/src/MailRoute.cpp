/*
 * Chooses the mail route from the name of the machine's default mail client plus two checks.
 * ChooseMailRoute applies fixed rules to the name, the contact-manager setting and a probe that
 * answers whether a process runs and whether a registry key exists. When no rule matches, it
 * returns `current`. DetectMailRoute reads the name, builds the live probe and keeps `current`
 * when the read fails.
 */
#include "client/MailRoute.h"

#include <string>

#include "client/RunningProcesses.h"
#include "client/SettingsStore.h"

namespace kt::client {
namespace {

constexpr char kMailClientsKey[] = "SOFTWARE\\Clients\\Mail";
constexpr char kActMailKey[] = "SOFTWARE\\Clients\\Mail\\ACT!";
constexpr DWORD kNameSize = 128;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

int ChooseMailRoute(std::string_view name, int default_contact_mgr, const MailRouteProbe& probe,
                    int current) {
  int route = current;
  std::string program(name);
  if (Contains(program, "Microsoft Outlook") || default_contact_mgr == 0) {
    route = kMailViaOutlook;
    // With setting 1 and the first program not running, the name is rewritten so the second rule
    // can still take the other route.
    if (default_contact_mgr == 1 && !probe.running("outlook.exe")) program = "Outlook Express";
  }
  if (default_contact_mgr == 1 && Contains(program, "Outlook Express") && probe.act_mail_key() &&
      probe.running("act.exe")) {
    route = kMailViaAct;
  }
  return route;
}

int DetectMailRoute(int default_contact_mgr, int current) {
  std::string name;
  // The empty value name reads the key's default value, at most kNameSize bytes.
  if (!ReadRegistryText(HKEY_LOCAL_MACHINE, kMailClientsKey, "", kNameSize, name)) return current;
  const MailRouteProbe probe{
      [](const char* program) { return ::CountRunningProcesses(program, 0) == 1; },
      [] { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kActMailKey); },
  };
  return ChooseMailRoute(name, default_contact_mgr, probe, current);
}

}  // namespace kt::client
