#pragma once

#include "midi/PortListControl.h"

#include <QComboBox>

// The port list: a drop-down list whose rows the window draws at a fixed height of 14 pixels.
// selectionChangedByUser() comes once for every change of the selection by the user: a pick with
// the mouse, and every step with the keyboard or the wheel, also while the list is open.
// Selections made from code raise nothing. aboutToDropDown() comes before the list opens.
class PortComboBox final : public QComboBox, public PortListControl {
    Q_OBJECT

public:
    explicit PortComboBox(QWidget* parent = nullptr);

    void AddEntry(const std::string& text) override;
    void SelectEntry(int index) override;
    int SelectedEntry() const override { return currentIndex(); }
    int EntryCount() const override { return count(); }
    std::string EntryText(int index) const override { return itemText(index).toStdString(); }
    void ClearEntries() override;

    void showPopup() override;

signals:
    void selectionChangedByUser();
    void aboutToDropDown();

private:
    bool fromCode_ = false;
};
