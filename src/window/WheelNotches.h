#pragma once

// A mouse wheel's turning in whole notches, as the window's slider and opened lists step by it.
// Turns come in 120ths of a notch (Win32's wheel delta, the toolkits' angle in eighths of a
// degree); a fine wheel sends parts of a notch, whose rest counts towards the next turn.
class WheelNotches {
public:
    static constexpr int Notch = 120;

    // Adds a turn, positive away from the user, and returns the whole notches completed by it,
    // signed as the turn; what is left over stays, less than a notch either way.
    int Turn(int delta) {
        remainder_ += delta;
        const int notches = remainder_ / Notch;
        remainder_ -= notches * Notch;
        return notches;
    }

private:
    int remainder_ = 0;
};
