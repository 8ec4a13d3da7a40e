#include "app/MainUnit.h"

#include "app/AppIcon.h"
#include "app/DropDownList.h"
#include "app/ErrorBox.h"
#include "app/ModeComboBox.h"
#include "app/PortComboBox.h"
#include "app/ScanRateBar.h"
#include "app/SpeedButton.h"
#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "midi/PortOperations.h"
#include "qtsupport/PostToThread.h"
#include "qtsupport/RegionalSettings.h"
#include "settings/SettingsFile.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/ListIndex.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

constexpr int ClientWidth = 315; // pixels at 96 dpi
constexpr int ClientHeight = 332;
constexpr int SRLabelRight = 304; // the timing text grows to the left from here
constexpr int DropDownMargin = 25;
const QColor InactiveCaption(191, 205, 219); // the system colour of an inactive title bar

QFont pixelFont(const char* family, int pixels) {
    // Where the named faces are missing, the toolkit substitutes faces of about their widths.
    static const bool substituted = [] {
        const QStringList narrowSans{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                     QStringLiteral("Nimbus Sans")};
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), narrowSans);
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrowSans);
        return true;
    }();
    (void)substituted;
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setFont(pixelFont("MS Sans Serif", 13));
    l->move(left, top);
    l->adjustSize();
    return l;
}

QComboBox* list(QWidget* parent, const QStringList& entries, int left, int top, int width,
                int selected) {
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    DropDownList::attach(box);
    box->setGeometry(left, top, width, 22);
    box->setCurrentIndex(selected);
    return box;
}

void selectOrNone(QComboBox* box, int index) {
    box->setCurrentIndex(IndexOrNone(index, box->count()));
}

QStringList texts(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries)
        list << QString::fromStdString(entry);
    return list;
}

} // namespace

WindowServices WindowServices::System() {
    return {
        [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); },
        [] { QApplication::beep(); },
        [](const QString& message) { ShowErrorBox(QApplication::activeWindow(), message); },
        [] { return LocateSettings(); },
    };
}

TMainUnit::TMainUnit(MidiSystem& midi, WindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , MidiOutput(midi, PostToThread(this))
    , services_(std::move(services)) {
    buildControls();
    guarded([this] { FormCreate(); });
}

TMainUnit::~TMainUnit() {
    guarded([this] { FormDestroy(); });
}

void TMainUnit::buildControls() {
    setObjectName(QStringLiteral("MainUnit"));
    setWindowTitle(QStringLiteral("zerlan Settings utility"));
    setWindowIconText(
        QString::fromStdString(ApplicationTitle())); // the name taskbars show (_NET_WM_ICON_NAME)
    setWindowIcon(AppIcon());
    setFixedSize(ClientWidth, ClientHeight);
    setFont(pixelFont("Tahoma", 12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, InactiveCaption);
    setPalette(palette);
    setAutoFillBackground(true);

    Label2 = label(this, "MIDI Output port:", 12, 12);

    MIDIOutCombo = new PortComboBox(this);
    MIDIOutCombo->setGeometry(116, 12, 189, 20);
    MIDIOutCombo->setToolTip(QStringLiteral("Use only HARDWARE ports!"));
    connect(MIDIOutCombo, &PortComboBox::selectionChangedByUser, this,
            [this] { guarded([this] { MIDIOutComboChange(); }); });
    connect(MIDIOutCombo, &PortComboBox::aboutToDropDown, this, [this] {
        entryAtDropDown_ = MIDIOutCombo->currentIndex();
        guarded([this] { ByteComboDropDown(MIDIOutCombo); });
    });
    // Picking the entry that was already chosen changes nothing, unless its port went away with
    // the MIDI service: then the pick brings it back.
    connect(MIDIOutCombo, &QComboBox::activated, this, [this](int index) {
        if (index == entryAtDropDown_ && portNeedsReopen())
            guarded([this] { MIDIOutComboChange(); });
    });

    SendBtn = new SpeedButton(QStringLiteral("Send Configuration!"), this);
    SendBtn->setGeometry(12, 296, 293, 25);
    connect(SendBtn, &SpeedButton::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
                guarded([&] { SendBtnMouseDown(b, m, p); });
            });

    Label6 = label(this, "Scanrate:", 12, 76);

    SRBar = new ScanRateBar(this);
    SRBar->setGeometry(4, 96, 309, 37);
    SRBar->setToolTip(QStringLiteral(
        "Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment"));
    connect(SRBar, &QSlider::valueChanged, this,
            [this] { guarded([this] { SRBarChange(SRBar); }); });

    SRLabel = new QLabel(this);
    SRLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTimingText(QStringLiteral("..."));

    Label1 = label(this, "Velocity curve:", 12, 136);
    RCBox = list(this, texts(CurveEntries()), 144, 136, 161, -1);
    Label5 = label(this, "MIDI channel:", 12, 168);
    MCBox = list(this, texts(ChannelEntries()), 144, 168, 161, 0);
    Label9 = label(this, "Pot1 MIDI controller:", 12, 204);
    P1Box = list(this, texts(ControllerEntries()), 144, 200, 161, 0);
    Label10 = label(this, "Pot2 MIDI controller:", 12, 232);
    P2Box = list(this, texts(ControllerEntries()), 144, 228, 161, 0);
    Label11 = label(this, "Pot3 MIDI controller:", 12, 260);
    P3Box = list(this, texts(ControllerEntries()), 144, 256, 161, 0);

    ModeCBox = new ModeComboBox(this);
    ModeCBox->addItems(texts(ModeEntries()));
    ModeCBox->setGeometry(56, 40, 249, 22);
    ModeCBox->selectEntry(-1);
    ModeCBox->setFieldText(QString::fromStdString(ModeEntries().front()));
    Label3 = label(this, "Mode: ", 12, 40);

    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may tick up to 15 ms early
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });

    // Keyboard focus: eight controls, the mode list last although it stands near the top.
    QWidget* const order[] = {MIDIOutCombo, SRBar, RCBox, MCBox, P1Box, P2Box, P3Box, ModeCBox};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    MIDIOutCombo->setFocus();
}

template <typename Handler> bool TMainUnit::guarded(Handler&& handler) {
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unexpected failure");
    }
    try {
        services_.showError(message);
    } catch (...) {
        // Nothing may escape into the event loop.
    }
    return false;
}

void TMainUnit::setTimingText(const QString& text) {
    SRLabel->setText(text);
    const int width = SRLabel->fontMetrics().horizontalAdvance(text);
    SRLabel->setGeometry(SRLabelRight - width, 76, width, 14);
}

TDeviceSettings TMainUnit::CurrentSettings() const {
    return {MIDIOutCombo->currentIndex(), ModeCBox->selectedEntry(), SRBar->value(),
            RCBox->currentIndex(),        MCBox->currentIndex(),     P1Box->currentIndex(),
            P2Box->currentIndex(),        P3Box->currentIndex()};
}

void TMainUnit::FormCreate() {
    BuildPortList(MidiOutput, *MIDIOutCombo);
}

bool TMainUnit::portNeedsReopen() const {
    return !MidiOutput.IsOpen() || MidiOutput.PortLost();
}

void TMainUnit::MIDIOutComboChange() {
    missingPort_.clear(); // a pick replaces a port that went away
    // After the MIDI service stopped or restarted, the list's entries may stand for other ports:
    // the pick goes by the entry's name.
    if (MidiOutput.PortLost())
        ReopenChosenPort(MidiOutput, *MIDIOutCombo, -1, missingPort_);
    else
        SwitchPort(MidiOutput, MIDIOutCombo->currentIndex());
}

void TMainUnit::FormDestroy() {
    ClosePort(MidiOutput);
}

void TMainUnit::SendBtnMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    const ConfigMessage message = BuildConfigMessage(CurrentSettings());
    // A port that went away with its service or its device, or that could not be opened, is
    // opened again by its name first: one press is all it takes once it is back.
    if (portNeedsReopen())
        ReopenChosenPort(MidiOutput, *MIDIOutCombo, storedPortEntry_, missingPort_);
    MidiOutput.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    services_.sleep(200);
    services_.beep();
    SendBtn->setText(QStringLiteral("Done!"));
    if (!Timer1->isActive()) // a running timer keeps its count
        Timer1->start();
}

void TMainUnit::ByteComboDropDown(QComboBox* sender) {
    const QFontMetrics metrics(sender->font());
    int widest = 0;
    for (int i = 0; i < sender->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(sender->itemText(i)));
    DropDownList::setDroppedWidth(sender, widest + DropDownMargin);
}

void TMainUnit::Timer1Timer() {
    Timer1->stop();
    SendBtn->setText(QStringLiteral("Send Configuration!"));
}

void TMainUnit::SRBarChange(QSlider* sender) {
    setTimingText(QString::fromStdString(ScanTimingText(sender->value())));
}

void TMainUnit::StoreINI() {
    TDeviceSettings settings = CurrentSettings();
    // A list that could not be built (no MIDI service all along) chose nothing: the file keeps
    // its port.
    if (MIDIOutCombo->count() == 0)
        settings.PortIndex = storedPortEntry_;
    WriteSettings(services_.settingsPath(), settings);
}

void TMainUnit::ReadINI() {
    const TDeviceSettings s = ControlValues(ReadSettings(services_.settingsPath()));
    MIDIOutCombo->SelectEntry(s.PortIndex);
    // Kept for a list that could not be built now (no MIDI service yet).
    storedPortEntry_ = s.PortIndex;
    ModeCBox->selectEntry(s.ScanMatrixType);
    SRBar->setValue(s.Scanrate); // refreshes the text when it moves
    selectOrNone(RCBox, s.ResponseCurve);
    selectOrNone(MCBox, s.MidiChannel);
    selectOrNone(P1Box, s.Pot1Controller);
    selectOrNone(P2Box, s.Pot2Controller);
    selectOrNone(P3Box, s.Pot3Controller);
}

void TMainUnit::FormClose() {
    // Closed before it was ever shown: the controls hold values the user never saw.
    if (!shown_)
        return;
    StoreINI();
}

void TMainUnit::FormShow() {
    ReadINI();
    SRBarChange(SRBar);
    MIDIOutComboChange();
}

void TMainUnit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    guarded([this] { FormShow(); });
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TMainUnit::closeEvent(QCloseEvent* event) {
    // Only the close that ends the session skips the close step: a close the user asks for
    // through the window system (spontaneous) still writes, also after a logoff was cancelled.
    if ((sessionEnding_ && !event->spontaneous()) || guarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TMainUnit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        RefreshDecimalSymbol();
    QWidget::changeEvent(event);
}
