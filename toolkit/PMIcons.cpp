// Icons and pointers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMIcons.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include "toolkit/PMTemplates.h"
#include "toolkit/internal/Icons.h"

namespace {

// Handles are plain numbers, a base plus an id: resource 5 is 0x10005 and system icon 24 is
// 0x20018. Resource ids must lie between 1 and 0xFFFF, or IconOf takes the handle for something
// else.
constexpr HPOINTER ResourceBase = 0x10000;
constexpr HPOINTER SystemBase = 0x20000;

}  // namespace

// No image is loaded here; the template is only checked to exist, and IconOf builds the picture.
HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) { return PMFindIconTemplate(id) ? ResourceBase + id : NULLHANDLE; }

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL)
{
    switch (id) {
    case SPTR_ICONINFORMATION:
    case SPTR_ICONQUESTION:
    case SPTR_ICONERROR:
    case SPTR_ICONWARNING:
    case SPTR_APPICON: return SystemBase + static_cast<HPOINTER>(id);
    default: return NULLHANDLE;
    }
}

// Nothing to free, since a handle is only a number.
BOOL WinDestroyPointer(HPOINTER) { return TRUE; }

namespace pmq {

// Turns a handle back into an icon by the range it lies in. Null and unknown handles give an empty
// icon.
QIcon IconOf(HPOINTER pointer)
{
    if (pointer > ResourceBase && pointer < SystemBase) {
        if (const PMIconTemplate* t = PMFindIconTemplate(static_cast<ULONG>(pointer - ResourceBase)))
            return QIcon(QPixmap(t->xpm));
        return {};
    }
    // System icons come from the application's style, so they need a running QApplication.
    if (pointer > SystemBase && QApplication::instance()) {
        QStyle* s = QApplication::style();
        switch (static_cast<LONG>(pointer - SystemBase)) {
        case SPTR_ICONINFORMATION: return s->standardIcon(QStyle::SP_MessageBoxInformation);
        case SPTR_ICONQUESTION: return s->standardIcon(QStyle::SP_MessageBoxQuestion);
        case SPTR_ICONERROR: return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case SPTR_ICONWARNING: return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case SPTR_APPICON: return s->standardIcon(QStyle::SP_ComputerIcon);
        default: break;
        }
    }
    return {};
}

}  // namespace pmq
