#pragma once

namespace desktop {

// While it lives, what is written to stderr (file descriptor 2) goes nowhere. The display and sound
// libraries (Wayland, ALSA, PulseAudio) print there while SDL probes for a display or a sound device;
// a machine without one is an ordinary place for this program, and SDL's own error says what failed.
class MutedStderr {
public:
    MutedStderr();
    ~MutedStderr();
    MutedStderr(const MutedStderr&) = delete;
    MutedStderr& operator=(const MutedStderr&) = delete;

private:
    int saved_;
};

}  // namespace desktop
