#pragma once

#include "window/WheelNotches.h"

#include <QObject>

class QComboBox;

// What the window's drop-down lists do beyond the toolkit's combo box, attached to one list:
// - it opens below its field with at most 8 rows and a scroll bar for the rest;
// - it opens as wide as the larger of its own width and its dropped width (0 unless set);
// - Alt+Up opens and closes it, as Alt+Down and F4 do;
// - in a list whose field cannot be typed into, typing the beginning of an entry selects that
//   entry, a blank included (a blank does not open the list);
// - while it is open, every step with the arrow, Page, Home and End keys or the mouse wheel, and
//   in a list without a typable field every typed letter that finds an entry, selects the entry
//   at once, as in a closed list: the list's selection-changed signal comes for each;
// - in a list with a typable field, typing goes on in the field while the list is open; opening
//   the list marks the field's whole text, so that typing replaces it.
class DropDownBehaviour final : public QObject {
    Q_OBJECT

public:
    // Gives `box` this behaviour; the object is a child of the box.
    static void attach(QComboBox* box);
    // The minimum width of the opened list in pixels (the window system's dropped width).
    static void setDroppedWidth(QComboBox* box, int pixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DropDownBehaviour(QComboBox* box);
    bool viewKey(QEvent* event);
    bool viewWheel(QEvent* event);
    void placePopup();
    void selectViewRow();

    QComboBox* box_;
    int droppedWidth_ = 0;
    WheelNotches wheel_;
};
