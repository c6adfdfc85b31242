#pragma once
// A one-second timer as the data module sees it: an on/off switch and a handler. The
// window layer mirrors the switch onto a real timer and calls Tick on its ticks; tests
// and the headless runner call Tick themselves.
#include <functional>
#include <utility>

namespace quiravel {

class TTimer {
public:
    static constexpr int kIntervalMs = 1000;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        if (OnEnabledChanged) OnEnabledChanged(enabled);
    }
    // Runs the handler when the timer is on, as a tick of a real timer would.
    void Tick() {
        if (enabled_ && OnTimer) OnTimer();
    }

    std::function<void()> OnTimer;
    std::function<void(bool)> OnEnabledChanged;

private:
    bool enabled_ = false;
};

}  // namespace quiravel
