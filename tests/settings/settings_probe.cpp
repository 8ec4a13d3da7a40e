// Runs the settings file's code as the window and the command line do, for tests that need another
// user: "read" prints the file read and its eight values; "write V1 .. V8" writes them and prints
// the file written, or the error's message with exit status 1.
#include "settings/EIniFileException.h"
#include "settings/SettingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    const SettingsLocation where = LocateSettings();
    if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
        const TDeviceSettings s = ReadSettings(where);
        std::printf("%s\n%d %d %d %d %d %d %d %d\n", where.read.c_str(), s.PortIndex,
                    s.ScanMatrixType, s.Scanrate, s.ResponseCurve, s.MidiChannel, s.Pot1Controller,
                    s.Pot2Controller, s.Pot3Controller);
        return 0;
    }
    if (argc == 10 && std::strcmp(argv[1], "write") == 0) {
        std::int32_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = static_cast<std::int32_t>(std::strtol(argv[i + 2], nullptr, 10));
        try {
            WriteSettings(where, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        } catch (const EIniFileException& e) {
            std::printf("%s\n", e.what());
            return 1;
        }
        std::printf("%s\n", where.write.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: settings_probe read | write V1 .. V8\n");
    return 2;
}
