/*
 * Moves device settings between an INI file and TDeviceSettings, with the DeviceFields table
 * naming the section, key and member of each value. Reading and writing leave numbers out of range
 * as they are; only ControlValues fits them to the controls.
 */
#include "settings/SettingsFile.h"

#include "config/DeviceFields.h"
#include "config/ListIndex.h"
#include "platform/PrivateFolder.h"
#include "settings/IniFile.h"
#include "settings/IniValue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Makes the missing folders of `folder`, each readable by this user alone.
void makeFolders(const FilePath& folder) {
    std::vector<FilePath> chain; // the folder, its parent, ... up to its root or first name
    for (FilePath step = folder; !step.empty();) {
        FilePath parent = step.Parent();
        chain.push_back(std::move(step));
        // A root that is its own parent would otherwise keep the loop going for ever.
        if (parent == chain.back())
            break;
        step = std::move(parent);
    }
    // Outermost first, since a folder can be made only inside one that exists.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (void)MakePrivateFolder(*it); // a failure shows as the write's failure
}

} // namespace

TDeviceSettings ReadSettings(const SettingsLocation& location) {
    IniFile ini(location.read);
    const TDeviceSettings defaults;
    TDeviceSettings settings;
    // The default is passed as the fallback, so one bad key does not affect the others.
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
            // With a count of 16384, for example, 20000 becomes 16383 and -5 becomes 0.
            value = std::clamp(value, 0, field.count - 1);
            break;
        }
    }
    return s;
}

void WriteSettings(const SettingsLocation& location, const TDeviceSettings& settings) {
    if (location.write != location.read && location.write.HasParent())
        makeFolders(location.write.Parent());
    // Starting from the file read carries its comments and other keys into a new copy.
    IniFile ini(location.write, location.read);
    for (const DeviceField& field : DeviceFields)
        ini.WriteString(field.section, field.key, std::to_string(settings.*field.member));
    ini.UpdateFile();
}
