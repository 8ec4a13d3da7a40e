#include "window/win32/ControlIds.h"

#include <stdexcept>
#include <string>

ControlId ControlIdOf(FixedList list) {
    switch (list) {
    case FixedList::ModeCBox:
        return IdModeCBox;
    case FixedList::RCBox:
        return IdRCBox;
    case FixedList::MCBox:
        return IdMCBox;
    case FixedList::P1Box:
        return IdP1Box;
    case FixedList::P2Box:
        return IdP2Box;
    case FixedList::P3Box:
        return IdP3Box;
    }
    throw std::logic_error("No such list");
}

ControlId ControlIdOf(MainForm::Control control) {
    switch (control) {
    case MainForm::Control::MIDIOutCombo:
        return IdMIDIOutCombo;
    case MainForm::Control::SRBar:
        return IdSRBar;
    case MainForm::Control::RCBox:
        return IdRCBox;
    case MainForm::Control::MCBox:
        return IdMCBox;
    case MainForm::Control::P1Box:
        return IdP1Box;
    case MainForm::Control::P2Box:
        return IdP2Box;
    case MainForm::Control::P3Box:
        return IdP3Box;
    case MainForm::Control::ModeCBox:
        return IdModeCBox;
    }
    throw std::logic_error("No such control");
}

ControlId ControlIdOf(std::string_view name) {
    for (const ControlName& control : ControlNames)
        if (name == control.name)
            return control.id;
    throw std::logic_error("No control named " + std::string(name));
}

const MainForm::List* FixedListOf(int id) {
    for (const MainForm::List& list : MainForm::Lists)
        if (ControlIdOf(list.list) == id)
            return &list;
    return nullptr;
}

bool IsLabel(int id) {
    for (const MainForm::Label& label : MainForm::Labels)
        if (ControlIdOf(label.name) == id)
            return true;
    return false;
}

bool IsList(int id) {
    return id == IdMIDIOutCombo || FixedListOf(id) != nullptr;
}
