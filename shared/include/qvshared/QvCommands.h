// The request numbers of the WM_COPYDATA record. CMD_START_SESSION is also the
// network library's session command, with the same number, so both sides take
// it from here. No other includes: the network library uses this header alone.
#pragma once

inline constexpr int CMD_START_SESSION = 20;
inline constexpr int CMD_ADD_CONTACT = 30;
inline constexpr int CMD_LAUNCH_TESSAROVAL = 40;
