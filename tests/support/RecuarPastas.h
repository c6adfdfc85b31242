#pragma once
// A folder tree as a later cycle finds it: the folder and every folder under it last changed
// some time ago (a minute is the time between two cycles), so that a folder changed since
// shows it. Links are left as they are and not followed, a looping one too.
#include <chrono>
#include <filesystem>

namespace quiravel::test {

void RecuarPastas(const std::filesystem::path& raiz, std::chrono::seconds quanto);

}  // namespace quiravel::test
