/*
 * Builds a fixed-size window from the layout tables of MainForm and joins it to a TMainUnit in
 * both directions. Qt signals and window events are forwarded to the unit, which reads and changes
 * the controls through the MainView overrides. The pause, beep, error box and settings path come
 * from services_, so a caller can supply its own. The controls must exist before the unit is made,
 * as it is handed this window, and the unit must go before they do.
 */
#include "window/qt/MainWindow.h"

#include "settings/SettingsFile.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/MainForm.h"
#include "window/qt/AppIcon.h"
#include "window/qt/DropDownBehaviour.h"
#include "window/qt/ErrorBox.h"
#include "window/qt/ModeComboBox.h"
#include "window/qt/PortComboBox.h"
#include "window/qt/PostToThread.h"
#include "window/qt/RegionalSettings.h"
#include "window/qt/ScanRateBar.h"
#include "window/qt/SpeedButton.h"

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

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QRect placeOf(const MainForm::Place& p) {
    return QRect(p.left, p.top, p.width, p.height);
}

// Sized in pixels, not points, so that text keeps its proportion to the layout's pixel coordinates
// whatever the screen's resolution setting.
QFont pixelFont(const MainForm::Font& face) {
    // Where the named faces are missing, the toolkit substitutes faces of about their widths.
    static const bool substituted = [] {
        // The substitution table is global and insertSubstitutions adds to it, so the static
        // initialiser runs this once however many fonts are made.
        const QStringList narrowSans{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                     QStringLiteral("Nimbus Sans")};
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), narrowSans);
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrowSans);
        return true;
    }();
    (void)substituted;
    QFont font(text(face.face));
    font.setPixelSize(face.pixels);
    return font;
}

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
    // unit_ is still empty while the controls are built, and the slots connected there dereference
    // it, so nothing in buildControls may raise a connected signal.
    buildControls();
    unit_.emplace(midi, *this, services_.settingsPath);
}

MainWindow::~MainWindow() {
    unit_.reset(); // closes the port while the error box can still show
}

void MainWindow::buildControls() {
    setObjectName(QStringLiteral("MainUnit"));
    setWindowTitle(text(MainForm::Caption));
    setWindowIconText(
        QString::fromStdString(ApplicationTitle())); // the name taskbars show (_NET_WM_ICON_NAME)
    setWindowIcon(AppIcon());
    // No layout manages the controls: they stand at fixed coordinates, so the client area may not
    // be resized.
    setFixedSize(MainForm::ClientWidth, MainForm::ClientHeight);
    setFont(pixelFont(MainForm::FormFont));
    QPalette palette = this->palette();
    const MainForm::Colour background = MainForm::Background;
    palette.setColor(QPalette::Window, QColor(background.red, background.green, background.blue));
    setPalette(palette);
    setAutoFillBackground(true);

    // Entry i here receives row i of MainForm::Labels, so both must keep one order; the assertion
    // compares only their lengths.
    QLabel** const labels[] = {&Label2, &Label3, &Label6,  &Label1,
                               &Label5, &Label9, &Label10, &Label11};
    static_assert(std::size(labels) == std::size(MainForm::Labels));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const MainForm::Label& l = MainForm::Labels[i];
        *labels[i] = new QLabel(text(l.caption), this);
        (*labels[i])->setObjectName(text(l.name));
        (*labels[i])->setFont(pixelFont(MainForm::LabelFont));
        (*labels[i])->move(l.left, l.top);
        (*labels[i])->adjustSize();
    }

    MIDIOutCombo = new PortComboBox(this);
    MIDIOutCombo->setGeometry(placeOf(MainForm::PortList));
    MIDIOutCombo->setToolTip(text(MainForm::PortListHint));
    connect(MIDIOutCombo, &PortComboBox::selectionChangedByUser, this,
            [this] { unit_->OnPortListChange(); });
    connect(MIDIOutCombo, &PortComboBox::aboutToDropDown, this,
            [this] { unit_->OnPortListDropDown(); });
    // Comes for every pick, also of the entry that was chosen already.
    connect(MIDIOutCombo, &QComboBox::activated, this,
            [this](int index) { unit_->OnPortListPick(index); });

    SendBtn = new SpeedButton(text(MainForm::SendCaption), this);
    SendBtn->setGeometry(placeOf(MainForm::SendButton));
    connect(SendBtn, &SpeedButton::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
                unit_->OnSendBtnMouseDown(button(b), p.x(), p.y());
            });

    SRBar = new ScanRateBar(this);
    SRBar->setGeometry(placeOf(MainForm::ScanRateBar));
    SRBar->setToolTip(text(MainForm::ScanRateBarHint));
    // valueChanged comes for values set by code too, which is why SetSliderPosition blocks it.
    connect(SRBar, &QSlider::valueChanged, this, [this] { unit_->OnSRBarChange(); });

    SRLabel = new QLabel(this);
    SRLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTimingText(std::string(MainForm::StartTimingText));

    // The plain lists' members, in the order of FixedList (the mode list has a type of its own).
    QComboBox** const plainLists[] = {nullptr, &RCBox, &MCBox, &P1Box, &P2Box, &P3Box};
    // Each row names its list, so the rows may stand in any order, but every list needs one: the
    // member pointers have no initial value and are read below for the tab order.
    for (const MainForm::List& l : MainForm::Lists) {
        if (l.list == FixedList::ModeCBox) {
            ModeCBox = new ModeComboBox(this);
            ModeCBox->addItems(texts(Entries(l.list)));
            ModeCBox->setGeometry(placeOf(l.place));
            ModeCBox->selectEntry(l.startEntry);
            ModeCBox->setFieldText(QString::fromStdString(ModeEntries().front()));
            continue;
        }
        auto* box = new QComboBox(this);
        box->addItems(texts(Entries(l.list)));
        DropDownBehaviour::attach(box);
        box->setGeometry(placeOf(l.place));
        box->setCurrentIndex(l.startEntry);
        *plainLists[static_cast<std::size_t>(l.list)] = box;
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(MainForm::TimerInterval);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may tick up to 15 ms early
    connect(Timer1, &QTimer::timeout, this, [this] { unit_->OnTimer1(); });

    // Indexed by MainForm::Control, so the order must be that enumeration's. The pointers are
    // copied here, which is why all these controls have to be made first.
    QWidget* const controls[] = {MIDIOutCombo, SRBar, RCBox, MCBox, P1Box, P2Box, P3Box, ModeCBox};
    QWidget* previous = nullptr;
    for (const MainForm::Control c : MainForm::TabOrder) {
        QWidget* const control = controls[static_cast<std::size_t>(c)];
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    controls[static_cast<std::size_t>(MainForm::TabOrder[0])]->setFocus();
}

// A new FixedList value needs a case here, as the callers use the result without a null check.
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
    return fixedList(list)->currentIndex();
}

// An index of -1 clears a plain list's selection. Its box still emits currentIndexChanged when the
// index differs, but this window connects nothing to that signal, so the unit is not called back.
void MainWindow::Select(FixedList list, int index) {
    if (list == FixedList::ModeCBox)
        ModeCBox->selectEntry(index);
    else
        fixedList(list)->setCurrentIndex(index);
}

PortListControl& MainWindow::PortList() {
    return *MIDIOutCombo;
}

int MainWindow::PortEntryTextWidth(int index) const {
    return QFontMetrics(MIDIOutCombo->font()).horizontalAdvance(MIDIOutCombo->itemText(index));
}

// The popup takes its width when it is shown, so a list already open keeps the one it has.
void MainWindow::SetPortListDroppedWidth(int pixels) {
    DropDownBehaviour::setDroppedWidth(MIDIOutCombo, pixels);
}

int MainWindow::SliderPosition() const {
    return SRBar->value();
}

// QSlider holds the value within its range, so a position beyond either end lands on that end.
void MainWindow::SetSliderPosition(int position) {
    const QSignalBlocker fromCode(SRBar); // the unit looks at the position itself
    SRBar->setValue(position);
}

// Fits the label to the text and keeps its right edge still: were TimingTextRight 300, a text 80
// pixels wide would start at 220 and one 95 wide at 205.
void MainWindow::SetTimingText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    SRLabel->setText(shown);
    const int width = SRLabel->fontMetrics().horizontalAdvance(shown);
    SRLabel->setGeometry(MainForm::TimingTextRight - width, MainForm::TimingTextTop, width,
                         MainForm::TimingTextHeight);
}

void MainWindow::SetSendCaption(const std::string& text) {
    SendBtn->setText(QString::fromStdString(text));
}

void MainWindow::StartTimer() {
    Timer1->start();
}

void MainWindow::StopTimer() {
    Timer1->stop();
}

bool MainWindow::TimerActive() const {
    return Timer1->isActive();
}

// With the services of System() this returns only when the box is closed. The box runs an event
// loop of its own, so timer ticks can reach the unit in the meantime.
void MainWindow::ShowError(const std::string& message) {
    services_.showError(QString::fromStdString(message));
}

void MainWindow::Beep() {
    services_.beep();
}

// With the sleep of System() no event is handled and nothing is repainted until this returns.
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
    // Centres the window, frame included, in the area that panels leave free. An area of 1920 by
    // 1040 at the origin has its centre at (959, 519), so a frame of 400 by 300 goes to (759,
    // 369).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// The unit decides whether the window may close, and ignoring the event keeps it open. A close()
// called by the program is not spontaneous, so the unit gets false for it.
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
    QWidget::changeEvent(event);
}
