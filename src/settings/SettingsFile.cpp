#include "settings/SettingsFile.h"

#include "config/ListIndex.h"
#include "platform/PrivateFolder.h"
#include "settings/IniFile.h"
#include "settings/IniValue.h"

#include <algorithm>
#include <array>
#include <string>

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

// Makes the missing folders of `folder`, each readable by this user alone.
void makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        (void)MakePrivateFolder(partial); // a failure shows as the write's failure
    }
}

} // namespace

TDeviceSettings ReadSettings(const SettingsLocation& location) {
    IniFile ini(location.read);
    const TDeviceSettings defaults;
    TDeviceSettings settings;
    for (const Key& key : Keys)
        settings.*key.field =
            IniValueToInt(ini.ReadString(key.section, key.name), defaults.*key.field);
    return settings;
}

TDeviceSettings ControlValues(const TDeviceSettings& stored) {
    TDeviceSettings s = stored;
    s.ScanMatrixType = IndexOrNone(stored.ScanMatrixType, ModeEntryCount);
    s.Scanrate = std::clamp(stored.Scanrate, 0, MaxScanrate);
    s.ResponseCurve = IndexOrNone(stored.ResponseCurve, CurveEntryCount);
    s.MidiChannel = IndexOrNone(stored.MidiChannel, ChannelEntryCount);
    s.Pot1Controller = IndexOrNone(stored.Pot1Controller, ControllerEntryCount);
    s.Pot2Controller = IndexOrNone(stored.Pot2Controller, ControllerEntryCount);
    s.Pot3Controller = IndexOrNone(stored.Pot3Controller, ControllerEntryCount);
    return s;
}

void WriteSettings(const SettingsLocation& location, const TDeviceSettings& settings) {
    if (location.write != location.read && location.write.has_parent_path())
        makeFolders(location.write.parent_path());
    IniFile ini(location.write, location.read);
    for (const Key& key : Keys)
        ini.WriteString(key.section, key.name, std::to_string(settings.*key.field));
    ini.UpdateFile();
}
