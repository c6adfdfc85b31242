/*
 * Makes the lock "MutexQuiravel" in the folder QUIRAVEL_LOCK_FOLDER names, or with an empty path
 * when it is unset.
 */
#include "app/TravaDoMonitor.h"

#include <cstdlib>
#include <filesystem>

namespace quiravel {

zori::TNamedMutex TravaDoMonitor() {
    const char* pasta = std::getenv("QUIRAVEL_LOCK_FOLDER");
    return zori::TNamedMutex("MutexQuiravel",
                             pasta != nullptr ? std::filesystem::path(pasta) : std::filesystem::path());
}

}  // namespace quiravel
