#include "app/ModeComboBox.h"

#include <QCompleter>
#include <QLineEdit>
#include <QScopedValueRollback>

ModeComboBox::ModeComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QComboBox::editTextChanged, this, &ModeComboBox::followText);
}

void ModeComboBox::selectEntry(int index) {
    const QScopedValueRollback<bool> guard(fromCode_, true);
    selected_ = index >= 0 && index < count() ? index : -1;
    setCurrentIndex(selected_);
    if (selected_ < 0)
        setEditText(QString());
}

// The field's text decides the value: the entry it spells, or none.
void ModeComboBox::followText(const QString& text) {
    if (fromCode_)
        return;
    selected_ = findText(text, Qt::MatchFixedString);
}
