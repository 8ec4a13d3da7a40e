/*
 * Checks how typing and wheel turns choose entries in the control lists. Most tests walk a table
 * of named cases, comparing the entry index or notch count that comes back with the expected one,
 * where -1 stands for no entry. Type-ahead and the wheel keep state between calls, so their cases
 * are sequences of inputs with a result after each; the two text lookups are checked one call at a
 * time. The expected indices depend on the order and wording of the entry lists, so a change there
 * has to be followed here.
 */
#include "support/UnitTest.h"
#include "window/ControlLists.h"
#include "window/EntryCompletion.h"
#include "window/TypeAhead.h"
#include "window/WheelNotches.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Key {
    std::string character;
    std::uint32_t time; // milliseconds
};

// Types the keys one after another, each selection taken as the list's new selection (as the
// views do); returns the selection after each key (-1: no entry found, selection kept).
std::vector<int> typeKeys(const std::vector<std::string>& entries, int selected,
                          const std::vector<Key>& keys) {
    // One object serves the whole sequence, since the text typed so far and the time of the last
    // key must last from key to key.
    TypeAhead typing;
    std::vector<int> found;
    for (const Key& key : keys) {
        const int entry = typing.Type(key.character, key.time, entries, selected);
        found.push_back(entry);
        // On -1 the old selection stays and is the one passed with the next key.
        if (entry >= 0)
            selected = entry;
    }
    return found;
}

} // namespace

TEST_CASE("type-ahead in the lists without a typable field") {
    const std::vector<std::string> channels = ChannelEntries();
    const std::vector<std::string> curves = CurveEntries();
    const std::vector<std::string> controllers = ControllerEntries();
    const std::vector<std::string> ports = {"Microsoft MIDI Mapper", "Microsoft GS Wavetable Synth",
                                            "USB MIDI Interface", "usb midi interface 2"};
    // 256 ms before the wrap: adding 300 gives 44, so only an unsigned difference still sees a
    // pause of 300 ms.
    const std::uint32_t wraps = 0xFFFFFF00u; // a tick count about to wrap
    struct Case {
        const char* name;
        // Refers to the lists above, which must outlive the cases.
        const std::vector<std::string>& entries;
        int selected;
        std::vector<Key> keys;
        std::vector<int> found;
    };
    // A first key searches from behind the selection and wraps at the end: "1" goes from entry 0
    // to 9 (channel 10), and from 15 round to 0. Further keys lengthen the text, and the selected
    // entry may match again, so "C", "U", "R" stay on 1. If the longer text fits nothing but
    // repeats one character, the search steps on as for a single key: "99" comes back round to 8.
    const Case cases[] = {
        {"16 selects channel 16", channels, 0, {{"1", 0}, {"6", 100}}, {9, 15}},
        {"16 from no selection", channels, -1, {{"1", 0}, {"6", 100}}, {0, 15}},
        {"11 selects channel 11", channels, 0, {{"1", 0}, {"1", 100}}, {9, 10}},
        {"a pause starts afresh", channels, 0, {{"1", 0}, {"6", 1200}}, {9, 5}},
        {"pause limit itself still continues", channels, 0, {{"1", 0}, {"6", 1000}}, {9, 15}},
        // "11" is an entry; "111" is none, so the initial steps on.
        {"a repeated initial", channels, 15, {{"1", 0}, {"1", 100}, {"1", 200}}, {0, 10, 11}},
        {"a repeated letter cycles", curves, 0, {{"c", 0}, {"c", 100}, {"c", 200}}, {1, 2, 3}},
        {"no entry begins so", channels, 3, {{"9", 0}, {"9", 100}, {"x", 1500}}, {8, 8, -1}},
        {"no entry begins so, selection kept", channels, 3, {{"2", 0}, {"7", 100}}, {1, -1}},
        {"blank and digit",
         curves,
         -1,
         {{"c", 0}, {"u", 50}, {"r", 100}, {"v", 150}, {"e", 200}, {" ", 250}, {"5", 300}},
         {0, 0, 0, 0, 0, 0, 5}},
        {"upper case finds lower case", curves, 0, {{"C", 0}, {"U", 10}, {"R", 20}}, {1, 1, 1}},
        {"controller 65, two blanks",
         controllers,
         0,
         {{"6", 0}, {"5", 10}, {":", 20}, {"p", 30}},
         {6, 65, 65, 65}},
        {"controller 127", controllers, 0, {{"1", 0}, {"2", 10}, {"7", 20}}, {1, 12, 127}},
        {"controller 7 then 0 goes to 70", controllers, 7, {{"7", 0}, {"0", 10}}, {70, 70}},
        {"ports by their name",
         ports,
         0,
         {{"u", 0}, {"s", 10}, {"b", 20}, {" ", 30}},
         {2, 2, 2, 2}},
        {"ports, second of the same name", ports, 2, {{"u", 0}}, {3}},
        {"clock wraps between keys", channels, 0, {{"1", wraps}, {"6", wraps + 300}}, {9, 15}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(typeKeys(c.entries, c.selected, c.keys) == c.found);
    }
}

TEST_CASE("type-ahead on an empty list and after a reset") {
    TypeAhead typing;
    // Even a key that finds nothing is kept as typed text, which the next key joins.
    CHECK(typing.Type("a", 0, {}, -1) == -1);
    const std::vector<std::string> channels = ChannelEntries();
    CHECK(typing.Type("1", 10, channels, 5) == -1); // "a1"
    CHECK(typing.Type("1", 2000, channels, 5) == 9);
    // The next key comes only 10 ms later, so without the reset it would extend the "1" and give
    // 15.
    typing.Reset();
    CHECK(typing.Type("6", 2010, channels, 9) == 5); // "6", not "16"
}

// Completion needs text that has grown and a caret at its end; the case of letters doesn't matter.
// The first fitting entry wins, so "C" gives 0 and only "changeover s" reaches 2.
TEST_CASE("completion in the mode list's field") {
    const std::vector<std::string> modes = ModeEntries();
    struct Case {
        const char* name;
        std::string text;
        // With either one false, "Changeover" gives -1 although entry 0 begins with it.
        bool grew, caretAtEnd;
        int entry;
    };
    const Case cases[] = {
        {"first letter", "C", true, true, 0},
        {"second entry", "p", true, true, 1},
        {"third entry needs more", "changeover s", true, true, 2},
        {"whole text", "Parallel key contacts", true, true, 1},
        {"a deletion completes nothing", "Changeover", false, true, -1},
        {"typing inside the text", "Changeover", true, false, -1},
        {"no entry begins so", "x", true, true, -1},
        {"longer than any entry", "Parallel key contacts!", true, true, -1},
        {"empty field", "", true, true, -1},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(CompletionEntry(modes, c.text, c.grew, c.caretAtEnd) == c.entry);
    }
}

// Unlike completion, this needs the whole entry: a mere beginning or one trailing blank gives -1,
// while case is still ignored.
TEST_CASE("the entry that the mode list's field spells") {
    const std::vector<std::string> modes = ModeEntries();
    struct Case {
        const char* name;
        std::string text;
        int entry;
    };
    const Case cases[] = {
        {"exact", "Changeover key contacts", 0},
        {"other case", "PARALLEL KEY CONTACTS", 1},
        {"with the date", "Changeover stop contacts (since 3.2018)", 2},
        {"a beginning only", "Changeover", -1},
        {"a blank more", "Changeover key contacts ", -1},
        {"empty", "", -1},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(EntryOfText(modes, c.text) == c.entry);
    }
}

// The wheel's turns as the slider and the opened lists step: whole notches, the rest kept for the
// next turn, in either direction.
TEST_CASE("wheel turns in whole notches") {
    struct Case {
        const char* name;
        std::vector<int> turns;
        std::vector<int> notches; // after each turn
    };
    // A notch is 120. After 150 a rest of 30 remains, which 90 fills up to the next notch. Rests
    // round towards zero, so -50 and -100 give no notch, -150 gives -1 and leaves -30. In 100,
    // -100, -20 the turn back uses up the rest; were the 100 dropped, the last turn would reach
    // -120 and give -1.
    const Case cases[] = {
        {"one notch each way", {120, -120}, {1, -1}},
        {"several notches at once", {360, -240}, {3, -2}},
        {"parts of a notch add up", {40, 40, 40, 40}, {0, 0, 1, 0}},
        {"the rest of a notch counts on", {150, 90}, {1, 1}},
        {"a turn back takes from the rest", {100, -100, -20}, {0, 0, 0}},
        {"the rest goes below zero too", {-50, -50, -50, -100}, {0, 0, -1, -1}},
        {"a part forwards then a notch back", {60, -180}, {0, -1}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        // Fresh for each case, so that no rest is carried over from the one before.
        WheelNotches wheel;
        std::vector<int> notches;
        for (const int turn : c.turns)
            notches.push_back(wheel.Turn(turn));
        CHECK(notches == c.notches);
    }
}
