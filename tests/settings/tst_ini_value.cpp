/*
 * Runs a table of texts through IniValueToInt() and compares each result with the expected number.
 * The default, 42, is the result of no accepted text, so an accepted row cannot pass by falling
 * back to it. Rejected texts must give exactly that default.
 */
#include "settings/IniValue.h"
#include "support/UnitTest.h"

#include <climits>
#include <string_view>

TEST_CASE("value text to integer, with the default 42") {
    using namespace std::string_view_literals;
    constexpr int def = 42;
    // The text is a string_view so that its length, not a NUL, ends it; the row with a NUL inside
    // depends on this.
    struct Case {
        const char* name;
        std::string_view text;
        int value;
    };
    // Hex digits fill 32 bits and are then read as signed: $FFFFFFFF is -1, and a minus before it
    // gives 1. Leading zeros do not count towards the eight digits, but $100000000 has nine and is
    // refused. Decimal numbers do not wrap: 2147483648 gives the default.
    const Case cases[] = {
        // Accepted forms.
        {"0x7F", "0x7F", 127},
        {"0X7f", "0X7f", 127},
        {"$7F", "$7F", 127},
        {"x7F", "x7F", 127},
        {"X7f", "X7f", 127},
        {"-$10", "-$10", -16},
        {"$FFFFFFFF", "$FFFFFFFF", -1},
        {"-$FFFFFFFF", "-$FFFFFFFF", 1},
        {"$80000000", "$80000000", INT_MIN},
        {"leading zeros before 8 hex digits", "$000FFFFFFFF", -1},
        {"two leading blanks", "  12", 12},
        {"+12", "+12", 12},
        {"007", "007", 7},
        {"0", "0", 0},
        {"-0", "-0", 0},
        {"-1", "-1", -1},
        {"max", "2147483647", 2147483647},
        {"min", "-2147483648", INT_MIN},
        {"min with leading zeros", "-0002147483648", INT_MIN},
        {"16383", "16383", 16383},
        // Everything else gives the default.
        {"empty", "", def},
        {"blanks only", "   ", def},
        {"trailing blank", "12 ", def},
        {"tab before", "\t12", def},
        {"1.0", "1.0", def},
        {"lone minus", "-", def},
        {"lone plus", "+", def},
        {"lone $", "$", def},
        {"lone 0x", "0x", def},
        {"lone x", "x", def},
        {"minus blank 5", "- 5", def},
        {"two signs", "+-5", def},
        {"one above max", "2147483648", def},
        {"one below min", "-2147483649", def},
        {"huge", "99999999999999999999999", def},
        {"nine hex digits", "$100000000", def},
        {"bad hex digit", "$7G", def},
        {"hex then junk", "0x7F ", def},
        {"letters", "abc", def},
        {"prefix 0x after $", "$0x1", def},
        {"sign after prefix", "$-1", def},
        {"exponent", "1e3", def},
        {"nul inside",
         "1\0"
         "2"sv,
         def},
        {"utf-8 digit", "\xd9\xa1", def},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, since texts such as "" and "   " are hard to tell apart in
        // output.
        INFO(c.name);
        CHECK(IniValueToInt(c.text, def) == c.value);
    }
}
