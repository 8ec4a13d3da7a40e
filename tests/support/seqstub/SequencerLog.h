#pragma once

#include "config/ConfigMessage.h"
#include "support/UnitTest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The sequencer stand-in's log (SEQSTUB_LOG), read under wine from where the last look ended.
// Lines that start with "#" tell of the driver's calls; the others are events that reached a port:
// "<device>\t<client>:<port>\t<bytes in hex>". A line still being written is left for the next
// look.
class SequencerLog {
public:
    SequencerLog() {
        const char* path = std::getenv("SEQSTUB_LOG");
        REQUIRE_MESSAGE(path != nullptr, "SEQSTUB_LOG is not set: run through CTest");
        path_ = std::string("Z:") + path; // wine's drive for the host's root
        seen_ = contents().size();
    }

    // The events logged since the last call.
    std::vector<std::string> newEvents() {
        const std::string all = contents();
        std::vector<std::string> events;
        std::size_t start = seen_;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            if (all[start] != '#')
                events.push_back(all.substr(start, end - start));
        seen_ = start;
        return events;
    }

    // A message as the log writes it: lower-case hex bytes, one blank between them.
    static std::string Hex(const ConfigMessage& message) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t byte : message) {
            if (!text.empty())
                text += ' ';
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
        return text;
    }

private:
    std::string contents() const {
        std::ifstream file(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string path_;
    std::size_t seen_ = 0;
};
