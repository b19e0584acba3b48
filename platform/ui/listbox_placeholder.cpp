// Placeholder until the list box lands (listbox.cpp replaces this file).
#include "platform/ui/internal/control_registry.h"

WindowObject* CreateListBoxControl(const ControlCreateParams&) {
    return nullptr;
}
