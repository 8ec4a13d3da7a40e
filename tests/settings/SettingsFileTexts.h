#pragma once

#include "config/DeviceSettings.h"

#include <string>

// The settings files that the settings tests write and expect, for every system.

// Fills the eight values into a file template whose placeholders are %1..%8, in key order.
inline std::string Fill(std::string templ, const TDeviceSettings& s) {
    const int values[] = {s.PortIndex,   s.ScanMatrixType, s.Scanrate,       s.ResponseCurve,
                          s.MidiChannel, s.Pot1Controller, s.Pot2Controller, s.Pot3Controller};
    for (int i = 8; i >= 1; --i) {
        const std::string mark = std::string("%").append(std::to_string(i));
        for (std::size_t at = templ.find(mark); at != std::string::npos; at = templ.find(mark, at))
            templ.replace(at, mark.size(), std::to_string(values[i - 1]));
    }
    return templ;
}

// The line end of a new file: what the system's own programs write.
#ifdef _WIN32
inline const std::string NewLineEnd = "\r\n";
#else
inline const std::string NewLineEnd = "\n";
#endif

// What a first write of the defaults makes.
inline const std::string TenLines =
    "[MIDI I/O]" + NewLineEnd + "MIDIOutIDX=0" + NewLineEnd + "[Settings]" + NewLineEnd +
    "Scanmatrix Type=0" + NewLineEnd + "Scanrate=1" + NewLineEnd + "Response Curve=0" + NewLineEnd +
    "MIDI Channel=0" + NewLineEnd + "Pot1 Controller=7" + NewLineEnd + "Pot2 Controller=8" +
    NewLineEnd + "Pot3 Controller=9" + NewLineEnd;

// What a first write makes, with placeholders for Fill().
inline const std::string NewFile =
    "[MIDI I/O]" + NewLineEnd + "MIDIOutIDX=%1" + NewLineEnd + "[Settings]" + NewLineEnd +
    "Scanmatrix Type=%2" + NewLineEnd + "Scanrate=%3" + NewLineEnd + "Response Curve=%4" +
    NewLineEnd + "MIDI Channel=%5" + NewLineEnd + "Pot1 Controller=%6" + NewLineEnd +
    "Pot2 Controller=%7" + NewLineEnd + "Pot3 Controller=%8" + NewLineEnd;

// A file a user has edited: comments, blank lines, other sections and keys, odd spacing and case.
inline const std::string Rich = "; dodoraz settings, edited by hand\n"
                                "\n"
                                "[Window]\n"
                                "Left=10\n"
                                "Scanrate=999\n"
                                "\n"
                                "[midi i/o]\n"
                                "  midioutidx = %1\n"
                                "Other Key=keep me\n"
                                "\n"
                                "[ Settings ]\n"
                                "Scanmatrix Type=%2\n"
                                "SCANRATE=%3\n"
                                ";Response Curve=5\n"
                                "Response Curve=%4\n"
                                "MIDI Channel=%5\n"
                                "Pot1 Controller=%6\n"
                                "Pot2 Controller=%7\n"
                                "Pot3 Controller=%8\n"
                                "Extra=\"quoted\"\n"
                                "\n"
                                "[Settings]\n"
                                "Scanrate=4444\n"
                                "[Tail]\n"
                                "no equals sign here\n"
                                "x=1";

inline const TDeviceSettings Varied{2, 1, 16000, 8, 15, 127, 0, 64};
