/*
 * Checks that PortBaseName cuts one blank, digits, a colon and digits from the end of a name, and
 * leaves the name whole when any of these is missing or nothing would remain.
 */
#include "midi/PortBaseName.h"
#include "support/UnitTest.h"

#include <string>

// Names as the services give them: only the sequencer's trailing numbers go.
TEST_CASE("base name") {
    struct Case {
        const char* name;
        std::string portName, base;
    };
    // Just one blank goes with the numbers: "Port  20:0" keeps its other blank and becomes "Port
    // ".
    const Case cases[] = {
        {"sequencer client", "aseqdump:aseqdump 128:0", "aseqdump:aseqdump"},
        {"device", "Virtual Raw MIDI 0-0:VirMIDI 0-0 20:0", "Virtual Raw MIDI 0-0:VirMIDI 0-0"},
        {"high numbers", "zerlan:zerlan MIDI 1 131:15", "zerlan:zerlan MIDI 1"},
        {"JACK port", "receiver:input", "receiver:input"},
        {"digits without colon", "Port 20", "Port 20"},
        {"no blank before", "Port20:0", "Port20:0"},
        {"colon without client", "Port :0", "Port :0"},
        {"colon without port", "Port 20:", "Port 20:"},
        {"numbers alone", " 20:0", " 20:0"},
        {"only numbers", "20:0", "20:0"},
        {"empty", "", ""},
        {"two blanks", "Port  20:0", "Port "},
    };
    for (const Case& c : cases) {
        // Names the failing row in the test's output.
        INFO(c.name);
        CHECK(PortBaseName(c.portName) == c.base);
    }
}
