// The page scanner's checks over one page, shared by its fuzz targets. A
// check that fails traps, so that the fuzzer keeps the input.
#pragma once

#include <string>

// Links the page's numbers and checks that the text a reader sees stays as
// it was. With `all_checks` it also checks that linking keeps the page's own
// links and every byte of the page outside the dial links, that the reading
// kept through the changes is the one a fresh reading gives, position for
// position, and that removing the links gives their text back.
void CheckPageScan(const std::string& html, bool all_checks);
