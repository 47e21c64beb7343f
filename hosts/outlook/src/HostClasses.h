// The classes the Outlook host serves (the application and the four mail
// utility objects), for the local server, for in-process tests, and for the
// host's --register / --unregister.
#pragma once

#include <string>
#include <vector>

#include "OutlookObjects.h"
#include "com/classes.h"
#include "com/local_server_host.h"

namespace kt::outlookhost {

inline constexpr CLSID kApplicationClsid = kt::com::Guid("{6E3B1F40-92C7-4D3A-8B15-2F0A7C9D4E61}");
inline constexpr CLSID kContactItemUtilClsid = kt::com::Guid("{6E3B1F41-92C7-4D3A-8B15-2F0A7C9D4E61}");
inline constexpr CLSID kMapiTableClsid = kt::com::Guid("{6E3B1F42-92C7-4D3A-8B15-2F0A7C9D4E61}");
inline constexpr CLSID kMapiUtilsClsid = kt::com::Guid("{6E3B1F43-92C7-4D3A-8B15-2F0A7C9D4E61}");
inline constexpr CLSID kMailItemUtilClsid = kt::com::Guid("{6E3B1F44-92C7-4D3A-8B15-2F0A7C9D4E61}");

// Every class with a creator that makes its object over `state`.
std::vector<kt::com::ClassEntry> HostClasses(const StatePtr& state);

// Outlook's Application class as an add-in inside the host creates it
// (CLSID_OutlookApplication): the running application. Registered for this
// process only.
kt::com::ClassEntry InProcessApplicationClass(const StatePtr& state);

// The registry entries of every class, naming `serverPath` as the program that serves them.
std::vector<kt::com::LocalServerInfo> HostServerInfo(const std::string& serverPath);

}  // namespace kt::outlookhost
