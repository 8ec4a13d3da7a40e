#include "settings/SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/IniValue.h"

#include <array>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace {

struct Key {
    const char* section;
    const char* name;
    std::int32_t TDeviceSettings::*field;
};

// In the order the keys are read and written.
constexpr std::array<Key, 8> Keys{{
    {"MIDI I/O", "MIDIOutIDX", &TDeviceSettings::PortIndex},
    {"Settings", "Scanmatrix Type", &TDeviceSettings::ScanMatrixType},
    {"Settings", "Scanrate", &TDeviceSettings::Scanrate},
    {"Settings", "Response Curve", &TDeviceSettings::ResponseCurve},
    {"Settings", "MIDI Channel", &TDeviceSettings::MidiChannel},
    {"Settings", "Pot1 Controller", &TDeviceSettings::Pot1Controller},
    {"Settings", "Pot2 Controller", &TDeviceSettings::Pot2Controller},
    {"Settings", "Pot3 Controller", &TDeviceSettings::Pot3Controller},
}};

std::filesystem::path executablePath() {
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    _NSGetExecutablePath(buffer.data(), &size);
    return std::filesystem::path(buffer.c_str());
#else
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

} // namespace

std::filesystem::path SettingsPath() {
    return executablePath().parent_path() / "zavezudoz.INI";
}

TDeviceSettings ReadSettings(const std::filesystem::path& path) {
    IniFile ini(path);
    const TDeviceSettings defaults;
    TDeviceSettings settings;
    for (const Key& key : Keys)
        settings.*key.field =
            IniValueToInt(ini.ReadString(key.section, key.name), defaults.*key.field);
    return settings;
}

void WriteSettings(const std::filesystem::path& path, const TDeviceSettings& settings) {
    IniFile ini(path);
    for (const Key& key : Keys)
        ini.WriteString(key.section, key.name, std::to_string(settings.*key.field));
    ini.UpdateFile();
}
