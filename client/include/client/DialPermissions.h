// What the account and the installation allow to be dialled. The main window
// sets these when the log-in answer arrives; the number checks read them.
#pragma once

namespace kt::client {

// International numbers ("011...") allowed for this account.
bool AllowIntl();
void SetAllowIntl(bool allow);

// Toll-free numbers allowed by this installation.
bool AllowTollFree();
void SetAllowTollFree(bool allow);

}  // namespace kt::client
