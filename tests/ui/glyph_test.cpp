// The module glyphs as drawing calls: each glyph's operations in order with
// their widths, caps and explicit alphas; the default glyph for every id that
// is no module; positions that scale with the size while stroke widths and
// the pixel radii stay; the animated poses as functions of time, exact at any
// age of the clock.
#include "Glyphs.h"
#include "Palette.h"
#include "UiFixture.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace uitest {
namespace {

constexpr float kCx = 200, kCy = 100, kS = 10;
// Alpha of the caller's colour: low, so that replaced alphas stand out.
constexpr int kCallerAlpha = 30;
const IColor kColour = fxui::moduleColour[5].WithAlpha(kCallerAlpha);

class GlyphTest : public UiTest {
protected:
    std::vector<RecordingBackend::Call> Record(int module, float s = kS, double t = 0, float cx = kCx,
                                               float cy = kCy, IColor colour = kColour) {
        rec.Reset();
        fxui::DrawGlyph(*g, module, cx, cy, s, colour, t);
        return rec.calls;
    }
};

// What one mark (a stroke or a fill) looks like: how many path calls build
// it (0 for the composite calls), its kind, width (0 for fills), alpha (-1:
// the caller's) and whether it is stroked with round caps and joins.
struct Mark {
    int pathCalls;
    Op op;
    float width;
    int alpha;
    bool round;
};

struct GlyphCase {
    int module;
    std::vector<Mark> marks;
};

std::vector<Mark> Repeat(const Mark& m, int n) { return std::vector<Mark>(static_cast<size_t>(n), m); }
std::vector<Mark> Join(std::initializer_list<std::vector<Mark>> parts) {
    std::vector<Mark> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<GlyphCase>& Cases() {
    static const std::vector<GlyphCase> cases = {
        {0, Join({{{1, Op::PathStroke, 1.6f, -1, false}}, Repeat({0, Op::DrawLine, 1.6f, -1, false}, 5)})},
        {1, {{8, Op::PathStroke, 1.8f, -1, true}}},
        {2, {{21, Op::PathStroke, 1.6f, -1, true}, {21, Op::PathStroke, 1.6f, -1, true},
             {0, Op::DrawCircle, 1.2f, -1, false}}},
        {3, {{0, Op::FillCircle, 0, 150, false}, {0, Op::FillCircle, 0, 165, false}, {0, Op::FillCircle, 0, 180, false},
             {0, Op::FillCircle, 0, 195, false}, {0, Op::FillCircle, 0, 210, false}, {0, Op::FillCircle, 0, 225, false},
             {0, Op::FillCircle, 0, 240, false}}},
        {4, {{1, Op::PathStroke, 1.6f, -1, false}, {1, Op::PathStroke, 1.2f, 140, false}}},
        {5, {{17, Op::PathStroke, 1.5f, 255, true}, {17, Op::PathStroke, 1.5f, 195, true},
             {17, Op::PathStroke, 1.5f, 135, true}}},
        {6, {{5, Op::PathStroke, 1.6f, -1, true}, {1, Op::PathStroke, 1.5f, -1, true},
             {1, Op::PathStroke, 1.5f, -1, true}}},
        {7, Repeat({0, Op::FillRect, 0, -1, false}, 6)},
        {8, {{17, Op::PathStroke, 1.6f, 255, true}, {17, Op::PathStroke, 1.6f, 120, true}}},
        {9, {{0, Op::DrawCircle, 1.5f, 255, false}, {0, Op::DrawCircle, 1.5f, 185, false},
             {0, Op::DrawCircle, 1.5f, 115, false}, {0, Op::FillCircle, 0, -1, false}}},
        {10, {{7, Op::PathStroke, 1.2f, 110, true}, {7, Op::PathStroke, 1.7f, -1, true}}},
        {11, {{0, Op::DrawLine, 1.4f, 120, false}, {0, Op::FillRect, 0, -1, false}}},
        {-1, Join({{{0, Op::DrawCircle, 1.6f, -1, false}}, Repeat({0, Op::DrawLine, 1.5f, -1, false}, 10)})},
    };
    return cases;
}

bool IsMark(Op op) {
    return op == Op::PathStroke || op == Op::PathFill || op == Op::DrawLine || op == Op::DrawCircle ||
           op == Op::FillCircle || op == Op::FillRect;
}

IColor MarkColour(const RecordingBackend::Call& c) {
    return c.op == Op::PathStroke || c.op == Op::PathFill ? c.pattern.GetColor() : c.color;
}

TEST_F(GlyphTest, EachGlyphsMarksWidthsCapsAndAlphas) {
    for (const GlyphCase& gc : Cases()) {
        const auto calls = Record(gc.module);
        size_t next = 0;
        int pathCalls = 0;
        for (const auto& c : calls) {
            EXPECT_FALSE(c.hasBlend) << gc.module;
            if (!IsMark(c.op)) {
                EXPECT_NE(c.op, Op::PathClear) << gc.module;
                ++pathCalls;
                continue;
            }
            ASSERT_LT(next, gc.marks.size()) << "module " << gc.module << ": more marks than expected";
            const Mark& m = gc.marks[next];
            const std::string where = "module " + std::to_string(gc.module) + " mark " + std::to_string(next);
            EXPECT_EQ(c.op, m.op) << where;
            EXPECT_EQ(pathCalls, m.pathCalls) << where;
            if (m.width > 0) {
                EXPECT_FLOAT_EQ(c.thickness, m.width) << where;
            }
            const IColor col = MarkColour(c);
            EXPECT_EQ(col, kColour.WithAlpha(m.alpha < 0 ? kCallerAlpha : m.alpha)) << where;
            if (c.op == Op::PathStroke) {
                EXPECT_EQ(c.pattern.mType, EPatternType::Solid) << where;
                EXPECT_EQ(c.stroke.mCapOption, m.round ? ELineCap::Round : ELineCap::Butt) << where;
                EXPECT_EQ(c.stroke.mJoinOption, m.round ? ELineJoin::Round : ELineJoin::Miter) << where;
                EXPECT_FLOAT_EQ(c.stroke.mMiterLimit, 10.f) << where;
                EXPECT_EQ(c.stroke.mDash.mCount, 0) << where;
            }
            pathCalls = 0;
            ++next;
        }
        EXPECT_EQ(next, gc.marks.size()) << "module " << gc.module;
        EXPECT_EQ(pathCalls, 0) << "module " << gc.module << ": a path left behind";
    }
}

TEST_F(GlyphTest, EveryIdThatIsNoModuleDrawsTheDefaultGlyph) {
    const auto reference = Record(-1);
    ASSERT_EQ(reference.size(), 11u);
    EXPECT_EQ(reference[0].op, Op::DrawCircle);
    EXPECT_FLOAT_EQ(reference[0].a[0], kCx);
    EXPECT_FLOAT_EQ(reference[0].a[1], kCy);
    EXPECT_FLOAT_EQ(reference[0].a[2], 0.45f * kS);
    // Ray 0 points right from 0.6 s to s, ray 1 (odd) ends at 0.8 s.
    EXPECT_NEAR(reference[1].a[0], kCx + 0.6f * kS, 1e-4);
    EXPECT_NEAR(reference[1].a[2], kCx + kS, 1e-4);
    EXPECT_NEAR(reference[1].a[3], kCy, 1e-4);
    EXPECT_NEAR(reference[2].a[2], kCx + 0.8f * kS * std::cos(0.628f), 1e-4);
    EXPECT_NEAR(reference[2].a[3], kCy + 0.8f * kS * std::sin(0.628f), 1e-4);
    for (int id : {12, 13, 100, -12, INT_MIN, INT_MAX}) {
        const auto calls = Record(id);
        ASSERT_EQ(calls.size(), reference.size()) << id;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].op, reference[i].op) << id;
            for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(calls[i].a[j], reference[i].a[j]) << id;
        }
    }
    // No module draws it.
    for (int m = 0; m < 12; ++m) {
        const auto calls = Record(m);
        const bool same = calls.size() == reference.size() && calls[0].op == Op::DrawCircle &&
                          calls[1].op == Op::DrawLine;
        EXPECT_FALSE(same) << m;
    }
}

// Positions relative to the centre, sizes that scale, and what must not.
struct Geometry {
    std::vector<float> scaled, fixed;
};

Geometry Split(const RecordingBackend::Call& c) {
    auto rel = [](const IRECT& r) { return std::vector<float>{r.L - kCx, r.T - kCy, r.R - kCx, r.B - kCy}; };
    switch (c.op) {
    case Op::PathMoveTo:
    case Op::PathLineTo: return {{c.a[0] - kCx, c.a[1] - kCy}, {}};
    case Op::PathRoundRect: {
        auto v = rel(c.rect);
        v.push_back(c.a[0]);
        return {v, {}};
    }
    case Op::PathEllipse: return {{c.a[0] - kCx, c.a[1] - kCy, c.a[2], c.a[3]}, {c.a[4]}};
    case Op::PathArc: return {{c.a[0] - kCx, c.a[1] - kCy, c.a[2]}, {c.a[3], c.a[4]}};
    case Op::DrawLine: return {{c.a[0] - kCx, c.a[1] - kCy, c.a[2] - kCx, c.a[3] - kCy}, {c.thickness}};
    case Op::DrawCircle: return {{c.a[0] - kCx, c.a[1] - kCy, c.a[2]}, {c.thickness}};
    // Every filled circle is a dot of a fixed pixel size (AIR, SPACE).
    case Op::FillCircle: return {{c.a[0] - kCx, c.a[1] - kCy}, {c.a[2]}};
    case Op::FillRect: return {rel(c.rect), {}};
    case Op::PathStroke: return {{}, {c.thickness}};
    default: return {};
    }
}

TEST_F(GlyphTest, PositionsScaleWithSizeWhileWidthsAndDotsStay) {
    for (int m = -1; m < 12; ++m) {
        const auto small = Record(m, 5);
        const auto large = Record(m, 20);
        ASSERT_EQ(small.size(), large.size()) << m;
        for (size_t i = 0; i < small.size(); ++i) {
            ASSERT_EQ(small[i].op, large[i].op) << m;
            const Geometry a = Split(small[i]), b = Split(large[i]);
            for (size_t j = 0; j < a.scaled.size(); ++j)
                EXPECT_NEAR(b.scaled[j], 4 * a.scaled[j], 1e-3) << "module " << m << " call " << i;
            for (size_t j = 0; j < a.fixed.size(); ++j)
                EXPECT_FLOAT_EQ(b.fixed[j], a.fixed[j]) << "module " << m << " call " << i;
        }
    }
    // The pixel radii themselves.
    const auto air = Record(3);
    const float radii[] = {1.2f, 1.8f, 2.4f, 1.2f, 1.8f, 2.4f, 1.2f};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(air[static_cast<size_t>(i)].a[2], radii[i]);
    EXPECT_FLOAT_EQ(Record(9).back().a[2], 2.2f);
}

TEST_F(GlyphTest, ShapesWhereTheyBelong) {
    // PHONE: the grille and its bars, long on even k.
    auto phone = Record(0);
    EXPECT_EQ(phone[0].rect, IRECT(kCx - kS, kCy - 3.5f, kCx + kS, kCy + 3.5f));
    EXPECT_FLOAT_EQ(phone[0].a[0], 3.5f);
    EXPECT_NEAR(phone[2].a[0], kCx - 7, 1e-4);
    EXPECT_NEAR(phone[2].a[1], kCy - 2.5f, 1e-4);
    EXPECT_NEAR(phone[3].a[1], kCy - 1.5f, 1e-4);
    EXPECT_NEAR(phone[6].a[0], kCx + 7, 1e-4);
    // DRIVE: the zig-zag from (-1, 0) to (1, 0).
    auto drive = Record(1);
    EXPECT_FLOAT_EQ(drive[0].a[0], kCx - kS);
    EXPECT_NEAR(drive[3].a[0], kCx - 2, 1e-4);
    EXPECT_NEAR(drive[3].a[1], kCy - 9, 1e-4);
    EXPECT_NEAR(drive[7].a[0], kCx + kS, 1e-4);
    EXPECT_NEAR(drive[7].a[1], kCy, 1e-4);
    // UNDERWATER: the second wave starts on its base line, then jumps to the
    // curve; the bubble up right.
    auto water = Record(2);
    EXPECT_NEAR(water[22].a[1], kCy + 2.5f, 1e-4);
    EXPECT_NEAR(water[23].a[1], kCy + 2.5f + 1.8f * std::sin(6.28f / 20 + 1), 1e-3);
    EXPECT_NEAR(water[44].a[0], kCx + 6, 1e-4);
    EXPECT_NEAR(water[44].a[1], kCy - 7.5f, 1e-4);
    EXPECT_NEAR(water[44].a[2], 1.4f, 1e-4);
    // STEREO: the two ellipses.
    auto stereo = Record(4);
    EXPECT_FLOAT_EQ(stereo[0].a[2], kS);
    EXPECT_FLOAT_EQ(stereo[0].a[3], 5.5f);
    EXPECT_FLOAT_EQ(stereo[2].a[2], 4.5f);
    EXPECT_FLOAT_EQ(stereo[0].a[4], 0);
    // MEGAPHONE: a closed horn, then two arcs to the right of (-0.1, 0).
    auto mega = Record(6);
    EXPECT_EQ(mega[4].op, Op::PathClose);
    for (size_t i : {6u, 8u}) {
        EXPECT_EQ(mega[i].op, Op::PathArc);
        EXPECT_NEAR(mega[i].a[0], kCx - 1, 1e-4);
        EXPECT_FLOAT_EQ(mega[i].a[1], kCy);
        EXPECT_FLOAT_EQ(mega[i].a[3], 55);
        EXPECT_FLOAT_EQ(mega[i].a[4], 125);
        EXPECT_EQ(mega[i].winding, EWinding::CW);
    }
    EXPECT_NEAR(mega[6].a[2], 4.5f, 1e-4);
    EXPECT_NEAR(mega[8].a[2], 8, 1e-4);
    // LO-FI: bars standing on y = 0.6 with the heights of |sin 1.7 k|.
    auto lofi = Record(7);
    const float heights[] = {0.25f, 0.845f, 0.403f, 0.805f, 0.546f, 0.729f};
    for (int k = 0; k < 6; ++k) {
        const IRECT& r = lofi[static_cast<size_t>(k)].rect;
        EXPECT_NEAR(r.L, kCx + (-1 + 0.36f * static_cast<float>(k)) * kS, 1e-3) << k;
        EXPECT_NEAR(r.W(), 2.4f, 1e-3) << k;
        EXPECT_NEAR(r.B, kCy + 6, 1e-3) << k;
        EXPECT_NEAR(r.H(), heights[k] * kS, 0.01f) << k;
    }
    // SPACE: the rings' radii.
    auto space = Record(9);
    EXPECT_NEAR(space[0].a[2], 3, 1e-4);
    EXPECT_NEAR(space[1].a[2], 6.3f, 1e-4);
    EXPECT_NEAR(space[2].a[2], 9.6f, 1e-4);
    // CLARITY: the peak of the second line lowered to 0.05.
    auto clarity = Record(10);
    EXPECT_NEAR(clarity[4].a[1], kCy - 6, 1e-4);
    EXPECT_NEAR(clarity[12].a[1], kCy + 0.5f, 1e-4);
    // RIDER: the track.
    auto rider = Record(11);
    EXPECT_FLOAT_EQ(rider[0].a[1], kCy - kS);
    EXPECT_FLOAT_EQ(rider[0].a[3], kCy + kS);
}

constexpr double kAirPeriod = 200 * std::numbers::pi / 3;
constexpr double kRiderPeriod = 2 * std::numbers::pi / 1.3;

TEST_F(GlyphTest, AnimatedPosesFollowTime) {
    // AIR at t = 0: dot i at a = 0.9 i.
    auto air = Record(3, kS, 0);
    for (int i = 0; i < 7; ++i) {
        const double a = 0.9 * i;
        EXPECT_NEAR(air[static_cast<size_t>(i)].a[0], kCx + 8 * std::cos(1.7 * a), 1e-3) << i;
        EXPECT_NEAR(air[static_cast<size_t>(i)].a[1], kCy + 7 * std::sin(2.3 * a), 1e-3) << i;
    }
    // RIDER's cap at the top of its swing.
    auto rider = Record(11, kS, std::numbers::pi / 2 / 1.3);
    EXPECT_NEAR(rider[1].rect.T, kCy + 3.2f, 1e-3);
    EXPECT_NEAR(rider[1].rect.B, kCy + 6.8f, 1e-3);
    EXPECT_NEAR(rider[1].rect.L, kCx - 6, 1e-4);
    EXPECT_NEAR(rider[1].rect.R, kCx + 6, 1e-4);
    // Time moves both.
    EXPECT_NE(Record(3, kS, 0.5)[0].a[0], air[0].a[0]);
    EXPECT_NE(Record(11, kS, 0.5)[1].rect.T, Record(11, kS, 0)[1].rect.T);
}

TEST_F(GlyphTest, PosesAreExactAtAnyAgeOfTheClock) {
    const double t0 = 12.345;
    for (const auto& [module, period] : {std::pair{3, kAirPeriod}, std::pair{11, kRiderPeriod}}) {
        const auto young = Record(module, kS, t0);
        const auto again = Record(module, kS, t0);
        ASSERT_EQ(young.size(), again.size());
        for (size_t i = 0; i < young.size(); ++i) {
            EXPECT_EQ(young[i].rect, again[i].rect);
            EXPECT_FLOAT_EQ(young[i].a[0], again[i].a[0]);
        }
        // A day, a year and thirty years of uptime later, whole periods on.
        for (double cycles : {std::floor(86400 / period), std::floor(3.2e7 / period), std::floor(9.5e8 / period)}) {
            const auto old = Record(module, kS, t0 + cycles * period);
            ASSERT_EQ(old.size(), young.size());
            for (size_t i = 0; i < old.size(); ++i) {
                EXPECT_NEAR(old[i].a[0], young[i].a[0], 2e-3) << module << " after " << cycles;
                EXPECT_NEAR(old[i].a[1], young[i].a[1], 2e-3) << module << " after " << cycles;
                EXPECT_NEAR(old[i].rect.T, young[i].rect.T, 2e-3) << module << " after " << cycles;
            }
        }
    }
}

TEST_F(GlyphTest, StaticGlyphsDrawTheSameFromTheClock) {
    for (int m : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, -1}) {
        const auto timed = Record(m, kS, 1234.5);
        rec.Reset();
        fxui::DrawGlyph(*g, m, kCx, kCy, kS, kColour);
        ASSERT_EQ(rec.calls.size(), timed.size()) << m;
        for (size_t i = 0; i < timed.size(); ++i) {
            EXPECT_EQ(rec.calls[i].op, timed[i].op);
            EXPECT_FLOAT_EQ(rec.calls[i].a[0], timed[i].a[0]);
        }
    }
}

} // namespace
} // namespace uitest
