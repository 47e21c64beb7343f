// The installed message wait (headless unless a driver installed one).
#pragma once

#include "ui/message_wait.h"

namespace kt::ui::detail {

MessageWait& ActiveMessageWait();

}  // namespace kt::ui::detail
