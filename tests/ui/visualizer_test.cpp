// The visualiser control: the scope copied from the engine's ring, the level
// and display gain, the frame, glow, watermark, name label and status line,
// when it asks to be redrawn, and an animation that keeps its speed at any
// age of the window.
#include <cmath>
#include <cstring>
#include <numbers>

#include "AllocCounter.h"
#include "Layout.h"
#include "Tables.h"
#include "UiFixture.h"
#include "VisFixture.h"

namespace vistest {
namespace {

using fxui::kAccent;
using fxui::moduleColour;

class VisualizerTest : public VisTest {};

TEST_F(VisualizerTest, StartsEmptyAndIgnoresTheMouse) {
    EXPECT_TRUE(vis->GetIgnoreMouse());
    EXPECT_EQ(vis->GetParamIdx(), kNoParameter);
    EXPECT_EQ(vis->level, 0.f);
    EXPECT_EQ(vis->scopeGain, 1.f);
    EXPECT_EQ(vis->animPhase, 0.0);
    EXPECT_EQ(vis->pollCount, 0u);
    EXPECT_EQ(vis->lastFocus, -2);
    for (float s : vis->scope) EXPECT_EQ(s, 0.f);
    for (const auto& p : vis->particles) {
        EXPECT_EQ(p.x, 0.f);
        EXPECT_EQ(p.y, -1.f);
    }
}

TEST_F(VisualizerTest, CopiesTheNewest1024SamplesOldestFirst) {
    for (int w : {0, 5, 1024, 1500, 2047}) {
        // Every ring slot holds its own index.
        for (int k = 0; k < fxp::kScopeSize; ++k)
            engine->scopeRing[k].store(static_cast<float>(k) / 4096.f, std::memory_order_relaxed);
        engine->scopeWrite.store(w, std::memory_order_release);
        Frame();
        for (int i = 0; i < FXVisualizer::kScopeLength; ++i)
            ASSERT_EQ(vis->scope[i], static_cast<float>((w + 1024 + i) % 2048) / 4096.f) << w << " " << i;
    }
}

TEST_F(VisualizerTest, LevelFollowsTheOutputAndDecaysByFourFifthsInSilence) {
    struct Case {
        float rms, level;
    };
    // One frame from silence: a fifth of the way to min(5 rms, 1).
    for (const Case& c : {Case{0.f, 0.f}, Case{0.02f, 0.02f}, Case{0.1f, 0.1f}, Case{0.2f, 0.2f}, Case{3.f, 0.2f}}) {
        vis->level = 0;
        SetRms(c.rms);
        Frame();
        EXPECT_NEAR(vis->level, c.level, 1e-6f) << c.rms;
    }
    vis->level = 1;
    SetRms(0);
    for (int n = 1; n <= 30; ++n) {
        Frame();
        ASSERT_NEAR(vis->level, std::pow(0.8f, static_cast<float>(n)), 1e-6f) << n;
    }
}

TEST_F(VisualizerTest, DisplayGainMovesEightPercentTowardsItsTarget) {
    struct Case {
        float peak, from, target;
    };
    const Case cases[] = {
        {0.f, 1.f, 14.f},    {0.01f, 1.f, 14.f}, {0.029f, 1.f, 14.f}, {0.042f, 1.f, 10.f},
        {0.21f, 14.f, 2.f},  {0.42f, 14.f, 1.f}, {1.f, 14.f, 1.f},    {-0.8f, 14.f, 1.f},
    };
    for (const Case& c : cases) {
        Publish(std::vector<float>(2048, 0.f));
        Publish({c.peak}, 700);
        vis->scopeGain = c.from;
        float expect = c.from;
        for (int n = 0; n < 40; ++n) {
            Frame();
            expect += (c.target - expect) * 0.08f;
            ASSERT_NEAR(vis->scopeGain, expect, 1e-4f) << c.peak << " frame " << n;
        }
        EXPECT_NEAR(vis->scopeGain, c.target + (c.from - c.target) * std::pow(0.92f, 40.f), 1e-3f);
    }
}

TEST_F(VisualizerTest, FrameGlowAndTextsInOrder) {
    struct Case {
        int focus;
        float level, rms;
        IColor col;
        const char* watermark;
        const char* label;
        int glowAlpha;
    };
    const Case cases[] = {
        {0, 0.f, 0.f, moduleColour[0], "PHONE", "PHONE", 30},
        {5, 1.f, 0.2f, moduleColour[5], "HARMONY", "HARMONY", 80},
        {11, 0.5f, 0.1f, moduleColour[11], "RIDER", "RIDER", 55},
        {kNoModule, 0.f, 0.f, kAccent, "Zarvelo", "", 30},
        {12, 0.f, 0.f, kAccent, "Zarvelo", "", 30},
        {-7, 0.f, 0.f, kAccent, "Zarvelo", "", 30},
    };
    for (const Case& c : cases) {
        focus = c.focus;
        vis->level = c.level;
        SetRms(c.rms);
        const auto& calls = Frame();
        EXPECT_EQ(vis->lastFocus, c.focus);
        const auto painted = PaintedPaths(calls);
        ASSERT_GE(painted.size(), 4u);
        // Glass: body, tint (the colour at 44), rim; then the glow.
        EXPECT_EQ(painted[1].paint.pattern.GetStop(0).mColor, c.col.WithAlpha(44)) << c.focus;
        const IPattern& glow = painted[3].paint.pattern;
        EXPECT_EQ(painted[3].paint.op, Op::PathFill);
        EXPECT_EQ(glow.mType, EPatternType::Radial);
        EXPECT_FLOAT_EQ(glow.x1, 565.f);
        EXPECT_FLOAT_EQ(glow.y1, 269.f);
        EXPECT_FLOAT_EQ(glow.r, 282.f);
        EXPECT_EQ(glow.GetStop(0).mColor, c.col.WithAlpha(c.glowAlpha)) << c.focus;
        EXPECT_EQ(glow.GetStop(1).mColor, c.col.WithAlpha(0));
        const auto rounds = rec.Of(Op::PathRoundRect);
        ASSERT_GE(rounds.size(), 4u);
        EXPECT_EQ(rounds[3].rect, IRECT(331, 99, 799, 439));
        EXPECT_FLOAT_EQ(rounds[3].a[0], 18.f);

        // The three texts follow the glow, before anything of the scene.
        int firstText = -1, glowFill = -1;
        for (int i = 0, fills = 0; i < static_cast<int>(calls.size()); ++i) {
            if (calls[i].op == Op::PathFill && ++fills == 3) glowFill = i;
            if (calls[i].op == Op::DrawText && firstText < 0) firstText = i;
        }
        ASSERT_EQ(firstText, glowFill + 1);
        // The kit draws no empty text: with no module the label is empty.
        const bool labelled = *c.label != 0;
        const Call& mark = calls[firstText];
        const Call& label = calls[firstText + 1];
        const Call& status = calls[firstText + (labelled ? 2 : 1)];
        EXPECT_EQ(mark.str, c.watermark);
        EXPECT_STREQ(mark.text.mFont, "Poppins-SemiBold");
        EXPECT_EQ(mark.text.mSize, 64.f);
        EXPECT_EQ(mark.text.mFGColor, c.col.WithAlpha(16));
        EXPECT_EQ(mark.text.mAlign, EAlign::Center);
        EXPECT_EQ(mark.text.mVAlign, EVAlign::Middle);
        EXPECT_EQ(mark.rect, kVisRect);
        if (labelled) {
            EXPECT_EQ(label.str, c.label);
            EXPECT_EQ(label.text.mSize, 10.f);
            EXPECT_EQ(label.text.mFGColor, c.col.WithAlpha(200));
            EXPECT_EQ(label.text.mAlign, EAlign::Near);
            EXPECT_EQ(label.rect, IRECT(348, 110, 630, 126));
        }
        EXPECT_STREQ(status.text.mFont, "DMMono");
        EXPECT_EQ(status.text.mSize, 9.5f);
        EXPECT_EQ(status.text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(status.text.mAlign, EAlign::Far);
        EXPECT_EQ(status.rect, IRECT(500, 110, 782, 126));
        for (const Call& call : calls) EXPECT_FALSE(call.hasBlend);
    }
}

TEST_F(VisualizerTest, FocusChoosesTheScene) {
    // What only each scene draws first after the status line.
    struct Case {
        int focus;
        Op first;
    };
    const Case cases[] = {
        {0, Op::DrawLine},    {1, Op::PathMoveTo}, {2, Op::PathMoveTo}, {3, Op::PathMoveTo},
        {4, Op::PathMoveTo},  {5, Op::PathMoveTo}, {6, Op::PathArc},    {7, Op::FillRect},
        {8, Op::PathMoveTo},  {9, Op::PathEllipse}, {10, Op::PathMoveTo}, {11, Op::PathMoveTo},
        {kNoModule, Op::PathMoveTo}, {12, Op::PathMoveTo},
    };
    for (const Case& c : cases) {
        focus = c.focus;
        const std::vector<Call> frame = Frame();
        // The scene alone, drawn with the same state at the same phase.
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        const std::vector<Call> scene = Scene(c.focus);
        ASSERT_GT(frame.size(), scene.size());
        const size_t start = frame.size() - scene.size();
        EXPECT_EQ(frame[start - 1].op, Op::DrawText) << c.focus;
        EXPECT_EQ(frame[start].op, c.first) << c.focus;
        for (size_t i = 0; i < scene.size(); ++i) {
            ASSERT_EQ(frame[start + i].op, scene[i].op) << c.focus << " call " << i;
            for (int k = 0; k < 6; ++k) ASSERT_EQ(frame[start + i].a[k], scene[i].a[k]) << c.focus << " call " << i;
        }
    }
}

TEST_F(VisualizerTest, StatusLine) {
    struct Case {
        int focus, solo, chained;
        const char* text;
    };
    const Case cases[] = {
        {3, 3, -100, "SOLO - ONLY THIS EFFECT PLAYS"},
        {3, 3, 3, "SOLO - ONLY THIS EFFECT PLAYS"},
        {3, 7, 3, "NOT PLAYING (SOLO ON ANOTHER)"},
        {3, 0, -100, "NOT PLAYING (SOLO ON ANOTHER)"},
        {3, -1, 3, "LIVE IN CHAIN"},
        {3, -1, 4, "NOT IN CHAIN - CLICK TO SOLO, DRAG TO ADD"},
        {11, -1, 11, "LIVE IN CHAIN"},
        // No module is never soloed and never in a chain; the chain is not asked.
        {kNoModule, -1, -1, "NOT IN CHAIN - CLICK TO SOLO, DRAG TO ADD"},
        {12, -1, 12, "NOT IN CHAIN - CLICK TO SOLO, DRAG TO ADD"},
        {kNoModule, 2, -100, "NOT PLAYING (SOLO ON ANOTHER)"},
    };
    for (const Case& c : cases) {
        focus = c.focus;
        solo = c.solo;
        chained = c.chained;
        askedInChain.clear();
        const auto texts = Texts(Frame());
        // Watermark, name label (none when empty), status.
        const size_t at = fxui::IsModule(c.focus) ? 2 : 1;
        ASSERT_GT(texts.size(), at);
        EXPECT_EQ(texts[at], c.text) << c.focus << " solo " << c.solo;
        for (int m : askedInChain) EXPECT_TRUE(fxui::IsModule(m)) << m;
    }
}

TEST_F(VisualizerTest, RedrawsEveryPollWithSoundAndEveryFourthInSilence) {
    focus = 2;
    Frame();
    vis->SetClean();
    vis->pollCount = 0;

    // Sound: every poll.
    SetRms(2e-5f);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(vis->IsDirty()) << i;

    // Silence with the display still fading: every poll until the level is
    // at or below 0.002, which a level of 1 reaches after 28 frames of 0.8.
    SetRms(0);
    vis->level = 1;
    int frames = 0;
    while (vis->level > 0.002f) {
        ASSERT_TRUE(vis->IsDirty());
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 28);
    vis->SetClean();

    // Faded out: only when the count is a multiple of four.
    vis->pollCount = 0;
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(vis->IsDirty(), i % 4 == 0) << i;
    EXPECT_EQ(vis->pollCount, 16u);

    // A change of focus redraws at once, and only until it is drawn.
    focus = 5;
    EXPECT_TRUE(vis->IsDirty());  // poll 17
    EXPECT_TRUE(vis->IsDirty());  // 18
    Frame();
    vis->SetClean();
    EXPECT_FALSE(vis->IsDirty());  // 19
    EXPECT_TRUE(vis->IsDirty());   // 20

    // The kit's own dirty flag still counts.
    vis->SetDirty(false);
    EXPECT_TRUE(vis->IsDirty());
}

TEST_F(VisualizerTest, PollCountWrapsWithoutOverflow) {
    Frame();
    vis->SetClean();
    vis->pollCount = 0xFFFFFFFEu;
    EXPECT_FALSE(vis->IsDirty());  // 0xFFFFFFFF
    EXPECT_TRUE(vis->IsDirty());   // wraps to 0, a multiple of four
    EXPECT_FALSE(vis->IsDirty());
}

TEST_F(VisualizerTest, AnimationFollowsFramesDrawnNotTime) {
    // Attached to the drawing context, framed 40 times: with sound every
    // frame draws, in silence every fourth.
    auto* owned = vis.release();
    g.AttachControl(owned);
    focus = 9;
    SetRms(0.1f);
    g.OnFrame();
    const double start = owned->animPhase;
    for (int i = 0; i < 40; ++i) g.OnFrame();
    EXPECT_NEAR(owned->animPhase - start, 40.0 / 60, 1e-12);

    SetRms(0);
    owned->level = 0;
    owned->pollCount = 0;
    const double quiet = owned->animPhase;
    int draws = 0;
    for (int i = 0; i < 40; ++i) {
        g.OnFrame();
        draws += g.LastFrameDraws() > 0;
    }
    EXPECT_EQ(draws, 10);
    EXPECT_NEAR(owned->animPhase - quiet, 10.0 / 60, 1e-12);
}

// What the visualiser itself allocates while drawing: nothing, in any scene
// (drawn into no back end, so that only its own work is counted).
TEST_F(VisualizerTest, DrawsEveryScenePollsAndAllocatesNothing) {
    g.SetBackend(nullptr);
    // The fixture's own chain answer records its questions: not here.
    ctx.inChain = [](int m) { return m == 3; };
    std::vector<float> sound(2048);
    for (int i = 0; i < 2048; ++i) sound[i] = 0.4f * std::sin(0.05f * static_cast<float>(i));
    Publish(sound, 1234);
    SetRms(0.1f);
    engine->harmonyPitch.store(64.2f);
    engine->clarity.bandCutDb[2].store(4.5f);
    for (int m = -1; m <= fxp::kNumModules; ++m) {
        focus = m;
        Frame();  // whatever a first frame may set up
        alloc_hook::CountingScope count;
        for (int f = 0; f < 5; ++f) {
            vis->IsDirty();
            vis->Draw(g);
        }
        EXPECT_EQ(count.allocations(), 0u) << m;
    }
}

// A frame-to-frame step of each animated scene, read from the recording:
// after 10^7 frames every scene moves exactly as it does in its first
// frames. A float phase there would step by 1/64 instead of 1/60 and lose
// most of its digits in the products with the scene rates.
TEST_F(VisualizerTest, AnimationKeepsItsSpeedAfterTenMillionFrames) {
    struct Case {
        const char* what;
        int scene;
        // The value that moves with the phase, read from one drawing.
        std::function<double(const std::vector<Call>&)> probe;
        // The same value computed in long double from the phase.
        std::function<double(long double phase)> expect;
        double tol;
    };
    const float W = kArea.W(), H = kArea.H(), cy = kArea.MH();
    const long double kTwoPiL = 2 * std::numbers::pi_v<long double>;
    auto nth = [](const std::vector<Call>& calls, Op op, int n) {
        for (const Call& c : calls)
            if (c.op == op && n-- == 0) return c;
        Call none;
        none.op = op;
        return none;
    };
    const Case cases[] = {
        {"MEGAPHONE radius of arc 0", 6, [&](const auto& c) { return nth(c, Op::PathArc, 0).a[2]; },
         [&](long double p) {
             const long double x = 0.6L * p;
             return 40.0 + static_cast<double>(x - std::floor(x)) * (W - 60);
         },
         2e-3},
        {"SPACE vertical radius of ring 3", 9, [&](const auto& c) { return nth(c, Op::PathEllipse, 3).a[3]; },
         [&](long double p) {
             const long double x = 0.25L * p + 3.0L / 7;
             return 20.0 + 0.75 * static_cast<double>(x - std::floor(x)) * H;
         },
         2e-3},
        {"STEREO first loop point", 4, [&](const auto& c) { return nth(c, Op::PathMoveTo, 0).a[1]; },
         [&](long double p) { return cy + std::sin(static_cast<double>(std::fmod(0.2L * p, kTwoPiL))) * 0.26 * H; },
         2e-3},
        {"UNDERWATER wave 2 first point", 2,
         [&](const auto& c) { return nth(c, Op::PathLineTo, 2 * 161).a[1]; },
         [&](long double p) {
             const double arg = static_cast<double>(std::fmod(1.4L * p, kTwoPiL)) + 2;
             return cy + 0.3 * H * 0.05 * std::sin(arg) + 18;
         },
         2e-3},
    };
    for (long double frames : {1.0e3L, 1.0e7L}) {
        for (const Case& c : cases) {
            FillScope([](int) { return 0.f; });
            vis->level = 0;
            // From one frame on: at the age itself arc 0 stands exactly at the horn.
            for (int k = 1; k <= 3; ++k) {
                const long double phase = (frames + k) / 60;
                vis->animPhase = static_cast<double>(phase);
                const double got = c.probe(Scene(c.scene));
                EXPECT_NEAR(got, c.expect(phase), c.tol) << c.what << " at " << static_cast<double>(frames) << "+" << k;
            }
        }
        // AIR's sparkles sway by 0.0015 sin(2 phase + 1.3 i).
        for (int k = 0; k < 3; ++k) {
            const long double phase = (frames + k) / 60;
            vis->animPhase = static_cast<double>(phase);
            vis->particles[7] = {0.5f, 0.5f};
            Scene(3);
            const double sway = 0.0015 * std::sin(static_cast<double>(std::fmod(2.0L * phase, kTwoPiL)) + 1.3 * 7);
            EXPECT_NEAR(vis->particles[7].x, 0.5 + sway, 1e-6) << static_cast<double>(frames);
            for (auto& p : vis->particles) p = FXVisualizer::Particle();
        }
    }

    // Draw itself steps the phase by exactly 1/60 in double at that age.
    vis->animPhase = 1.0e7 / 60;
    Frame();
    EXPECT_EQ(vis->animPhase, 1.0e7 / 60 + 1.0 / 60);
}

} // namespace
} // namespace vistest

namespace uitest {
namespace {

class VisualizerLayoutTest : public UiTest {};

TEST_F(VisualizerLayoutTest, LayoutAttachesTheVisualiserOverThePluginsEngine) {
    fxui::BuildLayout(*plug, g.get());
    fxui::FXVisualizer* found = nullptr;
    int count = 0;
    for (int i = 0; i < g->NControls(); ++i)
        if (auto* v = dynamic_cast<fxui::FXVisualizer*>(g->GetControl(i))) found = v, ++count;
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found->GetRECT(), IRECT(330, 98, 800, 440));
    EXPECT_EQ(found->engine, &plug->engine);
    EXPECT_EQ(found->GetGroup(), "");
    EXPECT_TRUE(found->GetIgnoreMouse());
    EXPECT_EQ(found->ctx.focused(), plug->focusedModule);
    // Clicks pass through it.
    EXPECT_NE(g->GetMouseControl(565, 269), found);
}

} // namespace
} // namespace uitest
