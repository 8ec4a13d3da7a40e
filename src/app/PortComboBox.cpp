#include "app/PortComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

constexpr int RowHeight = 14; // pixels
constexpr int TextIndent = 2; // pixels from the row's left edge

// Rows of one fixed height, the text 2 pixels in, the selected row in the highlight colours.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(TextIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    }
};

bool isStepKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

PortComboBox::PortComboBox(QWidget* parent)
    : QComboBox(parent) {
    setItemDelegate(new FixedRowDelegate(this));
    setMaxVisibleItems(8);
    view()->installEventFilter(this);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!fromCode_)
            emit selectionChangedByUser();
    });
}

void PortComboBox::AddEntry(const std::string& text) {
    // Adding to an empty list would select the new entry: the list keeps its selection instead.
    const QScopedValueRollback<bool> guard(fromCode_, true);
    const int selected = currentIndex();
    addItem(QString::fromStdString(text));
    setCurrentIndex(selected);
}

void PortComboBox::SelectEntry(int index) {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void PortComboBox::ClearEntries() {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    clear();
}

void PortComboBox::showPopup() {
    emit aboutToDropDown();
    QComboBox::showPopup();
}

// While the list is open, each keyboard step selects the row it lands on, as a closed list does.
bool PortComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress &&
        isStepKey(static_cast<QKeyEvent*>(event)->key())) {
        static_cast<QObject*>(view())->event(event);
        const int row = view()->currentIndex().row();
        if (row >= 0 && row != currentIndex())
            setCurrentIndex(row);
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
