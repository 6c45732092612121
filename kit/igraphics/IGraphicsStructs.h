// The value types of the drawing layer: rectangles, colours, patterns, text
// styles, fill and stroke options, blends and mouse modifiers. All geometry is
// in design units; the drawing context scales it to the window.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace iplug::igraphics {

inline constexpr int kNoParameter = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };
enum class EWinding { CW, CCW };
enum class EFillRule { Winding, EvenOdd };
enum class ELineCap { Butt, Round, Square };
enum class ELineJoin { Miter, Round, Bevel };
enum class EBlend { Default, Add };
enum class EPatternType { Solid, Linear, Radial };
enum class EUIResizerMode { Scale = 0, Size = 1 };

struct IRECT {
    float L = 0, T = 0, R = 0, B = 0;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }
    constexpr bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
    // Left and top edges are inside, right and bottom ones outside; an
    // all-zero rectangle holds nothing.
    constexpr bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
    constexpr bool Intersects(const IRECT& o) const {
        return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
    }
    // Positive padding grows the rectangle, negative shrinks it.
    constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
    constexpr IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
    IRECT Union(const IRECT& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }
    IRECT Intersect(const IRECT& o) const {
        if (!Intersects(o)) return {};
        return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    }
    constexpr bool operator==(const IRECT&) const = default;
};

// Channels 0..255; A = 255 is opaque.
struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
    // The same colour with its alpha replaced (never multiplied).
    constexpr IColor WithAlpha(int a) const { return {a, R, G, B}; }
    constexpr bool operator==(const IColor&) const = default;
};

struct IColorStop {
    IColor mColor;
    float mOffset = 0;
    constexpr bool operator==(const IColorStop&) const = default;
};

// A solid colour or a gradient. Gradients hold their colour at both ends
// beyond the first and last stop. Stops live inside the pattern so that
// drawing allocates nothing.
struct IPattern {
    static constexpr int kMaxStops = 8;

    EPatternType mType = EPatternType::Solid;
    // Linear: from (x1, y1) to (x2, y2). Radial: centre (x1, y1), radius r.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
    IColorStop mStops[kMaxStops];
    int mNStops = 0;

    IPattern() = default;
    IPattern(const IColor& c) : mNStops(1) { mStops[0] = {c, 0}; }  // NOLINT: a colour is a solid pattern

    static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2,
                                         std::initializer_list<IColorStop> stops) {
        IPattern p;
        p.mType = EPatternType::Linear;
        p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
        p.addStops(stops);
        return p;
    }
    static IPattern CreateRadialGradient(float cx, float cy, float r, std::initializer_list<IColorStop> stops) {
        IPattern p;
        p.mType = EPatternType::Radial;
        p.x1 = cx, p.y1 = cy, p.r = r;
        p.addStops(stops);
        return p;
    }
    int NStops() const { return mNStops; }
    const IColorStop& GetStop(int i) const { return mStops[i]; }
    const IColor& GetColor() const { return mStops[0].mColor; }
    void AddStop(const IColor& c, float offset) {
        if (mNStops < kMaxStops) mStops[mNStops++] = {c, offset};
    }

private:
    void addStops(std::initializer_list<IColorStop> stops) {
        for (const IColorStop& s : stops) AddStop(s.mColor, s.mOffset);
    }
};

// A text style. The font names one loaded with IGraphics::LoadFont; size is
// the font's ascender-to-descender height in design units. The font name is
// held in place so that building a style allocates nothing.
struct IText {
    static constexpr int kMaxFontName = 32;

    char mFont[kMaxFontName] = {};
    float mSize = 14;
    IColor mFGColor{255, 0, 0, 0};
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0;  // degrees, clockwise
    IColor mTextEntryBGColor{255, 255, 255, 255};
    IColor mTextEntryFGColor{255, 0, 0, 0};
    // A text wider than its box (measured along its baseline, so a turned
    // text fits its turned box) is drawn as its longest leading part that
    // fits with "…" after it, cut between characters, blanks before the
    // ellipsis dropped; when not even "…" fits, nothing is drawn. Off, a text
    // runs past its box.
    bool mEllipsis = false;

    IText() = default;
    IText(float size, const IColor& color, const char* font = nullptr, EAlign align = EAlign::Center,
          EVAlign valign = EVAlign::Middle, float angle = 0, const IColor& entryBG = IColor(255, 255, 255, 255),
          const IColor& entryFG = IColor(255, 0, 0, 0))
        : mSize(size), mFGColor(color), mAlign(align), mVAlign(valign), mAngle(angle), mTextEntryBGColor(entryBG),
          mTextEntryFGColor(entryFG) {
        // A longer name is cut; it then names no loaded font.
        int n = 0;
        for (; font && n < kMaxFontName - 1 && font[n]; ++n) mFont[n] = font[n];
        mFont[n] = '\0';
    }

    IText WithEllipsis(bool on = true) const {
        IText t = *this;
        t.mEllipsis = on;
        return t;
    }
};

struct IFillOptions {
    EFillRule mFillRule = EFillRule::Winding;
    bool mPreserve = false;
};

struct IStrokeOptions {
    struct DashOptions {
        static constexpr int kMaxDashes = 8;
        float mArray[kMaxDashes] = {};
        int mCount = 0;
        float mOffset = 0;
        void SetDash(std::initializer_list<float> dashes, float offset = 0) {
            mCount = 0;
            for (float d : dashes)
                if (mCount < kMaxDashes) mArray[mCount++] = d;
            mOffset = offset;
        }
    };
    ELineCap mCapOption = ELineCap::Butt;
    ELineJoin mJoinOption = ELineJoin::Miter;
    float mMiterLimit = 10;
    bool mPreserve = false;
    DashOptions mDash;

    static IStrokeOptions Rounded() {
        IStrokeOptions o;
        o.mCapOption = ELineCap::Round;
        o.mJoinOption = ELineJoin::Round;
        return o;
    }
};

// A blend scales the opacity of what is drawn by mWeight (0..1).
struct IBlend {
    EBlend mMethod = EBlend::Default;
    float mWeight = 1;
};

struct IMouseMod {
    bool L = false, R = false, S = false, C = false, A = false;
};

// A key press as the editor sees it: the character it produces (UTF-32, 0
// when none) and one of the kit's virtual key codes.
enum EVirtualKey {
    kVK_NONE = 0,
    kVK_BACK,
    kVK_TAB,
    kVK_RETURN,
    kVK_ESCAPE,
    kVK_SPACE,
    kVK_END,
    kVK_HOME,
    kVK_LEFT,
    kVK_UP,
    kVK_RIGHT,
    kVK_DOWN,
    kVK_PRIOR,
    kVK_NEXT,
    kVK_DELETE,
};

struct IKeyPress {
    char32_t utf32 = 0;
    int VK = kVK_NONE;
    bool S = false, C = false, A = false;
};

} // namespace iplug::igraphics
