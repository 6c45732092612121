// The drag overlay: dirty through a drag and exactly one frame after, the
// ghost card, the drop highlight and hint inside and outside the chain
// strip, and a frame of a real drag repainting the whole window.
#include "EditorFixture.h"
#include "FXDragOverlay.h"
#include "FXEffectGrid.h"
#include "Palette.h"

namespace uitest {
namespace {

using fxui::FXDragOverlay;
using fxui::moduleColour;

class DragOverlayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ctx.chainRect = IRECT(24, 580, 1096, 704);
        overlay = new FXDragOverlay(IRECT(0, 0, 1120, 720), ctx);
        g->AttachControl(overlay);
    }
    fxui::Ctx ctx;
    FXDragOverlay* overlay = nullptr;
};

TEST_F(DragOverlayTest, DirtyOnEveryFrameOfADragAndOnExactlyOneAfter) {
    EXPECT_TRUE(overlay->GetIgnoreMouse());
    EXPECT_FALSE(overlay->IsDirty());
    ctx.dragModule = 1;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(overlay->IsDirty());
    ctx.dragModule = -1;
    EXPECT_TRUE(overlay->IsDirty());
    EXPECT_FALSE(overlay->IsDirty());
    EXPECT_FALSE(overlay->IsDirty());
}

TEST_F(DragOverlayTest, GhostUnderThePointerAndTheDropHighlightOnlyOverTheChain) {
    const struct {
        float x, y;
        bool over;
    } cases[] = {{500, 650, true}, {24, 580, true}, {1096, 650, false}, {500, 704, false}, {200, 300, false}};
    const IColor C = moduleColour[1];
    for (const auto& c : cases) {
        ctx.dragModule = 1;
        ctx.dragPos = {c.x, c.y};
        DrawOnly(*overlay);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].str, "DRIVE");
        EXPECT_EQ(texts[0].rect, IRECT(c.x - 28, c.y - 22, c.x + 60, c.y + 22));
        EXPECT_EQ(texts[1].str, c.over ? "DROP TO ADD TO CHAIN" : "DRAG DOWN TO THE CHAIN");
        EXPECT_EQ(texts[1].text.mFGColor, c.over ? C : fxui::kTextMid);
        EXPECT_EQ(texts[1].rect, IRECT(c.x - 100, c.y + 26, c.x + 100, c.y + 40));
        // The glyph's own paths are left out.
        std::vector<RecordingBackend::Call> rects, fills, strokes;
        for (const auto& c : rec.calls)
            if (c.op == Op::PathRoundRect) rects.push_back(c);
        for (const auto& [r, c] : RoundRectPaints(rec, Op::PathFill)) fills.push_back(c);
        for (const auto& [r, c] : RoundRectPaints(rec, Op::PathStroke)) strokes.push_back(c);
        ASSERT_EQ(rects.size(), c.over ? 5u : 3u);
        ASSERT_EQ(strokes.size(), c.over ? 2u : 1u);
        if (c.over) {
            EXPECT_EQ(rects[0].rect, IRECT(22, 578, 1098, 706));
            EXPECT_FLOAT_EQ(rects[0].a[0], 18.f);
            EXPECT_EQ(strokes[0].pattern.GetColor(), C);
            EXPECT_FLOAT_EQ(strokes[0].thickness, 2.f);
            EXPECT_EQ(rects[1].rect, ctx.chainRect);
            EXPECT_EQ(fills[0].pattern.GetColor(), C.WithAlpha(26));
        }
        const size_t k = c.over ? 2 : 0;
        const IRECT ghost(c.x - 60, c.y - 22, c.x + 60, c.y + 22);
        EXPECT_EQ(rects[k].rect, ghost.GetPadded(6));
        const IPattern& halo = fills[c.over ? 1 : 0].pattern;
        EXPECT_EQ(halo.mType, EPatternType::Radial);
        EXPECT_FLOAT_EQ(halo.r, 120.f);
        EXPECT_EQ(halo.GetStop(0).mColor, C.WithAlpha(80));
        EXPECT_EQ(halo.GetStop(1).mColor, C.WithAlpha(0));
        EXPECT_EQ(rects[k + 1].rect, ghost);
        EXPECT_EQ(fills[c.over ? 2 : 1].pattern.GetColor(), fxui::Interp(fxui::kNavy2, C, 0.3f));
        EXPECT_EQ(rects[k + 2].rect, ghost.GetPadded(-0.5f));
        EXPECT_EQ(strokes.back().pattern.GetColor(), C);
        EXPECT_FLOAT_EQ(strokes.back().thickness, 1.5f);
    }
}

TEST_F(DragOverlayTest, NothingIsDrawnWithoutADragOrForAnIdThatIsNoModule) {
    for (int m : {-1, 12, 1000}) {
        ctx.dragModule = m;
        DrawOnly(*overlay);
        EXPECT_TRUE(rec.calls.empty()) << m;
    }
}

class DragOverlayEditorTest : public EditorTest {};

// The overlay covers the whole window but repaints only where its ghost
// was and now is: each frame of a drag repaints the old and the new ghost,
// the frame after the release the old one, and then nothing of it.
TEST_F(DragOverlayEditorTest, ARealDragRepaintsWhereTheGhostWasAndIsAndOnceAfter) {
    auto* grid = Find<fxui::FXEffectGrid>();
    ASSERT_NE(grid, nullptr);
    const IRECT all(0, 0, 1120, 720);
    // Until the backdrop has eased to the focused module's tint.
    for (int i = 0; i < 200 && g->OnFrame() == all; ++i) {
    }
    ASSERT_NE(g->OnFrame(), all);
    auto repainted = [&](const IRECT& r) {
        for (int i = 0; i < g->LastFrameRectCount(); ++i) {
            const IRECT& d = g->LastFrameRect(i);
            if (d.L <= r.L && d.T <= r.T && d.R >= r.R && d.B >= r.B) return true;
        }
        return false;
    };
    // The halo and the hint line under a ghost centred at x, y.
    auto ghost = [](float x, float y) { return IRECT(x - 66, y - 28, x + 66, y + 28).Union(IRECT(x - 100, y + 26, x + 100, y + 40)); };
    g->OnMouseDown(245.5f, 141, IMouseMod{true}, 1);
    g->OnMouseDrag(260, 200, 14.5f, 59, IMouseMod{true});
    g->OnFrame();
    EXPECT_TRUE(repainted(ghost(260, 200)));
    g->OnMouseDrag(300, 300, 40, 100, IMouseMod{true});
    g->OnFrame();
    EXPECT_TRUE(repainted(ghost(260, 200)));
    EXPECT_TRUE(repainted(ghost(300, 300)));
    EXPECT_FALSE(repainted(all));
    // Over the chain strip the drop highlight around it is repainted too.
    g->OnMouseDrag(500, 640, 200, 340, IMouseMod{true});
    g->OnFrame();
    EXPECT_TRUE(repainted(IRECT(22, 578, 1098, 706)));
    g->OnMouseDrag(300, 300, -200, -340, IMouseMod{true});
    g->OnFrame();
    EXPECT_TRUE(repainted(IRECT(22, 578, 1098, 706)));
    g->OnMouseUp(300, 300, IMouseMod{true});  // over the grid: nothing dropped
    g->OnFrame();
    EXPECT_TRUE(repainted(ghost(300, 300)));
    g->OnFrame();
    EXPECT_FALSE(repainted(ghost(300, 300)));
}

} // namespace
} // namespace uitest
