/*
 * Links MainForm's controls to window identifiers through their names: each lookup is a linear
 * search of ControlNames, and the enum overloads first turn their value into a name. The reverse
 * lookups walk MainForm's tables, converting each entry to its identifier until one equals the
 * given number.
 */
#include "window/win32/ControlIds.h"

#include <stdexcept>
#include <string>

namespace {

constexpr bool hasId(std::string_view name) {
    for (const ControlName& control : ControlNames)
        if (name == control.name)
            return true;
    return false;
}

// Every control of MainForm has an identifier here, found by its name.
constexpr bool everyControlHasId() {
    for (const MainForm::Control control : MainForm::TabOrder)
        if (!hasId(MainForm::NameOf(control)))
            return false;
    for (const MainForm::List& list : MainForm::Lists)
        if (!hasId(MainForm::NameOf(list.list)))
            return false;
    for (const MainForm::Label& label : MainForm::Labels)
        if (!hasId(label.name))
            return false;
    return true;
}
// A control added to MainForm's tables without a row in ControlNames stops the build here, so
// looking one of them up cannot reach the throw below.
static_assert(everyControlHasId());

} // namespace

ControlId ControlIdOf(std::string_view name) {
    for (const ControlName& control : ControlNames)
        if (name == control.name)
            return control.id;
    // Names are compared exactly: "label2" ends here, "Label2" gives 100.
    throw std::logic_error("No control named " + std::string(name));
}

ControlId ControlIdOf(FixedList list) {
    return ControlIdOf(MainForm::NameOf(list));
}

ControlId ControlIdOf(MainForm::Control control) {
    return ControlIdOf(MainForm::NameOf(control));
}

// The result points into MainForm's own table, so the caller must not free it.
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
