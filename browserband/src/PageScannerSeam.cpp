// Stands in for the page scanner's entry point until the scanner joins the
// band: the toolbar's page operations then leave the page as it is.
#include "ZoralToolbarCtrl.h"

void CZoralToolbarCtrl::RescanPage(bool) {}
