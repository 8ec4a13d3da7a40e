#pragma once

#include <windows.h>
// WinMM's declarations need the types of windows.h before them.
#include <mmsystem.h>

// The WinMM functions that WinMmSystem calls: the system's own, or a test's scripted driver.
struct WinMmApi {
    decltype(&midiOutGetNumDevs) getNumDevs;
    decltype(&midiOutGetDevCapsW) getDevCaps;
    decltype(&midiOutOpen) open;
    decltype(&midiOutClose) close;
    decltype(&midiOutReset) reset;
    decltype(&midiOutPrepareHeader) prepareHeader;
    decltype(&midiOutUnprepareHeader) unprepareHeader;
    decltype(&midiOutLongMsg) longMsg;
    decltype(&midiOutGetErrorTextW) getErrorText;

    // The system's functions.
    static const WinMmApi& System();
};
