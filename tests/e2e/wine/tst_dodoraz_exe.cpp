// dodoraz.exe as a user runs it, under wine: copies of the program in a folder whose name is not
// ASCII, beside a settings file and without one, started with CreateProcessW and their output
// read as bytes. The MIDI service is wine's WinMM over the sequencer stand-in of
// tests/support/seqstub (SEQSTUB_PORTS, SEQSTUB_LOG), so that what reaches each port is seen byte
// for byte:
//   device 0 "Zerlan - Zerlan MIDI 1", device 1 "Synth - Čelesta Out".
#include "Version.h"
#include "cli/PortEntries.h"
#include "config/ConfigMessage.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/winmm/WinMmSystem.h"
#include "platform/win32/WideText.h"
#include "support/MessageBytes.h"
#include "support/StoredSettings.h"
#include "support/UnitTest.h"
#include "support/seqstub/SequencerLog.h"

#include <windows.h>
// After windows.h, whose types they need.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <shlobj.h>

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name) {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        path_ = fs::path(temp) / (name + L"-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string bytesOfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The path as the program prints it: UTF-8 of the system's UTF-16.
std::string text(const fs::path& path) {
    return Utf8(path.native());
}

// One argument of a command line, quoted as the C runtime's parser reads it back.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// A handle closed when it goes, or before.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle)
        : handle_(handle) {}
    ~OwnedHandle() { close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (valid())
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

struct Run {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// Runs `exe` with the UTF-8 arguments in `folder`, its standard output and error into files of
// their own there (which stay until the folder goes: the console host that wine starts for the
// program may hold them a moment longer); waits a minute at most, and fails the test with the
// command line when it had to stop it.
Run run(const fs::path& exe, const std::vector<std::string>& args, const fs::path& folder) {
    std::wstring commandLine = quoted(exe.native());
    std::string shown = text(exe);
    for (const std::string& arg : args) {
        commandLine += L" " + quoted(Wide(arg));
        shown += " " + arg;
    }
    static int runs = 0;
    const fs::path outFile = folder / (L"out-" + std::to_wstring(++runs) + L".txt");
    const fs::path errFile = folder / (L"err-" + std::to_wstring(runs) + L".txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto open = [&](const fs::path& path, DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const OwnedHandle in(open(L"NUL", GENERIC_READ, OPEN_EXISTING));
    OwnedHandle out(open(outFile, GENERIC_WRITE, CREATE_ALWAYS));
    OwnedHandle err(open(errFile, GENERIC_WRITE, CREATE_ALWAYS));
    REQUIRE(in.valid());
    REQUIRE(out.valid());
    REQUIRE(err.valid());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    INFO("dodoraz.exe run: ", shown);
    REQUIRE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process));
    const OwnedHandle thread(process.hThread);
    const OwnedHandle child(process.hProcess);
    Run result;
    if (WaitForSingleObject(child.get(), 60000) != WAIT_OBJECT_0) {
        TerminateProcess(child.get(), 255);
        WaitForSingleObject(child.get(), 10000);
        FAIL("dodoraz.exe did not end within a minute; its output so far:\n", bytesOfFile(outFile),
             bytesOfFile(errFile));
    }
    GetExitCodeProcess(child.get(), &result.exitCode);
    out.close();
    err.close();
    result.out = bytesOfFile(outFile);
    result.err = bytesOfFile(errFile);
    return result;
}

// The program's copies: `exe` beside the stored settings file in `folder`, `bareExe` in its
// subfolder `bare` with no settings file; a settings file of another name beyond ASCII.
struct Installation {
    // ASCII_FOLDER: the run in a locale that the machine may not have, where wine cannot name
    // files beyond ASCII.
    ScratchFolder scratch{std::getenv("ASCII_FOLDER") != nullptr
                              ? L"dodoraz-exe-ascii"
                              : L"dodoraz-exe \u03A9mega \u00E9t\u00E9"};
    const fs::path& folder = scratch.path();
    const fs::path exe = folder / L"dodoraz.exe";
    const fs::path ini = folder / L"zavezudoz.INI";
    const fs::path bare = folder / L"bare";
    const fs::path bareExe = bare / L"dodoraz.exe";
    const fs::path named = folder / L"r\u00E9glages \u03A9.ini";

    Installation() {
        const fs::path built = fs::path(std::string("Z:") + DODORAZ_EXE);
        fs::create_directories(bare);
        fs::copy_file(built, exe);
        fs::copy_file(built, bareExe);
        writeFile(ini, StoredSettingsText);
        writeFile(named, StoredSettingsText);
    }

    // Nothing has written the settings files, nor made one in the folder without.
    void checkUntouched() const {
        CHECK(bytesOfFile(ini) == StoredSettingsText);
        CHECK(bytesOfFile(named) == StoredSettingsText);
        for (const fs::directory_entry& entry : fs::directory_iterator(bare))
            CHECK(CompareStringOrdinal(entry.path().filename().c_str(), -1, L"zavezudoz.ini", -1,
                                       TRUE) != CSTR_EQUAL);
    }
};

const Installation& installation() {
    static const Installation instance;
    return instance;
}

// The folder of this user's own settings copy: %APPDATA%\zavezudoz.
fs::path userSettingsFolder() {
    wchar_t* raw = nullptr;
    REQUIRE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw)));
    const fs::path folder = fs::path(raw) / L"zavezudoz";
    CoTaskMemFree(raw);
    return folder;
}

// A failure: its status, nothing on standard output, and a reason on standard error that begins
// with the program's name and holds `reason` (on one line where `oneLine`).
void checkFailure(const Run& r, DWORD status, const std::string& reason, bool oneLine = true) {
    CHECK(r.exitCode == status);
    CHECK(r.out == "");
    CHECK(r.err.starts_with("dodoraz: "));
    CHECK_MESSAGE(r.err.find(reason) != std::string::npos, r.err);
    if (oneLine)
        CHECK(std::count(r.err.begin(), r.err.end(), '\n') == 1);
    CHECK(r.err.ends_with("\n"));
}

} // namespace

TEST_CASE("--version and --help: exit 0, the texts of Windows, plain bytes with \\n line ends") {
    const Installation& i = installation();
    const Run version = run(i.exe, {"--version"}, i.folder);
    CHECK(version.exitCode == 0);
    CHECK(version.out == "dodoraz " DODORAZ_VERSION
                         "\nCopyright 2026 The dodoraz developers; MIT License.\n");
    CHECK(version.err == "");

    struct Case {
        std::vector<std::string> args;
        std::string begins;
        std::vector<std::string> holds;
    };
    const Case cases[] = {
        {{"--help"},
         "dodoraz - sends the zerlan device its configuration",
         {"Exit status: 0 done"}},
        {{"ports", "--help"}, "Usage: dodoraz ports", {"Entry 0 is the MIDI mapper"}},
        {{"show", "--help"}, "Usage: dodoraz show", {"%APPDATA%\\zavezudoz"}},
        {{"send", "-h"}, "Usage: dodoraz send", {"Entry 0 is the MIDI mapper", "%APPDATA%"}},
        {{"export", "--help"}, "Usage: dodoraz export FILE.syx", {"%APPDATA%"}},
    };
    for (const Case& c : cases) {
        INFO(c.args[0]);
        const Run r = run(i.exe, c.args, i.folder);
        CHECK(r.exitCode == 0);
        CHECK(r.err == "");
        CHECK(r.out.starts_with(c.begins));
        CHECK(r.out.find("xample") != std::string::npos);
        for (const std::string& part : c.holds)
            CHECK(r.out.find(part) != std::string::npos);
        // Nothing of Linux's MIDI services, and no "\r\n".
        for (const char* foreign : {"ALSA", "JACK", "virtual output", "~/.config", "\r"})
            CHECK(r.out.find(foreign) == std::string::npos);
    }
}

TEST_CASE("show prints what Linux prints for the same file, and names the file in UTF-8") {
    const Installation& i = installation();
    struct Case {
        std::string name;
        const fs::path* exe;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {"the file beside the program",
         &i.exe,
         {"show"},
         ShownForStored + ("settings file: " + text(i.ini) + "\n")},
        {"a named file, by its whole path",
         &i.exe,
         {"show", "--settings", text(i.named)},
         ShownForStored + ("settings file: " + text(i.named) + "\n")},
        {"a named file, by its name in the current folder",
         &i.exe,
         {"show", "--settings", "r\u00E9glages \u03A9.ini"},
         ShownForStored + std::string("settings file: r\u00E9glages \u03A9.ini\n")},
        {"no file beside the program: the defaults",
         &i.bareExe,
         {"show"},
         "F0 00 21 7F 12 00 00 7F 7E 00 00 00 07 08 09 00 F7\n7000.80 uS / 142.84 Hz\n"
         "settings file: " +
             text(i.bare / L"zavezudoz.INI") + " (not there: defaults)\n"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const Run r = run(*c.exe, c.args, i.folder);
        CHECK(r.exitCode == 0);
        CHECK(r.out == c.expected);
        CHECK(r.err == "");
    }
    i.checkUntouched();
}

// Wine takes the user's regional settings from the locale it is started in: CTest runs this case
// once more in a German one (tst_dodoraz_exe_german), and tells each run the symbol it expects.
TEST_CASE("show: the decimal symbol of the user's regional settings") {
    const char* expected = std::getenv("EXPECTED_DECIMAL_SYMBOL");
    REQUIRE_MESSAGE(expected != nullptr, "EXPECTED_DECIMAL_SYMBOL is not set: run through CTest");
    const std::string point = expected;
    const Installation& i = installation();
    const Run r = run(i.exe, {"show", "--scanrate", "16383"}, i.folder);
    CHECK(r.exitCode == 0);
    CHECK(r.out == "F0 00 21 7F 12 00 02 00 00 05 03 00 14 15 16 00 F7\n448" + point +
                       "00 uS / 2232" + point + "14 Hz\nsettings file: " + text(i.ini) + "\n");
    CHECK(r.err == "");
}

TEST_CASE("ports: the mapper, then the system's devices, numbered as the window numbers them") {
    const Installation& i = installation();
    // The window's own listing, over the same service.
    WinMmSystem system;
    TMidiOutput output(system, [](std::function<void()>) {});
    PortEntries window;
    ListPorts(output, window);

    const Run r = run(i.exe, {"ports"}, i.folder);
    CHECK(r.exitCode == 0);
    CHECK(r.err == "");
    CHECK(r.out == window.table());
    CHECK(r.out.starts_with("0\t"));
    CHECK(r.out.ends_with("\n1\tZerlan - Zerlan MIDI 1\n2\tSynth - \u010Celesta Out\n"));
}

TEST_CASE("send: exactly the 17 bytes, once, at the chosen port") {
    const Installation& i = installation();
    SequencerLog log;
    const std::string zerlan = "0\tZerlan:Zerlan MIDI 1\t";
    const std::string synth = "1\tSynth:\u010Celesta Out\t";
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string port;
        TDeviceSettings settings;
    };
    const Case cases[] = {
        {"the port the window stored", {}, zerlan, StoredSettingsValues},
        {"by index", {"--port", "2"}, synth, StoredSettingsValues},
        {"by its whole name beyond ASCII",
         {"--port-name", "Synth - \u010Celesta Out"},
         synth,
         StoredSettingsValues},
        {"by a part of its name in other letters",
         {"--port-name", "zERLAN"},
         zerlan,
         StoredSettingsValues},
        {"values from the command line",
         {"--port", "1", "--mode", "0", "--scanrate", "16383", "--channel", "16", "--pot3", "0"},
         zerlan,
         {1, 0, 16383, 5, 15, 20, 21, 0}},
        {"from a named settings file",
         {"--settings", text(i.named), "--port", "2", "--curve", "0"},
         synth,
         {1, 2, 11103, 0, 3, 20, 21, 22}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        std::vector<std::string> args{"send"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Run r = run(i.exe, args, i.folder);
        CHECK(r.exitCode == 0);
        CHECK(r.out == "");
        CHECK(r.err == "");
        CHECK(log.newEvents() ==
              std::vector<std::string>{c.port + SequencerLog::Hex(BuildConfigMessage(c.settings))});
    }
    i.checkUntouched();
}

TEST_CASE("export: the 17 bytes under a name beyond ASCII") {
    const Installation& i = installation();
    const Run r = run(i.exe, {"export", "\u03A9mega.syx", "--channel", "2"}, i.folder);
    CHECK(r.exitCode == 0);
    CHECK(r.out == "");
    CHECK(r.err == "");
    const Bytes expected = bytesOf({1, 2, 11103, 5, 1, 20, 21, 22});
    CHECK(bytesOfFile(i.folder / L"\u03A9mega.syx") ==
          std::string(expected.begin(), expected.end()));
    i.checkUntouched();
}

TEST_CASE("failures: each exit status, with its reason on standard error") {
    const Installation& i = installation();
    const fs::path missing = i.folder / L"nicht da \u00FC.ini";
    const fs::path noFolder = i.folder / L"kein Ordner" / L"x.syx";
    const std::string itIs = "it is the settings file ";
    const std::string taken = "the window would take it for its settings file";
    struct Case {
        std::string name;
        const fs::path* exe;
        std::vector<std::string> args;
        DWORD status;
        std::string reason;
        bool oneLine = true;
    };
    const Case cases[] = {
        {"a value out of range",
         &i.exe,
         {"send", "--mode", "3"},
         2,
         "--mode takes a whole number from 0 to 2"},
        {"a sign", &i.exe, {"show", "--pot1", "+5"}, 2, "--pot1 takes a whole number"},
        {"no such command", &i.exe, {"play"}, 2, "there is no command \"play\""},
        {"no such option", &i.exe, {"show", "--colour"}, 2, "unknown option --colour"},
        {"a settings file that is not there",
         &i.exe,
         {"show", "--settings", text(missing)},
         2,
         "the settings file " + text(missing) + " does not exist"},
        {"a folder as settings file",
         &i.exe,
         {"show", "--settings", text(i.bare)},
         2,
         "the settings file " + text(i.bare) + " is a directory"},
        {"an export into a folder that is not there",
         &i.exe,
         {"export", text(noFolder)},
         4,
         "cannot write " + text(noFolder) + ": "},
        {"no such port",
         &i.exe,
         {"send", "--port", "9"},
         3,
         "there is no MIDI port 9; the ports are:\n0\t",
         false},
        {"no port of that name",
         &i.exe,
         {"send", "--port-name", "nothing"},
         3,
         "no MIDI port matches \"nothing\"",
         false},
        {"a port that does not appear while waited for",
         &i.exe,
         {"send", "--port-name", "nothing", "--wait-for-port", "1"},
         3,
         "no MIDI port matches \"nothing\"",
         false},
        // Never onto the settings file, by whatever name, nor under a name the lookup takes.
        {"an export onto the settings file", &i.exe, {"export", "zavezudoz.INI"}, 2, itIs},
        {"an export onto it in capitals", &i.exe, {"export", "ZAVEZUDOZ.INI"}, 2, itIs},
        {"an export onto it by a path through ..",
         &i.exe,
         {"export", "bare\\..\\zavezudoz.ini"},
         2,
         itIs},
        {"an export onto the named settings file",
         &i.exe,
         {"export", "R\u00C9GLAGES \u03A9.INI", "--settings", text(i.named)},
         2,
         itIs},
        {"an export beside a program without settings, in other letters",
         &i.bareExe,
         {"export", "bare\\Zavezudoz.Ini"},
         2,
         taken},
        {"an export into the user's settings folder",
         &i.exe,
         {"export", text(userSettingsFolder() / L"ZAVEZUDOZ.ini")},
         2,
         taken},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        checkFailure(run(*c.exe, c.args, i.folder), c.status, c.reason, c.oneLine);
        i.checkUntouched();
    }
    CHECK_FALSE(fs::exists(noFolder.parent_path()));
}

// In a console, the text shows as written, whatever the console's code page: the console's
// characters are read back (run by CTest with a private X server, where wine shows the console).
TEST_CASE("a console shows the output beyond ASCII as written") {
    const Installation& i = installation();
    FreeConsole();
    REQUIRE_MESSAGE(AllocConsole(), "no console: wine shows one only where DISPLAY names an X "
                                    "server (run through CTest)");
    const OwnedHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    REQUIRE(screen.valid());
    // Not UTF-8: the console's own code page must not matter.
    SetConsoleOutputCP(437);

    // The program shares this console: no standard handles of its own.
    std::wstring commandLine =
        quoted(i.exe.native()) + L" show --settings " + quoted(L"r\u00E9glages \u03A9.ini");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    REQUIRE(CreateProcessW(i.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           i.folder.c_str(), &startup, &process));
    const OwnedHandle thread(process.hThread);
    const OwnedHandle child(process.hProcess);
    REQUIRE_MESSAGE(WaitForSingleObject(child.get(), 60000) == WAIT_OBJECT_0,
                    "dodoraz.exe did not end within a minute");
    DWORD exitCode = 255;
    GetExitCodeProcess(child.get(), &exitCode);
    CHECK(exitCode == 0);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    REQUIRE(GetConsoleScreenBufferInfo(screen.get(), &info));
    std::wstring shown;
    for (SHORT row = 0; row < info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen.get(), line.data(), static_cast<DWORD>(line.size()),
                                    COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        shown += line + L"\n";
    }
    FreeConsole();
    CHECK(Utf8(shown) == ShownForStored + std::string("settings file: r\u00E9glages \u03A9.ini\n"));
}
