#include "window/qt/ModeComboBox.h"

#include "config/ListIndex.h"
#include "window/EntryCompletion.h"
#include "window/qt/DropDownBehaviour.h"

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

std::vector<std::string> ModeComboBox::entries() const {
    std::vector<std::string> list;
    for (int i = 0; i < count(); ++i)
        list.push_back(itemText(i).toStdString());
    return list;
}

// Typing that adds to the field completes it to the first entry it begins, the added rest marked.
void ModeComboBox::typed(const QString& text) {
    const bool grew = text.size() > typedLength_;
    typedLength_ = static_cast<int>(text.size());
    const int i = CompletionEntry(entries(), text.toStdString(), grew,
                                  lineEdit()->cursorPosition() == text.size());
    if (i < 0)
        return;
    const QString entry = itemText(i);
    setCurrentIndex(i);
    lineEdit()->setText(entry); // the entry's own spelling, also when it was current already
    lineEdit()->setSelection(static_cast<int>(entry.size()),
                             static_cast<int>(text.size() - entry.size()));
}

// The field's text decides the value: the entry it spells, or none.
void ModeComboBox::followText() {
    // The field as it is now: a completion may already have replaced the text this signal carries.
    if (!fromCode_)
        selected_ = EntryOfText(entries(), currentText().toStdString());
}
