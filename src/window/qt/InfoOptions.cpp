/*
 * Answers an information option from the first argument alone, writing a fixed text to standard
 * output and turning the outcome into an exit status.
 */
#include "window/qt/InfoOptions.h"

#include "Version.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view Help =
    "Usage: zavezudoz [--help | --version]\n"
    "\n"
    "Opens the dodoraz window, which sends the zerlan MIDI controller its configuration:\n"
    "pick the MIDI output port cabled to the device, set its values and press\n"
    "\"Send Configuration!\".\n"
    "\n"
    "The values are kept in zavezudoz.INI beside this program where this user may write\n"
    "it, otherwise in ${XDG_CONFIG_HOME:-$HOME/.config}/zavezudoz/zavezudoz.INI.\n"
    "\n"
    "Options:\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "dodoraz(1) sends the same configuration without a window; man zavezudoz tells more.\n";

constexpr std::string_view Version = "zavezudoz (dodoraz) " DODORAZ_VERSION "\n"
                                     "Copyright 2026 The dodoraz developers; MIT License.\n";

int print(std::string_view text) {
    // stdout may be buffered, so a full disk can show only at the flush: status 0 needs both the
    // whole text taken and the flush done.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

} // namespace

std::optional<int> AnswerInfoOption(int argc, const char* const argv[]) {
    if (argc < 2)
        return std::nullopt;
    // Later arguments are not looked at: for "-style x --help" the result is empty and the program
    // starts as usual.
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h")
        return print(Help);
    if (option == "--version")
        return print(Version);
    return std::nullopt;
}
