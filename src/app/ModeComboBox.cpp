#include "app/ModeComboBox.h"

#include "app/DropDownBehaviour.h"
#include "config/ListIndex.h"

#include <QLineEdit>
#include <QScopedValueRollback>

ModeComboBox::ModeComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    DropDownBehaviour::attach(this);
    setCompleter(nullptr); // completion is ours: it must also select the entry
    connect(lineEdit(), &QLineEdit::textEdited, this, &ModeComboBox::typed);
    connect(this, &QComboBox::editTextChanged, this, &ModeComboBox::followText);
}

void ModeComboBox::selectEntry(int index) {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    selected_ = IndexOrNone(index, count());
    setCurrentIndex(selected_);
    if (selected_ < 0)
        setEditText(QString());
}

void ModeComboBox::setFieldText(const QString& text) {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    setEditText(text);
}

// Typing that adds to the field completes it to the first entry it begins, the added rest marked.
void ModeComboBox::typed(const QString& text) {
    const bool grew = text.size() > typedLength_;
    typedLength_ = static_cast<int>(text.size());
    if (!grew || text.isEmpty() || lineEdit()->cursorPosition() != text.size())
        return;
    for (int i = 0; i < count(); ++i) {
        const QString entry = itemText(i);
        if (entry.startsWith(text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            lineEdit()->setText(
                entry); // the entry's own spelling, also when it was current already
            lineEdit()->setSelection(static_cast<int>(entry.size()),
                                     static_cast<int>(text.size() - entry.size()));
            return;
        }
    }
}

// The field's text decides the value: the entry it spells, or none.
void ModeComboBox::followText() {
    // The field as it is now: a completion may already have replaced the text this signal carries.
    if (!fromCode_)
        selected_ = findText(currentText(), Qt::MatchFixedString);
}
