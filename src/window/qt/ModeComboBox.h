#pragma once

#include <QComboBox>
#include <string>
#include <vector>

// A drop-down list with a field the user can type into. Typing the beginning of an entry selects
// that entry and fills in the rest of its text, marked so that further typing replaces it. Only a
// selected entry is the list's value: typed text that is not an entry leaves none selected.
class ModeComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit ModeComboBox(QWidget* parent = nullptr);

    // Zero-based selected entry, -1 when none.
    int selectedEntry() const { return selected_; }
    // Selects from code; an index outside the list selects nothing and empties the field.
    void selectEntry(int index);
    // Sets the field's text from code, leaving the selection as it is.
    void setFieldText(const QString& text);

private:
    std::vector<std::string> entries() const;
    void typed(const QString& text);
    void followText();

    int selected_ = -1;
    bool fromCode_ = false;
    int typedLength_ = 0;
};
