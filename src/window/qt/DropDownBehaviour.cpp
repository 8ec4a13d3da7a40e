#include "window/qt/DropDownBehaviour.h"

#include "window/MainForm.h"
#include "window/qt/ControlStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

namespace {

bool isStepKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

void DropDownBehaviour::attach(QComboBox* box) {
    new DropDownBehaviour(box);
}

void DropDownBehaviour::setDroppedWidth(QComboBox* box, int pixels) {
    if (auto* list = box->findChild<DropDownBehaviour*>(QString(), Qt::FindDirectChildrenOnly))
        list->droppedWidth_ = pixels;
}

DropDownBehaviour::DropDownBehaviour(QComboBox* box)
    : QObject(box)
    , box_(box) {
    box->setStyle(ControlStyle::instance());
    box->setMaxVisibleItems(MainForm::VisibleRows);
    box->installEventFilter(this);
    QAbstractItemView* view = box->view();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->parentWidget()->installEventFilter(this); // the pop-up window around the rows
}

bool DropDownBehaviour::eventFilter(QObject* watched, QEvent* event) {
    // Only the events handled below may touch the box: others also come while the box is being
    // destroyed (its children leaving), when it is no combo box any more.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::Show:
    case QEvent::FocusIn:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    QAbstractItemView* view = box_->view();
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up && (key->modifiers() & Qt::AltModifier)) {
            box_->showPopup(); // as Alt+Down and F4 do; it is no step
            return true;
        }
        if (key->key() == Qt::Key_Space && !box_->isEditable() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A blank is part of the typed beginning of an entry, as any letter is.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, key->modifiers(), key->text());
            QCoreApplication::sendEvent(box_, &typed);
            return true;
        }
    } else if (watched == view && event->type() == QEvent::KeyPress) {
        return viewKey(event);
    } else if (watched == view->viewport() && event->type() == QEvent::Wheel) {
        return viewWheel(event);
    } else if (watched == view->parentWidget() && event->type() == QEvent::Show) {
        placePopup();
    } else if (watched == view && event->type() == QEvent::FocusIn && box_->isEditable()) {
        // The open list has the focus now, and the field has let its marking go: mark it all,
        // so that what is typed next replaces it.
        box_->lineEdit()->selectAll();
    }
    return QObject::eventFilter(watched, event);
}

bool DropDownBehaviour::viewKey(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up && (key->modifiers() & Qt::AltModifier)) {
        box_->hidePopup(); // as Alt+Down and F4 do
        return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (box_->isEditable() && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                               (!key->text().isEmpty() && key->text()[0].isPrint()))) {
        // Typing goes on in the field while the list is open; the highlight follows the field.
        QCoreApplication::sendEvent(box_->lineEdit(), event);
        QAbstractItemView* view = box_->view();
        if (box_->currentIndex() >= 0)
            view->setCurrentIndex(view->model()->index(box_->currentIndex(), box_->modelColumn(),
                                                       box_->rootModelIndex()));
        return true;
    }
    const bool typed = !box_->isEditable() && !key->text().isEmpty() && key->text()[0].isPrint();
    if (!isStepKey(key->key()) && !typed)
        return false;
    static_cast<QObject*>(box_->view())->event(event); // moves the highlighted row
    selectViewRow();
    return true;
}

bool DropDownBehaviour::viewWheel(QEvent* event) {
    QAbstractItemView* view = box_->view();
    // Positive: towards the first entry.
    const int steps = wheel_.Turn(static_cast<QWheelEvent*>(event)->angleDelta().y());
    if (steps == 0 || box_->count() == 0)
        return true;
    const int from =
        view->currentIndex().isValid() ? view->currentIndex().row() : box_->currentIndex();
    const int row = std::clamp(from - steps, 0, box_->count() - 1);
    const QModelIndex index =
        view->model()->index(row, box_->modelColumn(), box_->rootModelIndex());
    view->setCurrentIndex(index);
    view->scrollTo(index);
    selectViewRow();
    return true;
}

void DropDownBehaviour::selectViewRow() {
    const int row = box_->view()->currentIndex().row();
    if (row >= 0 && row != box_->currentIndex())
        box_->setCurrentIndex(row);
}

// Right below the field (or right above it where the screen has no room below), left-aligned
// with it, as wide as the larger of the field and the dropped width, and on the screen.
void DropDownBehaviour::placePopup() {
    QWidget* popup = box_->view()->parentWidget();
    const QRect field(box_->mapToGlobal(QPoint(0, 0)), box_->size());
    QRect place = popup->geometry();
    place.setWidth(std::max(droppedWidth_, box_->width()));
    place.moveLeft(field.left());
    if (place.top() >= field.top())
        place.moveTop(field.bottom() + 1);
    else
        place.moveBottom(field.top() - 1);
    if (const QScreen* screen = box_->screen()) {
        const QRect area = screen->availableGeometry();
        if (place.right() > area.right())
            place.moveRight(area.right());
        if (place.left() < area.left())
            place.moveLeft(area.left());
    }
    popup->setGeometry(place);
}
