// Handing the program's resources to the window layer at start.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/Resources.h"

void RegisterQuendrixResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    PMAddDialogTemplates(PageDialogTemplates());
    PMAddDialogTemplates(ModalDialogTemplates());
    PMAddMenuTemplates(PopupMenuTemplates());
    PMAddIconTemplates(IconTemplates());
    PMAddHelpPanels(HelpPanels());
}
