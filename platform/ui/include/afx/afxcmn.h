// The class library's common controls: tab, progress bar, animation, tooltips.
#pragma once

#include "afx/animate_ctrl.h"
#include "afx/progress_ctrl.h"
#include "afx/tab_ctrl.h"
#include "afx/tool_tip_ctrl.h"
