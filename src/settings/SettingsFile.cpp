#include "settings/SettingsFile.h"

#include "config/DeviceFields.h"
#include "config/ListIndex.h"
#include "platform/PrivateFolder.h"
#include "settings/IniFile.h"
#include "settings/IniValue.h"

#include <algorithm>
#include <string>

namespace {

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
    for (const DeviceField& field : DeviceFields)
        settings.*field.member =
            IniValueToInt(ini.ReadString(field.section, field.key), defaults.*field.member);
    return settings;
}

TDeviceSettings ControlValues(const TDeviceSettings& stored) {
    TDeviceSettings s = stored;
    for (const DeviceField& field : DeviceFields) {
        std::int32_t& value = s.*field.member;
        switch (field.control) {
        case FieldControl::PortList: // the port list decides
            break;
        case FieldControl::List:
            value = IndexOrNone(value, field.count);
            break;
        case FieldControl::Slider:
            value = std::clamp(value, 0, field.count - 1);
            break;
        }
    }
    return s;
}

void WriteSettings(const SettingsLocation& location, const TDeviceSettings& settings) {
    if (location.write != location.read && location.write.has_parent_path())
        makeFolders(location.write.parent_path());
    IniFile ini(location.write, location.read);
    for (const DeviceField& field : DeviceFields)
        ini.WriteString(field.section, field.key, std::to_string(settings.*field.member));
    ini.UpdateFile();
}
