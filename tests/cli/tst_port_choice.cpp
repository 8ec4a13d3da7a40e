/*
 * Checks how PortEntries::find turns an asked name into an entry index, and what the PortNotFound
 * it throws otherwise says. Both tests are tables: entries() builds a new list for each row,
 * find() runs on it, and the index, the throw or the message text is compared.
 */
#include "cli/PortEntries.h"
#include "support/UnitTest.h"

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

PortEntries entries(const Names& names) {
    PortEntries list;
    // Must come first: it takes index 0, so names[n] becomes entry n + 1, which the expected
    // indexes and listed ports below count on.
    list.AddEntry("dodoraz virtual output");
    for (const std::string& n : names)
        list.AddEntry(n);
    return list;
}

} // namespace

// Which entry --port-name picks from a port list as the ALSA sequencer or JACK names the ports.
TEST_CASE("find") {
    const Names alsa{"Midi Through:Midi Through Port-0 14:0",
                     "Virtual Raw MIDI 0-0:VirMIDI 0-0 20:0",
                     "Virtual Raw MIDI 0-1:VirMIDI 0-1 21:0", "aseqdump:aseqdump 128:0"};
    // The same device twice (or plugged in again beside a stale entry): the first answers.
    const Names twins{"zerlan:zerlan MIDI 1 24:0", "Other:Other 25:0", "zerlan:zerlan MIDI 1 28:0"};
    const Names jack{"receiverA:input", "receiverB:input"};
    struct Case {
        const char* name;
        // Refers to one of the lists above, which therefore have to outlive the table.
        const Names& ports;
        std::string asked;
        int entry; // -1: refused
    };
    // Several fits are refused when the ports differ, but not when their names are equal without
    // the ALSA numbers. "VirMIDI" fits entries 2 and 3, two different ports, so -1; "ZERLAN",
    // whatever its case, fits entries 1 and 3, both "zerlan:zerlan MIDI 1", so 1.
    const Case cases[] = {
        {"full name", alsa, "aseqdump:aseqdump 128:0", 4},
        {"name without the numbers", alsa, "aseqdump:aseqdump", 4},
        {"stale numbers do not match", alsa, "aseqdump:aseqdump 129:0", -1},
        {"unique part", alsa, "virmidi 0-1", 3},
        {"part of several", alsa, "VirMIDI", -1},
        {"nothing", alsa, "zerlan", -1},

        {"twins by name", twins, "zerlan:zerlan MIDI 1", 1},
        {"twins by part", twins, "ZERLAN", 1},
        {"twin by full name", twins, "zerlan:zerlan MIDI 1 28:0", 3},

        {"JACK full name", jack, "receiverB:input", 2},
        {"JACK part", jack, "VERa", 1},
        {"JACK part of both", jack, "receiver", -1},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const PortEntries list = entries(c.ports);
        if (c.entry < 0)
            CHECK_THROWS_AS(list.find(c.asked), PortNotFound);
        else
            CHECK(list.find(c.asked) == c.entry);
    }
}

// What a refused name tells: none fits, the whole list; several fit, those with their indexes
// and how to pick one.
TEST_CASE("refusal texts") {
    const Names alsa{"Midi Through:Midi Through Port-0 14:0",
                     "Virtual Raw MIDI 0-0:VirMIDI 0-0 20:0",
                     "Virtual Raw MIDI 0-1:VirMIDI 0-1 21:0"};
    // WinMM names two devices of one model alike.
    const Names alike{"USB MIDI", "Synth", "USB MIDI"};
    struct Case {
        const char* name;
        const Names& ports;
        std::string asked;
        std::string text;
    };
    // The indexes listed are those of the full list, not renumbered: the two "USB MIDI" ports show
    // as 1 and 3, the values --port takes.
    const Case cases[] = {
        {"none fits", alsa, "zerlan",
         "no MIDI port matches \"zerlan\"; the ports are:\n0\tdodoraz virtual output\n1\tMidi "
         "Through:Midi Through Port-0 14:0\n2\tVirtual Raw MIDI "
         "0-0:VirMIDI 0-0 20:0\n3\tVirtual Raw MIDI 0-1:VirMIDI 0-1 21:0"},
        {"a part of two", alsa, "virmidi",
         "more than one MIDI port matches \"virmidi\"; give --port INDEX or a longer part of the "
         "name:\n2\tVirtual Raw MIDI 0-0:VirMIDI 0-0 20:0\n3\tVirtual Raw MIDI 0-1:VirMIDI 0-1 "
         "21:0"},
        {"a full name of two: only the index tells them apart", alike, "USB MIDI",
         "more than one MIDI port matches \"USB MIDI\"; give --port INDEX:\n1\tUSB MIDI\n3\tUSB "
         "MIDI"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const PortEntries list = entries(c.ports);
        // Stays empty when find() returns instead of throwing; no expected text is empty, so the
        // row then fails.
        std::string text;
        try {
            (void)list.find(c.asked);
        } catch (const PortNotFound& e) {
            text = e.what();
        }
        CHECK(text == c.text);
    }
}
