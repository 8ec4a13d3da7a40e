#pragma once

#include <optional>
#include <string>
#include <utility>

// Outcome of one call into the MIDI output service: success, or a failure with the service's own
// description of it (none when the service has no text for the failure).
class MidiStatus {
public:
    static MidiStatus ok() { return MidiStatus(true, std::nullopt); }
    static MidiStatus failed(std::optional<std::string> text) {
        return MidiStatus(false, std::move(text));
    }

    bool isOk() const { return ok_; }
    const std::optional<std::string>& text() const { return text_; }

private:
    MidiStatus(bool ok, std::optional<std::string> text)
        : ok_(ok)
        , text_(std::move(text)) {}

    bool ok_;
    std::optional<std::string> text_;
};
