/*
 * Lays out the utility's one window at fixed pixel positions and links its controls to unit_,
 * which decides what happens. Signals of the controls, the timer's ticks and the window's show and
 * close events go to unit_'s On... methods. In return unit_ is handed the window itself, whose
 * small methods read and set the controls, run the timer and reach the system through services_.
 * The controls must exist before unit_ is made, and unit_ goes before they do.
 */
#include "app/MainWindow.h"

#include "app/AppIcon.h"
#include "app/DropDownBehaviour.h"
#include "app/ErrorBox.h"
#include "app/ModeComboBox.h"
#include "app/PortComboBox.h"
#include "app/ScanRateBar.h"
#include "app/SpeedButton.h"
#include "qtsupport/PostToThread.h"
#include "qtsupport/RegionalSettings.h"
#include "settings/SettingsFile.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

namespace {

constexpr int ClientWidth = 315; // pixels at 96 dpi
constexpr int ClientHeight = 332;
constexpr int SRLabelRight = 304;            // the timing text grows to the left from here
const QColor InactiveCaption(191, 205, 219); // the system colour of an inactive title bar

// The static's initialiser runs on the first call alone, so both substitution lists are in place
// before the first font is made, however many controls ask for one.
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
    // A size in pixels, unlike one in points, does not follow the screen's dpi, so the text keeps
    // its proportion to the fixed coordinates.
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setFont(pixelFont("MS Sans Serif", 13));
    l->move(left, top);
    // No layout manages the window: without this the label would keep a default size that has
    // nothing to do with its text.
    l->adjustSize();
    return l;
}

QComboBox* list(QWidget* parent, const QStringList& entries, int left, int top, int width,
                int selected) {
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    DropDownBehaviour::attach(box);
    box->setGeometry(left, top, width, 22);
    // Must follow addItems, which makes entry 0 current in an empty box. With -1, as for the
    // velocity curve, the list then starts with nothing chosen.
    box->setCurrentIndex(selected);
    return box;
}

// Keeps the order, so an index that Selection or Select handles is the position in the vector the
// list was filled from.
QStringList texts(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries)
        list << QString::fromStdString(entry);
    return list;
}

MouseButton button(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

} // namespace

// Each function looks up what it needs when it is called: the error box gets the window active at
// that moment, and the settings are located anew each time. The sleep blocks its thread, and its
// argument must not be negative, since the cast to unsigned would make it a very long wait.
SystemFunctions SystemFunctions::System() {
    return {
        [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); },
        [] { QApplication::beep(); },
        [](const QString& message) { ShowErrorBox(QApplication::activeWindow(), message); },
        [] { return LocateSettings(); },
    };
}

MainWindow::MainWindow(MidiSystem& midi, SystemFunctions services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , services_(std::move(services)) {
    // The handlers connected in here dereference unit_, which is still empty, so nothing in
    // buildControls may set off one of those signals.
    buildControls();
    // Takes the path function from services_, because the parameter has already been moved from.
    unit_.emplace(midi, *this, services_.settingsPath);
}

MainWindow::~MainWindow() {
    unit_.reset(); // closes the port while the error box can still show
}

void MainWindow::buildControls() {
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
    // Silent while AddEntry, SelectEntry or ClearEntries runs, so changes made through those do
    // not come back to unit_ as the user's.
    connect(MIDIOutCombo, &PortComboBox::selectionChangedByUser, this,
            [this] { unit_->OnPortListChange(); });
    // Emitted before the popup opens, so what unit_ changes in the list is there when it appears.
    connect(MIDIOutCombo, &PortComboBox::aboutToDropDown, this,
            [this] { unit_->OnPortListDropDown(); });
    // Comes for every pick, also of the entry that was chosen already.
    connect(MIDIOutCombo, &QComboBox::activated, this,
            [this](int index) { unit_->OnPortListPick(index); });

    SendBtn = new SpeedButton(QStringLiteral("Send Configuration!"), this);
    SendBtn->setGeometry(12, 296, 293, 25);
    connect(SendBtn, &SpeedButton::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
                unit_->OnSendBtnMouseDown(button(b), p.x(), p.y());
            });

    Label6 = label(this, "Scanrate:", 12, 76);

    SRBar = new ScanRateBar(this);
    SRBar->setGeometry(4, 96, 309, 37);
    SRBar->setToolTip(QStringLiteral(
        "Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment"));
    connect(SRBar, &QSlider::valueChanged, this, [this] { unit_->OnSRBarChange(); });

    // Made without label(), so it takes the window's own font; SetTimingText gives it its place
    // and width.
    SRLabel = new QLabel(this);
    SRLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTimingText("...");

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
    // addItems has selected the first entry, and this undoes it, emptying the field as well. The
    // next call puts the first mode's text back without selecting it, so the field shows a mode
    // while Selection still returns -1. The order matters: selectEntry(-1) would wipe text set
    // before it.
    ModeCBox->selectEntry(-1);
    ModeCBox->setFieldText(QString::fromStdString(ModeEntries().front()));
    Label3 = label(this, "Mode: ", 12, 40);

    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may tick up to 15 ms early
    connect(Timer1, &QTimer::timeout, this, [this] { unit_->OnTimer1(); });

    // Keyboard focus: eight controls, the mode list last although it stands near the top.
    QWidget* const order[] = {MIDIOutCombo, SRBar, RCBox, MCBox, P1Box, P2Box, P3Box, ModeCBox};
    // Eight controls make seven pairs, i = 0 to 6. They are joined from first to last, as each
    // call places its second widget right behind its first.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    MIDIOutCombo->setFocus();
}

// Callers dereference the result unchecked, so a new FixedList value needs its case here.
QComboBox* MainWindow::fixedList(FixedList list) const {
    switch (list) {
    case FixedList::ModeCBox:
        return ModeCBox;
    case FixedList::RCBox:
        return RCBox;
    case FixedList::MCBox:
        return MCBox;
    case FixedList::P1Box:
        return P1Box;
    case FixedList::P2Box:
        return P2Box;
    case FixedList::P3Box:
        return P3Box;
    }
    return nullptr;
}

int MainWindow::Selection(FixedList list) const {
    // The mode list's field may hold typed text that names no entry: only a selected entry counts.
    if (list == FixedList::ModeCBox)
        return ModeCBox->selectedEntry();
    // -1 when nothing is chosen.
    return fixedList(list)->currentIndex();
}

void MainWindow::Select(FixedList list, int index) {
    if (list == FixedList::ModeCBox)
        ModeCBox->selectEntry(index);
    else
        fixedList(list)->setCurrentIndex(index);
}

PortListControl& MainWindow::PortList() {
    return *MIDIOutCombo;
}

// The bare text in the list's font, without margins or a scroll bar; an index outside the list
// measures 0.
int MainWindow::PortEntryTextWidth(int index) const {
    return QFontMetrics(MIDIOutCombo->font()).horizontalAdvance(MIDIOutCombo->itemText(index));
}

void MainWindow::SetPortListDroppedWidth(int pixels) {
    DropDownBehaviour::setDroppedWidth(MIDIOutCombo, pixels);
}

int MainWindow::SliderPosition() const {
    return SRBar->value();
}

void MainWindow::SetSliderPosition(int position) {
    const QSignalBlocker fromCode(SRBar); // the unit looks at the position itself
    // QSlider clamps the value to its range, so SliderPosition may read back another number than
    // the one given.
    SRBar->setValue(position);
}

void MainWindow::SetTimingText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    SRLabel->setText(shown);
    const int width = SRLabel->fontMetrics().horizontalAdvance(shown);
    // Placed anew for each text, to keep the right edge still: a text 60 pixels wide starts at 304
    // - 60 = 244.
    SRLabel->setGeometry(SRLabelRight - width, 76, width, 14);
}

void MainWindow::SetSendCaption(const std::string& text) {
    SendBtn->setText(QString::fromStdString(text));
}

void MainWindow::StartTimer() {
    // Ticks every 300 ms until StopTimer; starting it while it runs begins the interval again.
    Timer1->start();
}

void MainWindow::StopTimer() {
    Timer1->stop();
}

bool MainWindow::TimerActive() const {
    return Timer1->isActive();
}

void MainWindow::ShowError(const std::string& message) {
    services_.showError(QString::fromStdString(message));
}

void MainWindow::Beep() {
    services_.beep();
}

void MainWindow::Pause(int milliseconds) {
    services_.sleep(milliseconds);
}

PostToOwner MainWindow::PostToWindowThread() {
    return PostToThread(this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show is the window system's restore, not the program's show.
    if (event->spontaneous() || !unit_->OnShow())
        return;
    // move() places the frame's corner, hence the frame's size and not the client's. In a free
    // area of 1920 by 1040 at the origin, the centre is (959, 519), and a frame of 315 by 362 goes
    // to (802, 338).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// unit_ is asked for both kinds of close, and its refusal keeps the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    // A spontaneous close is one the user asked for through the window system.
    if (unit_->OnCloseQuery(event->spontaneous()))
        event->accept();
    else
        event->ignore();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        RefreshDecimalSymbol();
    // Reached for every event type, since QWidget does its own work on font, palette and other
    // changes.
    QWidget::changeEvent(event);
}
