/*
 * Restyles the context's popup menu and text entry controls to the editor palette. Each is skipped
 * when the context has none. Only the fields set here change; the rest keep Style's defaults.
 */
#include "PopupStyle.h"

#include <cstring>

#include "Palette.h"
#include "igraphics/IPopupMenuControl.h"
#include "igraphics/ITextEntryControl.h"

namespace fxui {

using namespace iplug::igraphics;

void ApplyPopupStyle(IGraphics& g) {
    if (IPopupMenuControl* menu = g.GetPopupMenuControl()) {
        IPopupMenuControl::Style s;
        // Copies at most sizeof font - 1 characters, leaving the buffer's last byte untouched.
        std::strncpy(s.font, "Poppins-Medium", sizeof s.font - 1);
        s.textSize = 12;
        // Nearly opaque: the menu is read over whatever lies beneath.
        s.bodyTop = kNavy2.WithAlpha(248);
        s.bodyBottom = kNavy3.WithAlpha(250);
        s.rim = kWhite.WithAlpha(50);
        s.text = kTextBright;
        s.textDisabled = kTextMid;
        s.separator = kWhite.WithAlpha(30);
        s.highlight = kAccent;
        s.highlightAlpha = 70;
        menu->SetStyle(s);
    }
    if (ITextEntryControl* entry = g.GetTextEntryControl()) {
        // The text entry keeps its default style apart from the border and selection colours.
        ITextEntryControl::Style s;
        s.border = kAccent;
        s.selection = kAccent.WithAlpha(90);
        entry->SetStyle(s);
    }
}

} // namespace fxui
