#pragma once

#include <string>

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

// Brings back the port of the list's chosen entry after it went away (its service stopped,
// restarted or did not answer; its device was unplugged): asks the service for its ports again,
// builds the list anew (without change events) when they differ from its entries, keeps the chosen
// entry by its name and opens it. A name is found again without the sequencer's numbers (the first
// of that name), as a device plugged in again may get other numbers. When the chosen port is not
// there, the list is left with no entry chosen and missingPort keeps its name, so that a later call
// finds it once it is back; a call that opens a port forgets it. With neither, fallbackEntry is
// taken when the list has it (the stored choice of a list that could not be built before). Raises
// when the service is still missing, when the port is not there, when nothing is chosen, and when
// the port does not open.
void ReopenChosenPort(TMidiOutput& output, PortListControl& list, int fallbackEntry,
                      std::string& missingPort);

// Closes the open port, if any.
void ClosePort(TMidiOutput& output);
