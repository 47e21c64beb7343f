// The word a closed client leaves for whoever started its run.
#pragma once

namespace kt::console {

// The environment variable naming the file the note is written to.
inline constexpr char kExitNoteVariable[] = "TESSAROVAL_EXIT_NOTE";

// When TESSAROVAL_EXIT_NOTE names a file, writes "closed <pid>" into it
// (made anew, 0600, never through a link): the program's main window was
// closed (File > Exit, the desktop session's end) and the program ends
// cleanly. A supervisor that is not this copy's parent learns of the clean
// exit from it. A failure is logged; false then.
bool LeaveExitNote();

}  // namespace kt::console
