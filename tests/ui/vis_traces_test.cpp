// The sample-trace scenes: PHONE's staircase, DRIVE's spikes, STEREO's loop
// and correlation, HARMONY's voices and sung note, DOUBLER's late copy and
// the default line, measured against the recorded path points.
#include <cmath>
#include <functional>

#include "VisFixture.h"

namespace vistest {
namespace {

using fxui::moduleColour;

// The drawing area's edges, copied from the fixture so expected points are written relative to it.
constexpr float L = kArea.L, T = kArea.T, R = kArea.R, B = kArea.B;
// W and H are the area's size, and cx and cy are its middle, which silent traces follow.
constexpr float W = kArea.W(), H = kArea.H(), cx = kArea.MW(), cy = kArea.MH();

// The smoothed sample, computed independently in double.
double RefSmoothed(const float* scope, float gain, int n, int h) {
    // Averages the 2h + 1 samples around n. Indices are clamped to 0..1023, so windows at either
    // end repeat the edge sample. The mean is then multiplied by the gain and clamped to [−1, 1].
    // For h 3 at n 0, sample 0 counts four times.
    double sum = 0;
    for (int k = -h; k <= h; ++k) sum += scope[std::min(std::max(n + k, 0), 1023)];
    return std::clamp(sum / (2 * h + 1) * gain, -1.0, 1.0);
}

class TracesTest : public VisTest {};

TEST_F(TracesTest, SilentScopeDrawsFlatTraces) {
    struct Case {
        int scene;
        // Expected y of every point of painted path p.
        std::function<float(size_t p)> y;
        size_t paths;
    };
    // HARMONY draws a glow and a line for each of three voices, at 0.26 H above cy, on it, and
    // below it, so p / 2 picks the voice. DOUBLER's first path sits 6 px low.
    const Case cases[] = {
        {0, [](size_t) { return cy; }, 2},
        {1, [](size_t) { return cy; }, 3},
        {5, [](size_t p) { return cy + 0.26f * H * (static_cast<float>(p / 2) - 1.f); }, 6},
        {8, [](size_t p) { return p == 0 ? cy + 6 : cy; }, 2},
        {kNoModule, [](size_t) { return cy; }, 2},
    };
    for (const Case& c : cases) {
        const auto painted = PaintedPaths(Scene(c.scene));
        ASSERT_EQ(painted.size(), c.paths) << c.scene;
        for (size_t p = 0; p < painted.size(); ++p)
            for (size_t i = 1; i < painted[p].pts.size(); ++i)
                ASSERT_NEAR(painted[p].pts[i].y, c.y(p), 1e-3f) << c.scene << " path " << p << " point " << i;
    }
    // STEREO: the loop is an ellipse of radii r0 stretch and r0.
    engine->params[21].store(50.f);
    const auto loop = PaintedPaths(Scene(4));
    const float r0 = 0.26f * H, stretch = 1.2f;
    // Every point of the silent loop satisfies the ellipse equation to within 1e-4.
    for (const Pt& pt : loop[0].pts)
        ASSERT_NEAR((pt.x - cx) * (pt.x - cx) / (r0 * r0 * stretch * stretch) + (pt.y - cy) * (pt.y - cy) / (r0 * r0),
                    1.f, 1e-4f);
}

TEST_F(TracesTest, PhoneStaircaseTakesThirteenLevels) {
    struct Case {
        float value;  // after the display gain
        int step;     // sixths of the band above the centre
    };
    // Steps are round(6 × clamp(1.6 × value)). 0.3 gives 1.6 × 0.3 = 0.48, then 2.88, which rounds
    // to 3, and −0.45 gives −4.32, which rounds to −4.
    const Case cases[] = {{0.3f, 3},   {0.f, 0},   {0.05f, 0},  {0.1f, 1},    {0.2f, 2},  {0.625f, 6},
                          {0.7f, 6},   {5.f, 6},   {-0.3f, -3}, {-0.45f, -4}, {-1.f, -6}, {-9.f, -6}};
    // The band's half-height; a step of s sits s × hb / 6 above cy.
    const float hb = 0.16f * H;
    vis->scopeGain = 2;
    for (const Case& c : cases) {
        // Halved because the display gain of 2 doubles it back.
        FillScope([&](int) { return c.value / 2; });
        const auto& calls = Scene(0);
        const auto edges = rec.Of(Op::DrawLine);
        // Two edge lines at the band's top and bottom, alpha 120.
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0].color, moduleColour[0].WithAlpha(120));
        EXPECT_EQ(edges[0].thickness, 1.f);
        EXPECT_FLOAT_EQ(edges[0].a[1], cy - hb);
        EXPECT_FLOAT_EQ(edges[1].a[3], cy + hb);
        const auto band = rec.Of(Op::FillRect);
        ASSERT_EQ(band.size(), 1u);
        EXPECT_EQ(band[0].rect, IRECT(L, cy - hb, R, cy + hb));
        EXPECT_EQ(band[0].color, moduleColour[0].WithAlpha(14));

        const auto painted = PaintedPaths(calls);
        ASSERT_EQ(painted.size(), 2u);
        EXPECT_TRUE(IsRoundStroke(painted[0].paint));
        EXPECT_EQ(painted[0].paint.pattern.GetColor(), moduleColour[0].WithAlpha(50));
        EXPECT_EQ(painted[0].paint.thickness, 6.4f);
        EXPECT_TRUE(IsPlainStroke(painted[1].paint));
        EXPECT_EQ(painted[1].paint.pattern.GetColor(), moduleColour[0]);
        EXPECT_EQ(painted[1].paint.thickness, 1.8f);
        for (const Painted& p : painted) {
            // A move, then 96 steps of two points each: a flat tread from k / 96 to (k + 1) / 96
            // of the width.
            ASSERT_EQ(p.pts.size(), 193u);
            EXPECT_EQ(p.pts[0].x, L);
            EXPECT_EQ(p.pts[0].y, cy);
            for (int k = 0; k < 96; ++k) {
                ASSERT_NEAR(p.pts[1 + 2 * k].y, cy - hb * static_cast<float>(c.step) / 6.f, 1e-4f) << c.value;
                ASSERT_EQ(p.pts[2 + 2 * k].y, p.pts[1 + 2 * k].y);
                ASSERT_NEAR(p.pts[1 + 2 * k].x, L + W * static_cast<float>(k) / 96.f, 1e-4f);
                ASSERT_NEAR(p.pts[2 + 2 * k].x, L + W * static_cast<float>(k + 1) / 96.f, 1e-4f);
            }
        }
    }
    // Each step reads sample floor(1024 k / 96).
    vis->scopeGain = 1;
    FillScope([](int i) { return 0.7f * std::sin(0.05f * static_cast<float>(i)); });
    const auto painted = PaintedPaths(Scene(0));
    for (int k = 0; k < 96; ++k) {
        // Integer division: k 1 reads sample 10, and k 95 reads sample 1013.
        const double q = std::clamp(1.6 * vis->scope[1024 * k / 96], -1.0, 1.0);
        ASSERT_NEAR(painted[1].pts[1 + 2 * k].y, cy - hb * std::round(6 * q) / 6, 1e-3) << k;
    }
}

TEST_F(TracesTest, DriveSpikesAreSquareRootsOfBlockPeaks) {
    struct Case {
        float peak;  // after the display gain
        float spike;
    };
    // The cases fit spike = sqrt(min(peak, 1)): 0.25 gives 0.5, 0.04 gives 0.2, and 3 gives 1.
    const Case cases[] = {{0.25f, 0.5f}, {1.f, 1.f}, {0.04f, 0.2f}, {3.f, 1.f}, {0.f, 0.f}, {0.81f, 0.9f}};
    vis->scopeGain = 2;
    for (const Case& c : cases) {
        // One loud sample in each block of seven, of either sign.
        FillScope([&](int i) { return i % 7 == 3 ? (i % 2 ? -c.peak : c.peak) / 2 : 0.f; });
        const auto painted = PaintedPaths(Scene(1));
        ASSERT_EQ(painted.size(), 3u);
        EXPECT_TRUE(IsRoundStroke(painted[0].paint));
        EXPECT_EQ(painted[0].paint.pattern.GetColor(), moduleColour[1].WithAlpha(50));
        EXPECT_EQ(painted[0].paint.thickness, 7.2f);
        EXPECT_TRUE(IsRoundStroke(painted[1].paint));
        EXPECT_EQ(painted[1].paint.pattern.GetColor(), moduleColour[1]);
        EXPECT_EQ(painted[1].paint.thickness, 1.6f);
        for (int p = 0; p < 2; ++p) {
            const auto& pts = painted[p].pts;
            // A move, 140 spikes at block centres, and a closing point at (R, cy).
            ASSERT_EQ(pts.size(), 142u);
            EXPECT_EQ(pts[0].x, L);
            EXPECT_EQ(pts[141].x, R);
            EXPECT_EQ(pts[141].y, cy);
            for (int i = 0; i < 140; ++i) {
                ASSERT_NEAR(pts[1 + i].x, L + (static_cast<float>(i) + 0.5f) * W / 140.f, 1e-4f);
                // Even spikes point up.
                ASSERT_NEAR(pts[1 + i].y, cy - 0.45f * H * c.spike * (i % 2 ? -1.f : 1.f), 1e-3f) << c.peak;
            }
        }
        EXPECT_TRUE(IsPlainStroke(painted[2].paint));
        EXPECT_EQ(painted[2].paint.pattern.GetColor(), moduleColour[1].WithAlpha(60));
        EXPECT_EQ(painted[2].paint.thickness, 1.f);
        // A flat centre line across the width, alpha 60.
        ASSERT_EQ(painted[2].pts.size(), 2u);
        EXPECT_EQ(painted[2].pts[0].x, L);
        EXPECT_EQ(painted[2].pts[1].x, R);
    }
}

TEST_F(TracesTest, StereoStretchFollowsWidthWithinLimits) {
    struct Case {
        float width;
        float stretch;
    };
    // The cases fit stretch = 0.55 + 0.013 × width, with width held to 0..100: 25 gives 0.875, and
    // 150 gives the same 1.85 as 100.
    const Case cases[] = {{-10.f, 0.55f}, {0.f, 0.55f}, {25.f, 0.875f}, {50.f, 1.2f}, {100.f, 1.85f}, {150.f, 1.85f}};
    const float r0 = 0.26f * H;
    for (const Case& c : cases) {
        engine->params[21].store(c.width, std::memory_order_relaxed);
        const auto& calls = Scene(4);
        const auto painted = PaintedPaths(calls);
        ASSERT_EQ(painted.size(), 3u);
        for (int p = 0; p < 2; ++p) {
            // 181 points in a closed loop. Point 45 lies straight below the centre, a quarter turn
            // from point 0.
            ASSERT_EQ(painted[p].pts.size(), 181u);
            EXPECT_TRUE(painted[p].closed);
            EXPECT_TRUE(IsRoundStroke(painted[p].paint));
            EXPECT_NEAR(painted[p].pts[0].x, cx + r0 * c.stretch, 1e-3f) << c.width;
            EXPECT_NEAR(painted[p].pts[45].y, cy + r0, 1e-3f);
        }
        EXPECT_EQ(painted[0].paint.pattern.GetColor(), moduleColour[4].WithAlpha(50));
        EXPECT_EQ(painted[0].paint.thickness, 8.f);
        EXPECT_EQ(painted[1].paint.pattern.GetColor(), moduleColour[4]);
        EXPECT_EQ(painted[1].paint.thickness, 2.f);
        const auto ellipse = rec.Of(Op::PathEllipse);
        ASSERT_EQ(ellipse.size(), 1u);
        EXPECT_FLOAT_EQ(ellipse[0].a[0], cx);
        EXPECT_FLOAT_EQ(ellipse[0].a[1], cy);
        // The inner ring is 0.6 of the loop's radii and keeps its stretch.
        EXPECT_NEAR(ellipse[0].a[2], 0.6f * r0 * c.stretch, 1e-4f) << c.width;
        EXPECT_NEAR(ellipse[0].a[3], 0.6f * r0, 1e-4f);
        EXPECT_EQ(ellipse[0].a[4], 0.f);
        EXPECT_TRUE(IsPlainStroke(painted[2].paint));
        EXPECT_EQ(painted[2].paint.pattern.GetColor(), moduleColour[4].WithAlpha(70));
    }
    // The loop turns with the phase and swells with the sound.
    vis->animPhase = 2.5;
    FillScope([](int) { return 0.5f; });
    const auto turned = PaintedPaths(Scene(4));
    const float rad = r0 * (1 + 0.35f * 0.5f);
    // The stretch is still 1.85 because the last case left the width at 150.
    EXPECT_NEAR(turned[1].pts[0].x, cx + std::cos(0.5f) * rad * 1.85f, 1e-3f);
    EXPECT_NEAR(turned[1].pts[0].y, cy + std::sin(0.5f) * rad, 1e-3f);
}

TEST_F(TracesTest, StereoCorrelationReadout) {
    struct Case {
        float sxy, sxx, syy;
        const char* text;
    };
    // The cases fit sxy / sqrt(sxx × syy): −0.25 / sqrt(0.25) = −0.5, and all zeros read +0.00.
    const Case cases[] = {
        {0.f, 0.f, 0.f, "CORR +0.00"},   {0.5f, 1.f, 1.f, "CORR +0.50"}, {-0.25f, 0.25f, 1.f, "CORR -0.50"},
        {0.2f, 0.2f, 0.2f, "CORR +1.00"}, {-1.f, 1.f, 1.f, "CORR -1.00"},
    };
    for (const Case& c : cases) {
        engine->width.sxy.store(c.sxy);
        engine->width.sxx.store(c.sxx);
        engine->width.syy.store(c.syy);
        Scene(4);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, c.text);
        EXPECT_STREQ(texts[0].text.mFont, "DMMono");
        EXPECT_EQ(texts[0].text.mSize, 10.f);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(texts[0].text.mAlign, EAlign::Center);
        EXPECT_EQ(texts[0].rect, IRECT(cx - 80, B - 18, cx + 80, B));
    }
}

TEST_F(TracesTest, HarmonySungNote) {
    struct Case {
        float pitch;
        const char* text;  // null: none drawn
    };
    // Note n is rounded to the nearest whole number and named with octave n / 12 − 1. 71.6 rounds
    // to 72, which is C5, and 1.5 rounds to 2, which is D−1. Pitches of 1 or below, and NaN, draw
    // no text.
    const Case cases[] = {
        {0.f, nullptr},          {1.f, nullptr},          {-3.f, nullptr},         {60.f, "SINGING C4"},
        {60.5f, "SINGING C#4"},  {59.5f, "SINGING C4"},   {69.4f, "SINGING A4"},   {71.6f, "SINGING C5"},
        {1.5f, "SINGING D-1"},   {11.f, "SINGING B-1"},   {127.f, "SINGING G9"},   {57.2f, "SINGING A3"},
        {std::nanf(""), nullptr},
    };
    for (const Case& c : cases) {
        engine->harmonyPitch.store(c.pitch);
        Scene(5);
        const auto texts = rec.Of(Op::DrawText);
        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << c.pitch;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.pitch;
        EXPECT_EQ(texts[0].str, c.text);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(texts[0].rect, IRECT(cx - 80, B - 18, cx + 80, B));
    }
}

// The points of HARMONY's three voices, DOUBLER's two lines and the default
// line against an independent computation, over a scope whose every sample
// differs, so that each window, offset and wrap shows.
TEST_F(TracesTest, TracesReadTheirWindows) {
    // A sine plus a small step pattern, so neighbouring samples differ and any wrong window or
    // offset shows.
    FillScope([](int i) { return 0.4f * std::sin(0.037f * static_cast<float>(i)) + 0.002f * static_cast<float>(i % 5); });
    vis->scopeGain = 1.7f;
    const float* s = vis->scope;
    const float gain = vis->scopeGain;
    struct Line {
        int count;
        std::function<Pt(int j)> at;
        IColor col;
        float width;
    };
    struct Case {
        int scene;
        std::vector<Line> lines;  // each drawn once; glow and line pairs listed twice
    };
    const IColor h = moduleColour[5], d = moduleColour[8], a = fxui::kAccent;
    // Voice k has 201 points across W / 200 steps, based at cy + 0.26 H (k − 1). It reads sample
    // (40k + 5j) mod 1024 with half-window k + 2.
    auto voice = [&](int k) {
        return [=](int j) {
            const float yk = cy + 0.26f * H * static_cast<float>(k - 1);
            return Pt{L + W * static_cast<float>(j) / 200.f,
                      yk + 0.16f * H * static_cast<float>(RefSmoothed(s, gain, (40 * k + 5 * j) % 1024, k + 2))};
        };
    };
    // DOUBLER's late copy reads 30 samples earlier, clamped at 0, and sits 6 px lower.
    auto late = [&](int j) {
        return Pt{L + W * static_cast<float>(j) / 220.f,
                  cy + 0.4f * H * static_cast<float>(RefSmoothed(s, gain, std::max(4 * j - 30, 0), 3)) + 6};
    };
    auto main = [&](int j) {
        return Pt{L + W * static_cast<float>(j) / 220.f, cy + 0.4f * H * static_cast<float>(RefSmoothed(s, gain, 4 * j, 3))};
    };
    // 257 points reading sample 4j. At j 256 the index 1024 wraps to 0.
    auto plain = [&](int j) {
        return Pt{L + W * static_cast<float>(j) / 256.f,
                  cy + 0.12f * H * static_cast<float>(RefSmoothed(s, gain, (4 * j) % 1024, 3))};
    };
    const Case cases[] = {
        {5,
         {{201, voice(0), h.WithAlpha(50), 6.4f}, {201, voice(0), h, 1.8f},
          {201, voice(1), h.WithAlpha(50), 6.4f}, {201, voice(1), h.WithAlpha(200), 1.8f},
          {201, voice(2), h.WithAlpha(50), 6.4f}, {201, voice(2), h.WithAlpha(145), 1.8f}}},
        {8, {{221, late, d.WithAlpha(110), 4.f}, {221, main, d, 2.f}}},
        {kNoModule, {{257, plain, a.WithAlpha(50), 8.f}, {257, plain, a, 2.f}}},
    };
    for (const Case& c : cases) {
        const auto painted = PaintedPaths(Scene(c.scene));
        ASSERT_EQ(painted.size(), c.lines.size()) << c.scene;
        for (size_t p = 0; p < painted.size(); ++p) {
            const Line& line = c.lines[p];
            EXPECT_TRUE(IsRoundStroke(painted[p].paint));
            EXPECT_EQ(painted[p].paint.pattern.GetColor(), line.col) << c.scene << " " << p;
            EXPECT_EQ(painted[p].paint.thickness, line.width);
            // One more point than the trace, for the opening move.
            ASSERT_EQ(static_cast<int>(painted[p].pts.size()), line.count + 1);
            // The move to the left edge, on the trace's own base line.
            EXPECT_EQ(painted[p].pts[0].x, L);
            for (int j = 0; j < line.count; ++j) {
                const Pt want = line.at(j);
                ASSERT_NEAR(painted[p].pts[1 + j].x, want.x, 1e-3f) << c.scene << " path " << p << " j " << j;
                ASSERT_NEAR(painted[p].pts[1 + j].y, want.y, 2e-3f) << c.scene << " path " << p << " j " << j;
            }
        }
    }
    // The default line's last point takes its window from the oldest samples.
    FillScope([](int i) { return i < 4 ? 0.5f : 0.f; });
    vis->scopeGain = 1;
    const auto last = PaintedPaths(Scene(kNoModule));
    EXPECT_NEAR(last[1].pts.back().y, cy + 0.12f * H * (4 * 0.5f + 3 * 0.5f) / 7, 1e-4f);
    EXPECT_NEAR(last[1].pts.back().x, R, 1e-4f);
}

} // namespace
} // namespace vistest
