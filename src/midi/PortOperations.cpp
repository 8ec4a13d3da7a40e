#include "midi/PortOperations.h"

#include "midi/MidiOutput.h"
#include "midi/PortListControl.h"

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

void ClosePort(TMidiOutput& output) {
    (void)output.Close();
}
