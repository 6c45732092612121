// The scenes with moving shapes and module meters: UNDERWATER's waves and
// bubbles, AIR's line and sparkles (one particle array for both), MEGAPHONE's
// arcs, LO-FI's columns, SPACE's rings, CLARITY's zone cards and RIDER's
// fader. The random spawns are checked against a replay of the C library's
// sequence from a seed the test sets; the program itself never seeds it.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "VisFixture.h"

namespace vistest {
namespace {

using fxui::moduleColour;

// The drawing area's edges, copied from the fixture's kArea so that every expected coordinate
// below is written relative to it.
constexpr float L = kArea.L, T = kArea.T, R = kArea.R, B = kArea.B;
// W and H are the area's size, and cx and cy are its middle. Silent traces lie on cy.
constexpr float W = kArea.W(), H = kArea.H(), cx = kArea.MW(), cy = kArea.MH();

// The particles one frame of UNDERWATER (rate 30, y 1) or AIR (rate 5 +
// 60 level, y 0.5) spawns from inactive ones, replaying the random sequence.
void ReplaySpawns(FXVisualizer::Particle* p, unsigned seed, int below, float y) {
    // Seeding here and in the test with the same value makes std::rand yield the same sequence.
    // The replay matches only if the scene draws in this order: one roll for each inactive
    // particle, and a second roll for x only when that particle spawns.
    std::srand(seed);
    for (int i = 0; i < FXVisualizer::kNumParticles; ++i) {
        // Particles with y at or above 0 are active and are skipped without consuming a random
        // number, so they shift nothing in the sequence.
        if (p[i].y >= 0) continue;
        // rand() % 100 < below gives a chance of below in 100. For example, below 30 spawns about
        // 30 of every 100 inactive slots.
        if (std::rand() % 100 < below) {
            // x is quantised to thousandths, from 0 to 0.999.
            p[i].x = static_cast<float>(std::rand() % 1000) / 1000.f;
            // y is the spawn height, on the scale where 0 is the top and 1 the bottom: 1 for
            // bubbles and 0.5 for sparkles.
            p[i].y = y;
        }
    }
}

// Counts particles with y at or above zero. Default-constructed particles are not counted, as the
// quiet test relies on.
int Active(const FXVisualizer& v) {
    int n = 0;
    for (const auto& p : v.particles) n += p.y >= 0;
    return n;
}

// Uses the VisTest fixture's vis, engine, rec, Scene, FillScope and PaintedPaths unchanged.
class ParticlesTest : public VisTest {};

TEST_F(ParticlesTest, SilentScopeDrawsFlatLines) {
    struct Case {
        int scene;
        size_t path;  // the scope line among the painted paths
        size_t points;
    };
    // SPACE's line is path 7 because its seven rings are painted first (SpaceRings checks those).
    for (const Case& c : {Case{3, 0, 302}, Case{9, 7, 122}, Case{10, 0, 202}, Case{11, 0, 242}}) {
        const auto painted = PaintedPaths(Scene(c.scene));
        ASSERT_GT(painted.size(), c.path);
        ASSERT_EQ(painted[c.path].pts.size(), c.points) << c.scene;
        // Every point, the opening move included, must lie on the centre line.
        for (const Pt& p : painted[c.path].pts) ASSERT_NEAR(p.y, cy, 1e-4f) << c.scene;
    }
}

TEST_F(ParticlesTest, UnderwaterQuietSpawnsNothingAndDrawsNoRandomNumber) {
    // Levels up to 0.05 must neither spawn nor call rand. In the next test, 0.06 already gives a 1
    // in 100 chance.
    for (float level : {0.f, 0.03f, 0.05f}) {
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        // Bubble 4 sits mid-height and bubble 0 sits just under the top, so one survives the frame
        // and one leaves.
        vis->particles[4] = {0.5f, 0.5f};
        vis->particles[0] = {0.3f, 0.025f};
        vis->level = level;
        // Reseeding after the scene and comparing shows that the scene drew no random number. Had
        // it called rand, next would be a later value than the first of seed 11.
        std::srand(11);
        Scene(2);
        const int next = std::rand();
        std::srand(11);
        EXPECT_EQ(next, std::rand()) << level;
        // Bubble 4 rises by 0.006 + 0.004 (4 mod 3); bubble 0 passes 0.02 and goes.
        EXPECT_EQ(Active(*vis), 1);
        EXPECT_FLOAT_EQ(vis->particles[4].y, 0.49f);
        // The sideways sway is 0.002 times the sine of the particle's index.
        EXPECT_FLOAT_EQ(vis->particles[4].x, 0.5f + 0.002f * std::sin(4.f));
        EXPECT_EQ(vis->particles[0].y, -1.f);
        const auto circles = rec.Of(Op::DrawCircle);
        ASSERT_EQ(circles.size(), 1u);
        // The circle uses the moved position, so each bubble is moved before it is drawn.
        EXPECT_FLOAT_EQ(circles[0].a[0], L + W * vis->particles[4].x);
        EXPECT_FLOAT_EQ(circles[0].a[1], T + H * 0.49f);
        // The radius for index 4 is 2 + 1.5 × (4 mod 4) = 2.
        EXPECT_EQ(circles[0].a[2], 2.f);
        EXPECT_EQ(circles[0].thickness, 1.2f);
        EXPECT_EQ(circles[0].color, moduleColour[2].WithAlpha(170));
    }
}

TEST_F(ParticlesTest, UnderwaterSpawnsAtItsRateAndRisesByIndex) {
    struct Case {
        float level;
        int below;  // r mod 100 below this spawns
    };
    // The chances fit 30 times the level, truncated: 0.5 gives 15, and 0.06 gives 1.8, which
    // becomes 1.
    for (const Case& c : {Case{1.f, 30}, Case{0.5f, 15}, Case{0.06f, 1}}) {
        FXVisualizer::Particle want[FXVisualizer::kNumParticles];
        // Reference run over an all-inactive array with the seed the scene gets next.
        ReplaySpawns(want, 23, c.below, 1.f);
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        vis->level = c.level;
        std::srand(23);
        Scene(2);
        // Spawned this frame, not drawn this frame.
        EXPECT_EQ(rec.Count(Op::DrawCircle), 0);
        int spawned = 0;
        for (int i = 0; i < FXVisualizer::kNumParticles; ++i) {
            // Exact equality holds because the replay performs the same integer and float steps.
            EXPECT_EQ(vis->particles[i].x, want[i].x) << i;
            EXPECT_EQ(vis->particles[i].y, want[i].y) << i;
            spawned += want[i].y >= 0;
        }
        // At a chance of 30 in 100, seed 23 must give more than four spawns, so the checks below
        // cover several indices mod 3 and mod 4.
        if (c.below == 30) {
            EXPECT_GT(spawned, 4);
        }
        // The next frame draws each at its own rise and radius.
        vis->level = 0;
        Scene(2);
        const auto circles = rec.Of(Op::DrawCircle);
        ASSERT_EQ(static_cast<int>(circles.size()), spawned);
        // k walks the circles in particle order, which requires the scene to draw bubbles by
        // ascending index.
        for (int i = 0, k = 0; i < FXVisualizer::kNumParticles; ++i) {
            if (want[i].y < 0) continue;
            // Each bubble rose once from y 1. Index 5 gives 1 − (0.006 + 0.004 × 2) = 0.986.
            EXPECT_FLOAT_EQ(circles[k].a[1], T + H * (1.f - (0.006f + 0.004f * static_cast<float>(i % 3))));
            // Index 5 gives radius 2 + 1.5 × 1 = 3.5.
            EXPECT_EQ(circles[k].a[2], 2.f + 1.5f * static_cast<float>(i % 4));
            ++k;
        }
    }
}

TEST_F(ParticlesTest, UnderwaterWaves) {
    // A slow sine, so each point's 25-sample average takes a different value.
    FillScope([](int i) { return 0.3f * std::sin(0.02f * static_cast<float>(i)); });
    vis->scopeGain = 1.5f;
    vis->level = 0.4f;
    vis->animPhase = 1.25;
    const auto painted = PaintedPaths(Scene(2));
    ASSERT_EQ(painted.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(IsRoundStroke(painted[k].paint));
        // Back waves are fainter and thinner: alpha 230, 160, 90 and thickness 2.4, 1.9, 1.4 for k
        // 0, 1, 2.
        EXPECT_EQ(painted[k].paint.pattern.GetColor(), moduleColour[2].WithAlpha(230 - 70 * k));
        EXPECT_FLOAT_EQ(painted[k].paint.thickness, 2.4f - 0.5f * static_cast<float>(k));
        // A move to (L, cy), then 161 points for j from 0 to 160.
        ASSERT_EQ(painted[k].pts.size(), 162u);
        EXPECT_EQ(painted[k].pts[0].x, L);
        EXPECT_EQ(painted[k].pts[0].y, cy);
        for (int j = 0; j <= 160; ++j) {
            const double u = j / 160.0;
            double sum = 0;
            // Averages sample 6j with its 24 neighbours, clamping indices at the ends. At j 0 the
            // indices −12..12 clamp to 0, so sample 0 counts 13 times.
            for (int d = -12; d <= 12; ++d) sum += vis->scope[std::clamp(6 * j + d, 0, 1023)];
            const double v = std::clamp(sum / 25 * 1.5, -1.0, 1.0);
            // Each wave has its own cycles across the width (1.2 + 0.4k), its own phase speed on
            // animPhase (0.8 + 0.3k) and a fixed offset of k.
            const double arg = 6.28 * u * (1.2 + 0.4 * k) + (0.8 + 0.3 * k) * 1.25 + k;
            // The swell is 0.05 + 0.25 × level, which is 0.15 at level 0.4, plus 0.6 of the
            // smoothed sample.
            const double t = (0.05 + 0.25 * 0.4) * std::sin(arg) + 0.6 * v;
            ASSERT_NEAR(painted[k].pts[1 + j].x, L + W * u, 1e-3);
            // Waves k 0, 1, 2 sit 18 px above, on and below cy, scaled by 0.5, 0.4 and 0.3 of H.
            ASSERT_NEAR(painted[k].pts[1 + j].y, cy + (0.5 - 0.1 * k) * H * t + 18 * (k - 1), 2e-3) << k << " " << j;
        }
    }
}

TEST_F(ParticlesTest, AirSpawnsEvenInSilence) {
    struct Case {
        float level;
        int below;
    };
    // The chance is 5 + 60 × level, giving 5, 35 and 65, so even silence spawns sparkles.
    for (const Case& c : {Case{0.f, 5}, Case{0.5f, 35}, Case{1.f, 65}}) {
        FXVisualizer::Particle want[FXVisualizer::kNumParticles];
        ReplaySpawns(want, 41, c.below, 0.5f);
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        vis->level = c.level;
        std::srand(41);
        Scene(3);
        // A sparkle spawned this frame is not drawn until the next.
        EXPECT_EQ(rec.Count(Op::FillCircle), 0);
        for (int i = 0; i < FXVisualizer::kNumParticles; ++i) {
            EXPECT_EQ(vis->particles[i].x, want[i].x) << i;
            EXPECT_EQ(vis->particles[i].y, want[i].y) << i;
        }
    }
    // Over many frames of silence the rate is 5 in 100 per inactive sparkle.
    vis->level = 0;
    std::srand(5);
    int spawns = 0;
    for (int f = 0; f < 400; ++f) {
        // Clearing the array each frame makes every slot roll once per frame.
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        Scene(3);
        spawns += Active(*vis);
    }
    // Over 400 frames of kNumParticles rolls, the spawn fraction must lie within 0.01 of 0.05.
    EXPECT_NEAR(spawns / (400.0 * FXVisualizer::kNumParticles), 0.05, 0.01);
}

TEST_F(ParticlesTest, AirSparklesFadeAsTheyRise) {
    struct Case {
        float level, y;
        int alpha;  // -1: gone
    };
    // The cases fit alpha = 510 × the moved y, truncated and capped at 255. 0.5 moves to 0.496,
    // giving 252.96, which becomes 252. 0.004 reaches exactly 0 and is still drawn, with alpha 0.
    const Case cases[] = {
        {0.f, 0.5f, 252},  // spawned at mid-height: just under 255 when first drawn
        {0.f, 0.8f, 255}, {0.f, 0.3f, 150}, {0.f, 0.2f, 99},  {0.f, 0.05f, 23},
        {0.f, 0.004f, 0}, {0.f, 0.003f, -1}, {1.f, 0.5f, 249}, {1.f, 0.009f, -1},
    };
    for (const Case& c : cases) {
        for (auto& p : vis->particles) p = FXVisualizer::Particle();
        vis->particles[6] = {0.25f, c.y};
        vis->level = c.level;
        Scene(3);
        const auto dots = rec.Of(Op::FillCircle);
        // A sparkle that rises past 0 is marked inactive with y −1 and is not drawn.
        if (c.alpha < 0) {
            EXPECT_TRUE(dots.empty()) << c.y;
            EXPECT_EQ(vis->particles[6].y, -1.f);
            continue;
        }
        ASSERT_EQ(dots.size(), 1u) << c.y;
        EXPECT_EQ(dots[0].color, moduleColour[3].WithAlpha(c.alpha)) << c.level << " " << c.y;
        // The rise per frame is 0.004 + 0.006 × level, so it is 0.01 at level 1.
        EXPECT_FLOAT_EQ(vis->particles[6].y, c.y - (0.004f + 0.006f * c.level));
        // The sway is 0.0015 times the sine of 1.3 × the index, and the index here is 6.
        EXPECT_FLOAT_EQ(dots[0].a[0], L + W * (0.25f + 0.0015f * std::sin(1.3f * 6)));
        EXPECT_FLOAT_EQ(dots[0].a[1], T + H * vis->particles[6].y);
        EXPECT_EQ(dots[0].a[2], 1.f);
    }
    // The line: neighbouring samples' difference.
    FillScope([](int i) { return i % 2 ? -0.1f : 0.1f; });
    const auto painted = PaintedPaths(Scene(3));
    EXPECT_EQ(painted[0].paint.pattern.GetColor(), moduleColour[3].WithAlpha(210));
    EXPECT_EQ(painted[0].paint.thickness, 1.f);
    // Points 1 and 2 sit 0.35 H × 0.2 on opposite sides of cy, as the difference's sign flips.
    EXPECT_NEAR(painted[0].pts[1].y, cy + 0.35f * H * 0.2f, 1e-4f);
    EXPECT_NEAR(painted[0].pts[2].y, cy - 0.35f * H * 0.2f, 1e-4f);
}

TEST_F(ParticlesTest, UnderwaterAndAirShareTheirParticles) {
    vis->level = 0;
    vis->particles[3] = {0.4f, 0.8f};
    Scene(2);
    // UNDERWATER's rise for index 3 is 0.006 + 0.004 × (3 mod 3) = 0.006, so y goes from 0.8 to
    // 0.794.
    EXPECT_FLOAT_EQ(vis->particles[3].y, 0.794f);
    // Frozen while another scene shows.
    for (int s : {0, 6, 9, 11}) Scene(s);
    EXPECT_FLOAT_EQ(vis->particles[3].y, 0.794f);
    // A bubble carries on as a sparkle.
    Scene(3);
    // AIR's rise at level 0 is 0.004, so y goes from 0.794 to 0.79.
    EXPECT_FLOAT_EQ(vis->particles[3].y, 0.79f);
    const auto dots = rec.Of(Op::FillCircle);
    bool found = false;
    // Searched rather than indexed, so the check does not depend on how many dots are drawn or in
    // what order.
    for (const auto& d : dots) found |= std::fabs(d.a[1] - (T + H * 0.79f)) < 1e-3f && d.a[2] == 1.f;
    EXPECT_TRUE(found);
}

TEST_F(ParticlesTest, MegaphoneArcs) {
    for (float v : {0.f, 0.5f, 1.f}) {
        // A constant scope value v drives the arcs' width, thickness and brightness.
        FillScope([&](int) { return v; });
        const auto& calls = Scene(6);
        const auto arcs = rec.Of(Op::PathArc);
        const auto painted = PaintedPaths(calls);
        // Nine arcs; the painted paths are the nine arcs, then the horn's fill and outline.
        ASSERT_EQ(arcs.size(), 9u);
        ASSERT_EQ(painted.size(), 11u);
        for (int i = 0; i < 9; ++i) {
            const double f = i / 9.0;
            EXPECT_FLOAT_EQ(arcs[i].a[0], L + 40);
            EXPECT_FLOAT_EQ(arcs[i].a[1], cy);
            // Radii spread from 40 toward W − 20 in steps of (W − 60) / 9.
            EXPECT_NEAR(arcs[i].a[2], 40 + f * (W - 60), 1e-3);
            // The arc's ends move 10 apart for each unit of v, so the span widens by 20 from v 0
            // to v 1.
            EXPECT_NEAR(arcs[i].a[3], 62 - 10 * v, 1e-4);
            EXPECT_NEAR(arcs[i].a[4], 118 + 10 * v, 1e-4);
            EXPECT_EQ(arcs[i].winding, EWinding::CW);
            const Call& s = painted[i].paint;
            EXPECT_TRUE(IsRoundStroke(s));
            EXPECT_NEAR(s.thickness, 2 + 5 * v, 1e-5);
            // Falls from the horn outwards: 76 at the horn in silence.
            const double alpha = std::min((1 - f) * 255 * (v + 0.3), 255.0);
            // Allows for truncation: the alpha must fall in (alpha − 1, alpha].
            EXPECT_LE(s.pattern.GetColor().A, alpha + 1e-3) << v << " arc " << i;
            EXPECT_GT(s.pattern.GetColor().A, alpha - 1 - 1e-3) << v << " arc " << i;
        }
        if (v == 0.f) {
            EXPECT_EQ(painted[0].paint.pattern.GetColor(), moduleColour[6].WithAlpha(76));
        }
        // The horn, filled then outlined.
        for (int p = 9; p < 11; ++p) {
            ASSERT_EQ(painted[p].pts.size(), 4u);
            EXPECT_TRUE(painted[p].closed);
            EXPECT_EQ(painted[p].pts[0].x, L + 10);
            EXPECT_EQ(painted[p].pts[1].y, cy - 30);
            EXPECT_EQ(painted[p].pts[3].y, cy + 12);
        }
        EXPECT_EQ(painted[9].paint.op, Op::PathFill);
        EXPECT_EQ(painted[9].paint.pattern.GetColor(), moduleColour[6].WithAlpha(70));
        EXPECT_TRUE(IsRoundStroke(painted[10].paint));
        EXPECT_EQ(painted[10].paint.pattern.GetColor(), moduleColour[6]);
        EXPECT_EQ(painted[10].paint.thickness, 1.6f);
    }
}

TEST_F(ParticlesTest, LoFiColumns) {
    // 40 columns across the width.
    const float cw = W / 40;
    struct Case {
        std::function<float(int)> scope;
        std::function<int(int c)> rows;
    };
    const Case cases[] = {
        {[](int) { return 0.f; }, [](int) { return 0; }},
        // Samples 1000..1023 are not shown.
        {[](int i) { return i >= 1000 ? 1.f : 0.f; }, [](int) { return 0; }},
        // Peaks of 0, 0.5 and 1 by column: int(0.45 H q / 9) rows above the first.
        {[](int i) { return (i / 25) % 3 * 0.5f * (i % 2 ? -1.f : 1.f); },
         [](int c) { return c % 3 == 0 ? 0 : c % 3 == 1 ? 7 : 14; }},
    };
    for (const Case& c : cases) {
        FillScope(c.scope);
        Scene(7);
        const auto blocks = rec.Of(Op::FillRect);
        size_t k = 0;
        for (int col = 0; col < 40; ++col) {
            // Blocks are inset 1 px from the column's left edge and 2 px from its right.
            const float x0 = L + static_cast<float>(col) * cw + 1, x1 = L + static_cast<float>(col + 1) * cw - 2;
            // Each row j draws a bright block above cy and a dim mirror below it, so a column
            // holds 2 × (rows + 1) blocks.
            for (int j = 0; j <= c.rows(col); ++j) {
                ASSERT_LT(k + 1, blocks.size());
                const float jf = static_cast<float>(j);
                // Rows are 9 px apart with the block inset 1 px at top and bottom, stacking up
                // from cy.
                EXPECT_EQ(blocks[k].rect, IRECT(x0, cy - 9 * (jf + 1) + 1, x1, cy - 9 * jf - 1)) << col << " " << j;
                // Each row up loses 12 alpha: row 14 is 255 − 168 = 87.
                EXPECT_EQ(blocks[k].color, moduleColour[7].WithAlpha(255 - 12 * j));
                EXPECT_EQ(blocks[k + 1].rect, IRECT(x0, cy + 9 * jf + 1, x1, cy + 9 * (jf + 1) - 1));
                EXPECT_EQ(blocks[k + 1].color, moduleColour[7].WithAlpha(90));
                k += 2;
            }
        }
        // The scene draws no blocks beyond those listed.
        EXPECT_EQ(k, blocks.size());
    }
}

TEST_F(ParticlesTest, SpaceRings) {
    for (float level : {0.f, 0.5f, 1.f}) {
        for (double phase : {0.0, 1.7}) {
            vis->level = level;
            vis->animPhase = phase;
            const auto& calls = Scene(9);
            const auto rings = rec.Of(Op::PathEllipse);
            const auto painted = PaintedPaths(calls);
            ASSERT_EQ(rings.size(), 7u);
            ASSERT_EQ(painted.size(), 8u);
            for (int i = 0; i < 7; ++i) {
                // Rings are spread one seventh apart and drift by a quarter of animPhase. Phase
                // 1.7 shifts each ring by 0.425 and wraps it.
                const double x = 0.25 * phase + i / 7.0;
                const double f = x - std::floor(x);
                // The vertical radius grows from 20 to 20 + 0.75 H as f goes from 0 to 1. The
                // horizontal radius is 1.5 times that.
                const double ry = 20 + 0.75 * f * H;
                EXPECT_NEAR(rings[i].a[3], ry, 1e-3);
                EXPECT_NEAR(rings[i].a[2], 1.5 * ry, 1e-3);
                EXPECT_FLOAT_EQ(rings[i].a[0], cx);
                EXPECT_FLOAT_EQ(rings[i].a[1], cy);
                const Call& s = painted[i].paint;
                EXPECT_TRUE(IsPlainStroke(s));
                // Young rings (small f) are thicker when the level is high: 1 + 3 × level × (1 −
                // f).
                EXPECT_NEAR(s.thickness, 1 + 3 * level * (1 - f), 1e-5) << level << " ring " << i;
                // The alpha is 200 × (1 − f) × (level + 0.25), so silence caps it at 50.
                const double alpha = 200 * (1 - f) * (level + 0.25);
                EXPECT_LE(s.pattern.GetColor().A, alpha + 1e-3);
                EXPECT_GT(s.pattern.GetColor().A, alpha - 1 - 1e-3);
                if (level == 0.f) {
                    EXPECT_LE(s.pattern.GetColor().A, 50);
                }
            }
        }
    }
    // The short line, windowed by a half sine.
    FillScope([](int) { return 0.5f; });
    vis->scopeGain = 1;
    const auto painted = PaintedPaths(Scene(9));
    // The line is the eighth painted path, after the seven rings.
    const auto& line = painted[7];
    EXPECT_TRUE(IsRoundStroke(line.paint));
    EXPECT_EQ(line.paint.pattern.GetColor(), moduleColour[9]);
    ASSERT_EQ(line.pts.size(), 122u);
    // A half-sine window is zero at both ends and 1 at point 61, the middle. There the line
    // reaches 0.3 H × 0.5 from cy, at cx.
    EXPECT_NEAR(line.pts[1].y, cy, 1e-4f);
    EXPECT_NEAR(line.pts[121].y, cy, 1e-3f);
    EXPECT_NEAR(line.pts[61].y, cy + 0.3f * H * 0.5f, 1e-3f);
    EXPECT_NEAR(line.pts[61].x, cx, 1e-3f);
}

TEST_F(ParticlesTest, ClarityCards) {
    struct Case {
        float cut;
        int fill, rim;
        float bar;  // share of the bar's full height
        const char* text;
        bool coloured;
    };
    // The cases fit fill = 14 + 14 × cut and rim = 60 + 16 × cut, truncated and clamped to 0..255.
    // 6 dB gives 98 and 156, and −3 dB gives a fill of 0 and a rim of 12. Cuts up to 0.2 read
    // clean, and the bar is cut / 12 capped at 1.
    const Case cases[] = {
        {0.f, 14, 60, 0.f, "clean", false},      {0.2f, 16, 63, 0.2f / 12, "clean", false},
        {0.3f, 18, 64, 0.3f / 12, "-0.3 dB", true}, {6.f, 98, 156, 0.5f, "-6.0 dB", true},
        {12.f, 182, 252, 1.f, "-12.0 dB", true}, {20.f, 255, 255, 1.f, "-20.0 dB", true},
        {-3.f, 0, 12, 0.f, "clean", false},     {-10.f, 0, 0, 0.f, "clean", false},
    };
    const char* names[4] = {"BOXY", "NASAL", "HARSH", "SIBILANT"};
    const IColor col = moduleColour[10];
    for (const Case& c : cases) {
        // Every band gets the same cut, so all four cards must come out alike.
        for (auto& d : engine->clarity.bandCutDb) d.store(c.cut, std::memory_order_relaxed);
        const auto& calls = Scene(10);
        const auto painted = PaintedPaths(calls);
        // One path is painted before the cards (alpha 120, 1.4 thick), then each card paints a
        // fill, a rim and a bar.
        ASSERT_EQ(painted.size(), 1u + 4 * 3);
        EXPECT_EQ(painted[0].paint.pattern.GetColor(), col.WithAlpha(120));
        EXPECT_EQ(painted[0].paint.thickness, 1.4f);
        const auto rects = rec.Of(Op::PathRoundRect);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(rects.size(), 12u);
        // Two texts per card: its name at the top and its reading at the bottom.
        ASSERT_EQ(texts.size(), 8u);
        for (int b = 0; b < 4; ++b) {
            // The cards split the width into quarters, are inset 10 px, and run from T + 22 to B −
            // 4.
            const IRECT card(L + b * W / 4 + 10, T + 22, L + (b + 1) * W / 4 - 10, B - 4);
            EXPECT_EQ(rects[3 * b].rect, card);
            EXPECT_EQ(rects[3 * b].a[0], 10.f);
            EXPECT_EQ(painted[1 + 3 * b].paint.op, Op::PathFill);
            EXPECT_EQ(painted[1 + 3 * b].paint.pattern.GetColor(), col.WithAlpha(c.fill)) << c.cut;
            // The rim is stroked half a pixel inside the card.
            EXPECT_EQ(rects[3 * b + 1].rect, card.GetPadded(-0.5f));
            EXPECT_TRUE(IsPlainStroke(painted[2 + 3 * b].paint));
            EXPECT_EQ(painted[2 + 3 * b].paint.pattern.GetColor(), col.WithAlpha(c.rim)) << c.cut;
            EXPECT_EQ(painted[2 + 3 * b].paint.thickness, 1.f);
            const IRECT& bar = rects[3 * b + 2].rect;
            EXPECT_EQ(rects[3 * b + 2].a[0], 5.f);
            EXPECT_EQ(bar.L, card.L + 14);
            EXPECT_EQ(bar.T, card.T + 30);
            EXPECT_EQ(bar.R, card.R - 14);
            // The bar's height is its share of the card's height minus 40.
            EXPECT_NEAR(bar.B - bar.T, c.bar * (card.H() - 40), 1e-3f) << c.cut;
            EXPECT_EQ(painted[3 + 3 * b].paint.pattern.GetColor(), col);
            EXPECT_EQ(texts[2 * b].str, names[b]);
            EXPECT_STREQ(texts[2 * b].text.mFont, "Poppins-SemiBold");
            EXPECT_EQ(texts[2 * b].text.mFGColor, fxui::kTextBright);
            EXPECT_EQ(texts[2 * b].rect, IRECT(card.L, card.T + 6, card.R, card.T + 22));
            EXPECT_EQ(texts[2 * b + 1].str, c.text);
            EXPECT_STREQ(texts[2 * b + 1].text.mFont, "DMMono");
            EXPECT_EQ(texts[2 * b + 1].text.mFGColor, c.coloured ? col : fxui::kTextMid);
            EXPECT_EQ(texts[2 * b + 1].rect, IRECT(card.L, card.B - 22, card.R, card.B - 6));
        }
    }
}

TEST_F(ParticlesTest, RiderCapHeldAtTheEndsWithTheTrueReadout) {
    struct Case {
        float gain;
        float lift;  // of the cap above the centre, in halves of the travel
        const char* text;
    };
    // A gain of −4.3 lifts the cap by −4.3 / 15 ≈ −0.287 of half the travel. Gains beyond ±15 keep
    // the cap at ±1.
    const Case cases[] = {
        {0.f, 0.f, "+0.0 dB"},    {7.5f, 0.5f, "+7.5 dB"},    {15.f, 1.f, "+15.0 dB"}, {18.f, 1.f, "+18.0 dB"},
        {-4.3f, -4.3f / 15, "-4.3 dB"}, {-15.f, -1.f, "-15.0 dB"}, {-20.f, -1.f, "-20.0 dB"},
    };
    const IColor col = moduleColour[11];
    // The fader sits between 0.14 W and 0.06 W in from the right edge, and xm is its middle.
    const float xa = R - 0.14f * W, xb = R - 0.06f * W, xm = 0.5f * (xa + xb);
    for (const Case& c : cases) {
        engine->rider.gainDb.store(c.gain, std::memory_order_relaxed);
        const auto& calls = Scene(11);
        const auto painted = PaintedPaths(calls);
        ASSERT_EQ(painted.size(), 3u);
        EXPECT_TRUE(IsRoundStroke(painted[0].paint));
        EXPECT_EQ(painted[0].paint.pattern.GetColor(), col);
        EXPECT_EQ(painted[0].paint.thickness, 1.8f);
        ASSERT_EQ(painted[0].pts.size(), 242u);
        // The curve ends at 0.78 W, left of the fader's left edge at 0.86 W.
        EXPECT_NEAR(painted[0].pts.back().x, L + 0.78f * W, 1e-3f);
        const auto rects = rec.Of(Op::PathRoundRect);
        ASSERT_EQ(rects.size(), 2u);
        // The track is 4 px wide and runs from T + 10 to B − 10.
        EXPECT_EQ(rects[0].rect, IRECT(xm - 2, T + 10, xm + 2, B - 10));
        EXPECT_EQ(rects[0].a[0], 2.f);
        EXPECT_EQ(painted[1].paint.pattern.GetColor(), IColor(255, 0x1E, 0x22, 0x3A));
        // The cap's centre is lift × (H − 20) / 2 above cy. At lift 1 that equals T + 10, the
        // track's top.
        const float yc = cy - 0.5f * c.lift * (H - 20);
        // The cap is 18 px tall and spans the fader's full width.
        EXPECT_NEAR(rects[1].rect.T, yc - 9, 1e-3f) << c.gain;
        EXPECT_NEAR(rects[1].rect.B, yc + 9, 1e-3f);
        EXPECT_FLOAT_EQ(rects[1].rect.L, xa);
        EXPECT_FLOAT_EQ(rects[1].rect.R, xb);
        EXPECT_EQ(rects[1].a[0], 4.f);
        EXPECT_EQ(painted[2].paint.pattern.GetColor(), col);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, c.text);
        EXPECT_EQ(texts[0].text.mSize, 11.f);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextBright);
        // The readout is 40 px wider than the fader on each side, just under the bottom edge.
        EXPECT_EQ(texts[0].rect, IRECT(xa - 40, B - 14, xb + 40, B + 2));
    }
    // +-15 dB reach the track's ends.
    EXPECT_NEAR(cy - 0.5f * (H - 20), T + 10, 1e-4f);
}

} // namespace
} // namespace vistest
