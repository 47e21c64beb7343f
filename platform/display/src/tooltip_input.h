// The toolkit's tip windows take no input.
#pragma once

namespace kt::display {

// From now on every tip window the toolkit maps lets the pointer through:
// a tip shows over the controls beside the one the pointer rests on, and a
// click there is meant for what lies under it. Once is enough.
void LetThePointerThroughTips();

}  // namespace kt::display
