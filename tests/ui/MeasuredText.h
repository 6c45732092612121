// The window's renderer, with the editor's fonts, as the measure of the
// recording back end: a control that fits its texts by measured widths then
// records what the window would draw, and a recorded text's ink box is where
// the window would put its pixels.
#pragma once

#include <utility>

#include "igraphics/CairoBackend.h"
#include "igraphics/IGraphics.h"
#include "igraphics/RecordingBackend.h"

namespace uitest {

using namespace iplug::igraphics;

struct MeasuredText {
    CairoBackend renderer;

    // Lets rec measure with the renderer and loads the editor's fonts
    // through g (whose back end is rec); false when one does not load.
    bool Attach(IGraphics& g, RecordingBackend& rec) {
        rec.metrics = &renderer;
        g.SetResourcePath(ZARVELO_EDITOR_FONTS);
        static constexpr std::pair<const char*, const char*> kFonts[] = {
            {"Poppins-Medium", "Poppins-Medium.ttf"},
            {"Poppins-SemiBold", "Poppins-SemiBold.ttf"},
            {"DMMono", "DMMono-Medium.ttf"},
        };
        bool ok = true;
        for (const auto& [id, file] : kFonts) ok = g.LoadFont(id, file) && ok;
        return ok;
    }
    // Where the ink of a recorded DrawText call lies.
    IRECT Ink(const RecordingBackend::Call& text) {
        return renderer.TextInkBounds(text.text, text.str.c_str(), text.rect);
    }
};

} // namespace uitest
