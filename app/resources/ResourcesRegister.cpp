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
