#pragma once

class TMidiOutput;
class PortListControl;

// The window's port handling. Each raises EmidioutputError and stops at the failing step.

// Appends one entry per device number -1..N-1 (N read when the component was made): the device's
// name, so that entry k stands for device k - 1.
void ListPorts(TMidiOutput& output, PortListControl& list);

// Lists the ports, selects the first entry and switches to it.
void BuildPortList(TMidiOutput& output, PortListControl& list);

// Closes the open port, sets the device of list entry portIndex (device number portIndex - 1) and
// opens it. A port that does not open is not reported: the next send fails.
void SwitchPort(TMidiOutput& output, int portIndex);

// Closes the open port, if any.
void ClosePort(TMidiOutput& output);
