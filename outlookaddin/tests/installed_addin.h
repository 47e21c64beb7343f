// The real add-in library installed as an installer would: copied into the
// install folder as "tessaroval.dll", the machine-wide values it reads
// written (the client program named "client"), debug logging on, and the
// library registered (machine writes allowed for the time of it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "com/classes.h"
#include "kt_registry_values.h"
#include "qvshared/QvSettings.h"
#include "win32/registry.h"

namespace addin_test {

inline void InstallAddin(const std::filesystem::path& install) {
  std::filesystem::create_directories(install);
  std::filesystem::copy_file(KT_ADDIN_PATH, install / "tessaroval.dll");
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "InstallPath", install.string());
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppName", "Tessaroval");
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppExecName", "client");
  kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "EnableDebug", 1);
  kt::registry::AllowMachineWrites(true);
  ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary((install / "tessaroval.dll").string()));
  kt::registry::AllowMachineWrites(false);
}

}  // namespace addin_test
