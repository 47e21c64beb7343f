// The class library's OLE start-up for an application.
//
// AfxOleInit initialises OLE on the calling thread (the application's);
// FALSE when that fails. AfxWinMain undoes it with AfxOleTerm after the
// application's ExitInstance; a test that runs InitInstance itself calls
// AfxOleTerm when it is done.
#pragma once

#include "afx/afx_types.h"

BOOL AfxOleInit();
void AfxOleTerm();
