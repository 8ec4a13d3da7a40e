#include "config/ConfigMessage.h"
#include "settings/SettingsFile.h"
#include "support/UnitTest.h"
#include "window/MainLogicTest.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// The window's behaviour where it meets Linux: the settings file's place taken by a FIFO, a
// device or a folder, a file without write permission, and the Linux `dodoraz` program reading
// the same file.

namespace {

// The bytes as `dodoraz show` prints them: two hexadecimal digits each, one blank between.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

// Stands by a FIFO: a reader that still waits in open() for a writer after `ms` gets one (opened
// and closed again, as often as needed until stop()), so that the test goes on and can tell.
class WriterAfter {
public:
    WriterAfter(const std::filesystem::path& fifo, int ms)
        : path_(fifo.string())
        , thread_([this, ms] { run(ms); }) {}
    ~WriterAfter() { stop(); }

    // True when some reader had to be given a writer.
    bool stop() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return gaveWriter_;
    }

private:
    void run(int ms) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
            return;
        while (!done_) {
            // Opens only while a reader has the FIFO open or waits in open() for a writer.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                gaveWriter_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool gaveWriter_ = false;
    std::thread thread_;
};

} // namespace

// Something other than a regular file in the settings file's place: the window shows at
// once with the defaults (nothing waits for a FIFO's writer), and the close is refused as
// for any file that cannot be written, the window staying open.
TEST_CASE_FIXTURE(MainLogicTest, "settings file not regular") {
    enum class Kind { Fifo, Device, Folder };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"FIFO", Kind::Fifo},
        {"device, through a link", Kind::Device},
        {"folder", Kind::Folder},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        const std::string path = ini.path().string();
        if (c.kind == Kind::Fifo)
            CHECK(::mkfifo(path.c_str(), 0600) == 0);
        else if (c.kind == Kind::Device)
            CHECK(::symlink("/dev/null", path.c_str()) == 0);
        else
            CHECK(::mkdir(path.c_str(), 0700) == 0);
        struct Remove {
            std::filesystem::path path;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove(path, ec); // the FIFO, the link or the empty folder
            }
        } remove{ini.path()};
        WriterAfter writer(ini.path(), 5000);
        auto w = makeWindow();
        CHECK(view->visible);
        CHECK(w->CurrentSettings() == TDeviceSettings{});
        CHECK(view->timingText == std::string("7000.80 uS / 142.84 Hz"));
        CHECK(errors == Log{});
        CHECK(!close(*w));
        CHECK(view->visible);
        CHECK(errors == Log{"Unable to write to " + path});
        CHECK_MESSAGE(!writer.stop(), "the window waited for a writer of the FIFO");
        struct stat st {};
        CHECK(::stat(path.c_str(), &st) == 0);
        CHECK((c.kind == Kind::Fifo     ? S_ISFIFO(st.st_mode)
               : c.kind == Kind::Device ? S_ISCHR(st.st_mode)
                                        : S_ISDIR(st.st_mode)));
    }
}

// The window and `dodoraz show` take the same values from a file: a stored number that names
// no entry of its list leaves that list empty and sends 0x7F, the scan rate is clamped to the
// slider's range.
TEST_CASE_FIXTURE(MainLogicTest, "window and command line send the same") {
    struct Case {
        const char* name;
        std::string settings; // the [Settings] section's lines
        TDeviceSettings shown;
    };
    const Case cases[] = {
        {"in the lists",
         "Scanmatrix Type=2\nScanrate=11103\nResponse Curve=5\nMIDI Channel=3\n"
         "Pot1 Controller=20\nPot2 Controller=21\nPot3 Controller=22\n",
         TDeviceSettings{1, 2, 11103, 5, 3, 20, 21, 22}},
        {"the lists' last entries",
         "Scanmatrix Type=2\nScanrate=16383\nResponse Curve=8\nMIDI Channel=15\n"
         "Pot1 Controller=127\nPot2 Controller=127\nPot3 Controller=127\n",
         TDeviceSettings{1, 2, 16383, 8, 15, 127, 127, 127}},
        {"one past the lists' ends",
         "Scanmatrix Type=3\nScanrate=16384\nResponse Curve=9\nMIDI Channel=16\n"
         "Pot1 Controller=128\nPot2 Controller=128\nPot3 Controller=128\n",
         TDeviceSettings{1, -1, 16383, -1, -1, -1, -1, -1}},
        // Seven bits of these would name an entry.
        {"far past the ends",
         "Scanmatrix Type=130\nScanrate=99999\nResponse Curve=137\n"
         "MIDI Channel=143\nPot1 Controller=255\nPot2 Controller=200\n"
         "Pot3 Controller=1000\n",
         TDeviceSettings{1, -1, 16383, -1, -1, -1, -1, -1}},
        {"negative",
         "Scanmatrix Type=-1\nScanrate=-5\nResponse Curve=-2\nMIDI Channel=-16\n"
         "Pot1 Controller=-1\nPot2 Controller=-128\n"
         "Pot3 Controller=-2147483648\n",
         TDeviceSettings{1, -1, 0, -1, -1, -1, -1, -1}},
        {"hexadecimal",
         "Scanmatrix Type=$1\nScanrate=x3FFF\nMIDI Channel=0x0F\n"
         "Pot1 Controller=$FFFFFFFF\nPot2 Controller=$7F\n",
         TDeviceSettings{1, 1, 16383, 0, 15, -1, 127, 9}},
        {"missing and unusable values", "Scanmatrix Type=one\nMIDI Channel=\nPot1 Controller=7 8\n",
         TDeviceSettings{1, 0, 1, 0, 0, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        ini.write("[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\n" + c.settings);
        auto w = makeWindow();
        CHECK(w->CurrentSettings() == c.shown);
        press(*w);
        sys.completeAllFromServiceThread();
        CHECK(errors == Log{});
        REQUIRE(sys.sent.size() == std::size_t(1));

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8"); // the decimal point the window uses here
        cli.setProcessEnvironment(env);
        cli.start(DODORAZ_EXE, {"show", "--settings", QString::fromStdString(ini.path().string())});
        if (!cli.waitForFinished(30000))
            cli.kill();
        CHECK(cli.exitCode() == 0);
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
        CHECK(lines.value(0).toStdString() == hex(sys.sent[0]));
        CHECK(lines.value(1).toStdString() == view->timingText);
    }
}

// A close that cannot write shows the error and keeps the window; once writable it closes.
TEST_CASE_FIXTURE(MainLogicTest, "close abandoned and retried") {
    ini.write("[Settings]\nScanrate=5\n");
    auto w = makeWindow();
    moveSlider(*w, 300);
    const std::string path = ini.path().string();
    CHECK(::chmod(path.c_str(), S_IRUSR) == 0);
    CHECK(!close(*w));
    CHECK(view->visible);
    CHECK(errors == Log{"Unable to write to " + path});
    CHECK(ini.read() == "[Settings]\nScanrate=5\n");
    CHECK(!sys.openPorts.empty()); // the port stays open

    CHECK(::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0);
    CHECK(close(*w));
    CHECK(ReadSettings(ini.path()).Scanrate == 300);
}
