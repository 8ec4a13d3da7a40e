#include "window/qt/PortComboBox.h"

#include "config/ListIndex.h"
#include "window/MainForm.h"
#include "window/qt/DropDownBehaviour.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

// Rows of one fixed height, the text 2 pixels in, the selected row in the highlight colours.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), MainForm::PortRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(MainForm::PortTextIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

PortComboBox::PortComboBox(QWidget* parent)
    : QComboBox(parent) {
    // First: the opened list takes its scroll bar policy from the style in force when its view
    // is made, and the delegate makes it.
    DropDownBehaviour::attach(this);
    setItemDelegate(new FixedRowDelegate(this));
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
    setCurrentIndex(IndexOrNone(index, count()));
}

void PortComboBox::ClearEntries() {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    clear();
}

void PortComboBox::showPopup() {
    emit aboutToDropDown();
    QComboBox::showPopup();
}
