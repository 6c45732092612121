// One Zarvelo instance with a recording component handler, and a drawing
// context over it that draws into the recording back end: controls are
// attached, fed pointer events in design units and framed as the window
// would, and what they drew and what the host saw are both recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Zarvelo.h"
#include "ZvHost.h"
#include "igraphics/CairoBackend.h"
#include "igraphics/IGraphics.h"
#include "igraphics/RecordingBackend.h"

namespace uitest {

using namespace iplug::igraphics;
using Op = RecordingBackend::Op;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        plug = new Zarvelo(iplug::InstanceInfo{});
        plug->setComponentHandler(&handler);
        g = std::make_unique<IGraphics>(plug, 1120, 720, 45);
        g->SetBackend(&rec);
        g->EnableMouseOver(true);
    }
    void TearDown() override {
        g.reset();
        plug->setComponentHandler(nullptr);
        plug->release();
    }

    // A press and release of the left button at x, y, time seconds apart
    // from the previous press (far apart by default: no double click).
    void Click(float x, float y, IMouseMod mod = IMouseMod{true}) {
        now += 1.0;
        g->OnMouseDown(x, y, mod, now);
        g->OnMouseUp(x, y, mod);
    }
    void DoubleClick(float x, float y, IMouseMod mod = IMouseMod{true}) {
        Click(x, y, mod);
        now += 0.1;
        g->OnMouseDown(x, y, mod, now);
        g->OnMouseUp(x, y, mod);
    }
    void RightClick(float x, float y) {
        IMouseMod mod;
        mod.R = true;
        now += 1.0;
        g->OnMouseDown(x, y, mod, now);
        g->OnMouseUp(x, y, mod);
    }
    // Press at (x0, y0), drag in steps to (x1, y1), release there.
    void Drag(float x0, float y0, float x1, float y1, int steps = 10, IMouseMod mod = IMouseMod{true}) {
        now += 1.0;
        g->OnMouseDown(x0, y0, mod, now);
        float px = x0, py = y0;
        for (int i = 1; i <= steps; ++i) {
            const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(steps);
            const float y = y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(steps);
            g->OnMouseDrag(x, y, x - px, y - py, mod);
            px = x, py = y;
        }
        g->OnMouseUp(x1, y1, mod);
    }
    void Hover(float x, float y) { g->OnMouseOver(x, y, IMouseMod{}); }

    // Texts measured from here on with the editor's fonts, as the window
    // measures them; the fonts loaded after this (by the layout, or by
    // LoadEditorFonts for a control attached alone) are those.
    void UseEditorFonts() {
        rec.metrics = &fonts;
        g->SetResourcePath(ZARVELO_FONTS_DIR);
    }
    // The editor's fonts under the layout's names; false when one does not load.
    bool LoadEditorFonts() {
        UseEditorFonts();
        static constexpr std::pair<const char*, const char*> kFonts[] = {
            {"Poppins-Medium", "Poppins-Medium.ttf"},
            {"Poppins-SemiBold", "Poppins-SemiBold.ttf"},
            {"DMMono", "DMMono-Medium.ttf"},
            {"Pacifico", "Pacifico-Regular.ttf"},
        };
        bool ok = true;
        for (const auto& [id, file] : kFonts) ok = g->LoadFont(id, file) && ok;
        return ok;
    }
    // Where the window puts the ink of a recorded DrawText call.
    IRECT Ink(const RecordingBackend::Call& text) {
        return fonts.TextInkBounds(text.text, text.str.c_str(), text.rect);
    }

    // Draws one control alone into a fresh recording.
    void DrawOnly(IControl& c) {
        rec.Reset();
        c.Draw(*g);
    }

    double Value(int index) const { return plug->GetParam(index)->Value(); }

    // The host's gesture events (begin, perform, end) in order, restarts left out.
    std::vector<zvhost::RecordingHandler::Event> HostEvents() const {
        std::vector<zvhost::RecordingHandler::Event> out;
        for (const auto& e : handler.events)
            if (e.kind != zvhost::RecordingHandler::kRestart) out.push_back(e);
        return out;
    }

    Zarvelo* plug = nullptr;
    zvhost::RecordingHandler handler;
    CairoBackend fonts;
    RecordingBackend rec;
    std::unique_ptr<IGraphics> g;
    double now = 0;
};

} // namespace uitest
