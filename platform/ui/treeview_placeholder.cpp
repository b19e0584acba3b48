// Placeholder until the tree view lands (treeview.cpp replaces this file).
#include "platform/ui/internal/control_registry.h"

WindowObject* CreateTreeViewControl(const ControlCreateParams&) {
    return nullptr;
}
