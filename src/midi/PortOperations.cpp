/*
 * Keeps a port list and a TMidiOutput in step. Names are gathered by setting each device number on
 * the output in turn, which needs a closed port and leaves the last number set. SwitchPort then
 * sets the chosen device, and both building and reopening end with it.
 */
#include "midi/PortOperations.h"

#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortBaseName.h"
#include "midi/PortListControl.h"

#include <algorithm>
#include <string>
#include <vector>

void ListPorts(TMidiOutput& output, PortListControl& list) {
    // With two devices this adds three entries, for -1, 0 and 1.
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

// Closing comes first because SetDeviceID raises while a port is open; entry 3 sets device 2.
void SwitchPort(TMidiOutput& output, int portIndex) {
    (void)output.Close();
    // portIndex is -1..INT_MAX; as a device number -2 is asked of the service, which refuses it.
    output.SetDeviceID(portIndex - 1);
    (void)output.Open();
}

namespace {

// The entry of that name: the same place when it still has it, else the first of the same full
// name, else the first of the same name without the sequencer's numbers; -1 when none.
int findEntry(const std::vector<std::string>& names, const std::string& name, int place) {
    // Tried first to tell equal names apart: for A, B, B and place 2, the search below would give
    // 1.
    if (place >= 0 && place < static_cast<int>(names.size()) &&
        names[static_cast<std::size_t>(place)] == name)
        return place;
    if (const auto found = std::find(names.begin(), names.end(), name); found != names.end())
        return static_cast<int>(found - names.begin());
    // Base names let "Synth 20:0" find "Synth 24:0".
    const std::string base = PortBaseName(name);
    const auto same = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return PortBaseName(n) == base; });
    return same == names.end() ? -1 : static_cast<int>(same - names.begin());
}

} // namespace

void ReopenChosenPort(TMidiOutput& output, PortListControl& list, int fallbackEntry,
                      std::string& missingPort) {
    (void)output.Close();
    // Makes the loop's first DeviceCount() take a new listing, which the names then come from.
    output.RefreshDeviceCount();
    std::vector<std::string> names;
    for (int device = -1; device < output.DeviceCount(); ++device) {
        output.SetDeviceID(device);
        names.push_back(output.ProductName());
    }

    const int chosen = list.SelectedEntry();
    const bool hasChoice = chosen >= 0 && chosen < list.EntryCount();
    const std::string wanted = hasChoice ? list.EntryText(chosen) : missingPort;
    // The size test comes first so that names[i] stays in range.
    bool same = static_cast<int>(names.size()) == list.EntryCount();
    for (int i = 0; same && i < list.EntryCount(); ++i)
        same = list.EntryText(i) == names[static_cast<std::size_t>(i)];
    if (!same) {
        list.ClearEntries();
        for (const std::string& name : names)
            list.AddEntry(name);
    }
    // An unchanged list with a choice keeps its selection; otherwise a name not found gives -1 and
    // deselects.
    if (!wanted.empty() && (!same || !hasChoice))
        list.SelectEntry(findEntry(names, wanted, hasChoice ? chosen : -1));
    if (!wanted.empty() && list.SelectedEntry() < 0) {
        // Kept before the throw: the next call finds no entry selected and looks for this name
        // instead.
        missingPort = wanted;
        throw EmidioutputError("The MIDI output port \"" + wanted + "\" is no longer there");
    }
    missingPort.clear();
    if (list.SelectedEntry() < 0)
        list.SelectEntry(fallbackEntry);
    if (list.SelectedEntry() < 0)
        throw EmidioutputError("No MIDI output port is chosen");

    SwitchPort(output, list.SelectedEntry());
    // SwitchPort ignores the result of Open(), so a failure to open shows only here.
    if (!output.IsOpen())
        throw EmidioutputError("The MIDI output port \"" + output.ProductName() +
                               "\" cannot be opened");
}

void ClosePort(TMidiOutput& output) {
    (void)output.Close();
}
