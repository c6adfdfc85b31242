#pragma once
// The monitor's single-instance lock "MutexQuiravel". Every program of this machine that
// works the till's coupons holds it while it works, so the window's cycle and a headless
// cycle never work the same coupons at the same time.
#include "platform/SingleInstance.h"

namespace quiravel {

// The lock in its machine-wide folder. QUIRAVEL_LOCK_FOLDER moves the folder, so that tests
// that start these programs never meet a monitor of the machine.
zori::TNamedMutex TravaDoMonitor();

}  // namespace quiravel
