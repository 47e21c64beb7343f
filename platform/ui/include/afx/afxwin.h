// The class library: windows, dialogs, data exchange, the application.
#pragma once

#include "afx/afx_types.h"
#include "afx/button.h"
#include "afx/combo_box.h"
#include "afx/data_exchange.h"
#include "afx/dc.h"
#include "afx/dialog.h"
#include "afx/edit.h"
#include "afx/gdi_object.h"
#include "afx/list_box.h"
#include "afx/menu.h"
#include "afx/message_map.h"
#include "afx/static.h"
#include "afx/win_app.h"
#include "afx/wnd.h"
