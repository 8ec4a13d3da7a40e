#include "midi/PortOperations.h"

#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortListControl.h"

#include <algorithm>
#include <string>
#include <vector>

void ListPorts(TMidiOutput& output, PortListControl& list) {
    for (int device = -1; device < output.DeviceCount(); ++device) {
        output.SetDeviceID(device);
        list.AddEntry(output.ProductName());
    }
}

void BuildPortList(TMidiOutput& output, PortListControl& list) {
    ListPorts(output, list);
    list.SelectEntry(0);
    SwitchPort(output, list.SelectedEntry());
}

void SwitchPort(TMidiOutput& output, int portIndex) {
    (void)output.Close();
    // portIndex is -1..INT_MAX; as a device number -2 is asked of the service, which refuses it.
    output.SetDeviceID(portIndex - 1);
    (void)output.Open();
}

void ReopenChosenPort(TMidiOutput& output, PortListControl& list, int fallbackEntry) {
    (void)output.Close();
    output.RefreshDeviceCount();
    std::vector<std::string> names;
    for (int device = -1; device < output.DeviceCount(); ++device) {
        output.SetDeviceID(device);
        names.push_back(output.ProductName());
    }

    const int chosen = list.SelectedEntry();
    const std::string chosenName =
        chosen >= 0 && chosen < list.EntryCount() ? list.EntryText(chosen) : std::string();
    bool same = static_cast<int>(names.size()) == list.EntryCount();
    for (int i = 0; same && i < list.EntryCount(); ++i)
        same = list.EntryText(i) == names[static_cast<std::size_t>(i)];
    if (!same) {
        list.ClearEntries();
        for (const std::string& name : names)
            list.AddEntry(name);
        // The same place if it still has the name (two devices may share one), else the first
        // entry of that name.
        int keep = -1;
        if (chosen >= 0 && chosen < static_cast<int>(names.size()) &&
            names[static_cast<std::size_t>(chosen)] == chosenName)
            keep = chosen;
        else if (const auto found = std::find(names.begin(), names.end(), chosenName);
                 chosen >= 0 && found != names.end())
            keep = static_cast<int>(found - names.begin());
        list.SelectEntry(keep);
    }
    if (chosen >= 0 && list.SelectedEntry() < 0)
        throw EmidioutputError("The MIDI output port \"" + chosenName + "\" is no longer there");
    if (list.SelectedEntry() < 0)
        list.SelectEntry(fallbackEntry);
    if (list.SelectedEntry() < 0)
        throw EmidioutputError("No MIDI output port is chosen");

    SwitchPort(output, list.SelectedEntry());
    if (!output.IsOpen())
        throw EmidioutputError("The MIDI output port \"" + output.ProductName() +
                               "\" cannot be opened");
}

void ClosePort(TMidiOutput& output) {
    (void)output.Close();
}
