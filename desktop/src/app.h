#pragma once

#include "desktop/src/options.h"

namespace desktop {

// Runs the game as the options say; returns the process exit code (0 fine, 1 a failure or a failed
// script expectation, 2 bad input such as a malformed script).
int runGame(const Options& opts);

}  // namespace desktop
