// The running rig for a benchmark against real peers (KT_RIG_ENV).
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "kelmo/KelmoMessage.h"
#include "rig_env.h"

namespace bench {

// Loads the rig into *rig; without one the benchmark is skipped with the
// reason and false returned. `library`: the library trusts the rig's CA.
inline bool load_rig(benchmark::State& state, ktrig::RigEnv* rig, bool library) {
  std::string error;
  if (!ktrig::load(*rig, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  if (library) setenv(KELMO_CA_FILE_VARIABLE, rig->ca_file.c_str(), 1);
  return true;
}

}  // namespace bench
