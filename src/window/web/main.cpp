// The page's start: the window over Web MIDI and the settings file of the browser's storage. The
// page's script asks for MIDI access first and starts this once the browser has answered.
#include "midi/SystemMidi.h"
#include "platform/web/BrowserStorage.h"
#include "settings/SettingsLocation.h"
#include "window/MainUnit.h"
#include "window/MouseButton.h"
#include "window/web/WebView.h"

#include <emscripten/emscripten.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Made once and kept for the page's life: the page ends without the program's end (main returns
// at once, and the runtime stays for the page's events).
std::unique_ptr<MidiSystem> midi;
std::unique_ptr<WebView> view;
std::unique_ptr<TMainUnit> unit;

std::filesystem::path settingsFile() {
    return LocateSettings().write.native();
}

// The settings file into the browser's storage; a failure shows in the error box.
void keepInStorage(const std::filesystem::path& file) {
    if (const std::string reason = SaveToBrowserStorage(file); !reason.empty())
        view->ShowError("The settings could not be kept in the browser's storage: " + reason);
}

MouseButton mouseButton(int button) {
    switch (button) { // the DOM's numbering
    case 0:
        return MouseButton::Left;
    case 1:
        return MouseButton::Middle;
    case 2:
        return MouseButton::Right;
    default:
        return MouseButton::Other;
    }
}

} // namespace

// clang-format off
EM_JS(void, page_offer_file, (const char* name, const unsigned char* bytes, int count), {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + count)], {type: 'application/octet-stream'});
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
});

EM_JS(void, page_started, (), { Module['pageStarted'](); });
// clang-format on

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_port_change() {
    unit->OnPortListChange();
}
EMSCRIPTEN_KEEPALIVE void web_port_drop_down() {
    unit->OnPortListDropDown();
}
EMSCRIPTEN_KEEPALIVE void web_send_mouse_down(int button, int x, int y) {
    unit->OnSendBtnMouseDown(mouseButton(button), x, y);
}
EMSCRIPTEN_KEEPALIVE void web_timer1() {
    unit->OnTimer1();
}
EMSCRIPTEN_KEEPALIVE void web_slider_change() {
    unit->OnSRBarChange();
}
EMSCRIPTEN_KEEPALIVE void web_language_change() {
    WebView::ReadDecimalSymbol();
}

// The page is hidden or left: browsers give no reliable close, so the close step runs at every
// hiding, and its file goes to the browser's storage.
EMSCRIPTEN_KEEPALIVE void web_page_hidden() {
    if (unit->OnCloseQuery(true))
        keepInStorage(settingsFile());
}

// A settings file chosen by the user (one of the desktop programs' files, for example) takes the
// settings file's place and its values go to the controls; the port stays as chosen, since the
// file's port entry counts in another program's port list.
EMSCRIPTEN_KEEPALIVE void web_open_settings(const unsigned char* bytes, int count) {
    const std::filesystem::path file = settingsFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), count);
        if (!out) {
            view->ShowError("The settings file could not be opened");
            return;
        }
    }
    const int port = view->PortList().SelectedEntry();
    try {
        unit->ReadINI();
    } catch (const std::exception& e) {
        view->ShowError(e.what());
    }
    view->PortList().SelectEntry(port);
    keepInStorage(file);
}

// The controls' values written into the settings file, which the browser then offers to save.
EMSCRIPTEN_KEEPALIVE void web_save_settings() {
    try {
        unit->StoreINI();
    } catch (const std::exception& e) {
        view->ShowError(e.what());
        return;
    }
    const std::filesystem::path file = settingsFile();
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    page_offer_file(file.filename().string().c_str(), bytes.data(), static_cast<int>(bytes.size()));
    keepInStorage(file);
}

} // extern "C"

int main() {
    (void)LoadFromBrowserStorage(settingsFile());
    midi = OpenMidiSystem("dodoraz");
    view = std::make_unique<WebView>();
    unit = std::make_unique<TMainUnit>(*midi, *view, [] { return LocateSettings(); });
    unit->OnShow();
    view->Show();
    page_started();
    return 0;
}
