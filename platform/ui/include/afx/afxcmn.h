// The class library's common controls: tab, progress bar, animation, tooltips,
// list view, image lists.
#pragma once

#include "afx/animate_ctrl.h"
#include "afx/image_list.h"
#include "afx/list_ctrl.h"
#include "afx/progress_ctrl.h"
#include "afx/tab_ctrl.h"
#include "afx/tool_tip_ctrl.h"
