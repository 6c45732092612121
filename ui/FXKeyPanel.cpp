#include "FXKeyPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "Clock.h"
#include "Engine.h"
#include "Glass.h"
#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Seconds after a press of DETECT during which the tempo is scrambled, and
// during which the panel keeps redrawing although the detector may not have
// moved yet.
constexpr double kScrambleSeconds = 1.2;
constexpr double kRedrawSeconds = 1.4;
// No host sends a tempo near this; anything beyond it (or not finite) is a
// broken value that shows as no tempo and never reaches an int conversion.
constexpr double kMaxTempo = 1e6;

constexpr IColor kTrack{255, 30, 34, 58};

const IColor& Phone() { return moduleColour[0]; }
const IColor& Harmony() { return moduleColour[5]; }

// x reduced into 0..period; a time that is not finite counts as 0. Every
// animation goes through it before anything becomes an int or a float, so
// the clock's age never matters.
double Wrap(double x, double period) {
    if (!std::isfinite(x)) return 0;
    double r = std::fmod(x, period);
    if (r < 0) r += period;
    return r < period ? r : 0;
}

double Clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

bool TempoInRange(double bpm) { return std::isfinite(bpm) && std::abs(bpm) <= kMaxTempo; }

// A key index 0..11 from any int.
int KeyIndex(int k) { return ((k % 12) + 12) % 12; }

// Status lines are DMMono at 8.5, never below 7 (the least that reads at
// content scale 1); a second line sits this far below the first.
constexpr float kStatusSize = 8.5f;
constexpr float kStatusMinSize = 7.f;
constexpr float kStatusPitch = 6.5f;

// Draws status s within the width of first at the largest size that fits,
// on one line or, with mayWrap, on two: broken after the last " - " that
// lets both parts fit, so that the first line is as full as it can be and
// the separator stays with it. A status that fits nowhere is still drawn
// whole, at the smallest size, rather than cut.
void DrawStatus(IGraphics& g, const IColor& colour, const char* s, const IRECT& first, bool mayWrap) {
    const float width = first.W();
    const size_t n = std::strlen(s);
    char head[64];
    for (float size = kStatusSize; size >= kStatusMinSize; size -= 0.5f) {
        const IText text(size, colour, "DMMono", EAlign::Near);
        if (g.MeasureText(text, s) <= width) {
            g.DrawText(text, s, first);
            return;
        }
        if (!mayWrap) continue;
        for (size_t i = n < 3 ? 0 : n - 3; i > 0; --i) {
            if (std::strncmp(s + i, " - ", 3) != 0 || i + 2 >= sizeof head) continue;
            std::memcpy(head, s, i + 2);
            head[i + 2] = '\0';
            const char* tail = s + i + 3;
            if (g.MeasureText(text, head) <= width && g.MeasureText(text, tail) <= width) {
                g.DrawText(text, head, first);
                g.DrawText(text, tail, first.GetTranslated(0, kStatusPitch));
                return;
            }
        }
    }
    g.DrawText(IText(kStatusMinSize, colour, "DMMono", EAlign::Near), s, first);
}

} // namespace

FXKeyPanel::FXKeyPanel(const IRECT& bounds, fxp::Engine* engine, std::function<double()> bpm,
                       std::function<double()> listenStart, std::function<void()> startDetect,
                       std::function<int()> key, std::function<int()> scale, std::function<bool()> setByHand)
    : IControl(bounds), engine(engine), bpm(std::move(bpm)), listenStart(std::move(listenStart)),
      startDetect(std::move(startDetect)), key(std::move(key)), scale(std::move(scale)),
      setByHand(std::move(setByHand)), now(SteadySeconds) {}

IRECT FXKeyPanel::DetectRect() const { return IRECT(mRECT.R - 96, mRECT.T + 10, mRECT.R - 10, mRECT.B - 10); }

bool FXKeyPanel::detecting() const {
    if (!engine) return false;
    const int state = engine->keyDetect.state.load(std::memory_order_acquire);
    return state == fxp::kListening || state == fxp::kAnalysing;
}

// The panel's redraw follows the new start time (IsDirty), not the press.
void FXKeyPanel::OnMouseDown(float x, float y, const IMouseMod&) {
    if (DetectRect().Contains(x, y) && startDetect) startDetect();
}

// Hover is part of the fingerprint, so it needs no redraw request.
void FXKeyPanel::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    detectHover = DetectRect().Contains(x, y);
}

void FXKeyPanel::OnMouseOut() {
    IControl::OnMouseOut();
    detectHover = false;
}

bool FXKeyPanel::IsDirty() {
    // An animated frame says nothing about the still state drawn after it.
    if (detecting() || now() - listenStart() < kRedrawSeconds) {
        lastHash = -1;
        return true;
    }

    const auto& kd = engine->keyDetect;
    const double tempo = bpm();
    const uint32_t tempoPart =
        TempoInRange(tempo) ? static_cast<uint32_t>(static_cast<int64_t>(std::trunc(tempo * 100))) : 0u;
    const double conf = Clamp01(kd.confidence.load(std::memory_order_acquire));
    // Unsigned: the sum may wrap, which only a signed type would make undefined.
    const uint32_t h = static_cast<uint32_t>(kd.state.load(std::memory_order_acquire)) * 1000003u +
                       static_cast<uint32_t>(KeyIndex(key())) * 101u + static_cast<uint32_t>(scale()) * 7u +
                       (setByHand() ? 3u : 0u) + (detectHover ? 1u : 0u) + tempoPart * 13u +
                       static_cast<uint32_t>(std::trunc(conf * 100)) * 17u;
    if (static_cast<int64_t>(h) != lastHash) {
        lastHash = h;
        return true;
    }
    return IControl::IsDirty();
}

void FXKeyPanel::Draw(IGraphics& g) {
    // The panel's own copy of the key names, equal to the engine's table.
    static const char* const nn[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const IRECT& r = mRECT;
    const double t = now();
    char buf[64];

    DrawGlass(g, r, 14, &Phone(), 0.6f);

    const auto& kd = engine->keyDetect;
    const int state = kd.state.load(std::memory_order_acquire);
    const bool detect = state == fxp::kListening || state == fxp::kAnalysing;
    const IText caption(9, kTextMid, "Poppins-SemiBold", EAlign::Near);

    // Tempo.
    g.DrawText(caption, "BPM", IRECT(r.L + 14, r.T + 8, r.L + 96, r.T + 22));
    const IRECT tempoRect(r.L + 14, r.T + 20, r.L + 96, r.B - 8);
    const double tempo = bpm();
    IColor tempoColour = kTextBright;
    if (t - listenStart() < kScrambleSeconds) {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(Wrap(97 * t, 120)) + 60);
        tempoColour = kTextBright.WithAlpha(140);
    } else if (TempoInRange(tempo) && tempo > 1) {
        if (std::abs(tempo - std::round(tempo)) <= 0.005)
            std::snprintf(buf, sizeof buf, "%.0f", tempo);
        else
            std::snprintf(buf, sizeof buf, "%.2f", tempo);
    } else {
        std::snprintf(buf, sizeof buf, "--");
    }
    g.DrawText(IText(26, tempoColour, "Poppins-SemiBold", EAlign::Near), buf, tempoRect);

    g.DrawLine(kWhite.WithAlpha(40), r.L + 100, r.T + 12, r.L + 100, r.B - 12, nullptr, 1);

    // Key. The name sits high enough that, below it, the relative key and a
    // status of two lines fit while the key is shown, and a status above the
    // progress track while it is detected, each clear of the next.
    g.DrawText(caption, "KEY", IRECT(r.L + 112, r.T + 8, r.R - 106, r.T + 22));
    const IRECT keyRect(r.L + 112, r.T + 15, r.R - 106, r.T + 41);
    if (detect) {
        static const char* const cycling[4] = {"C", "F#", "A", "Eb"};
        const int name = static_cast<int>(Wrap(std::trunc(9 * t), 4));
        const bool odd = Wrap(std::trunc(5 * t), 2) >= 1;
        std::snprintf(buf, sizeof buf, "%s %s", cycling[name], odd ? "maj" : "min");
        g.DrawText(IText(20, kTextBright.WithAlpha(110), "Poppins-SemiBold", EAlign::Near), buf, keyRect);

        const IRECT track(r.L + 112, r.B - 17, r.R - 106, r.B - 13);
        const float X = track.L, W = track.W();
        g.PathRoundRect(track, 2);
        g.PathFill(kTrack);
        if (state == fxp::kListening) {
            const float f = static_cast<float>(Wrap(0.8 * t, 1));
            g.PathRoundRect(IRECT(X + 0.8f * W * f, track.T, X + W * (0.8f * f + 0.2f), track.B), 2);
            g.PathFill(Phone().WithAlpha(200));
            std::snprintf(buf, sizeof buf, "PRESS PLAY - LISTENING...");
        } else {
            const double progress = Clamp01(kd.progress.load(std::memory_order_acquire));
            g.PathRoundRect(IRECT(X, track.T, X + W * static_cast<float>(progress), track.B), 2);
            g.PathFill(IPattern::CreateLinearGradient(X, track.MH(), X + W, track.MH(),
                                                      {{Phone(), 0.f}, {Harmony(), 1.f}}));
            std::snprintf(buf, sizeof buf, "ANALYSING  %d%%", static_cast<int>(progress * 100));
        }
        DrawStatus(g, kTextMid, buf, IRECT(r.L + 112, r.B - 28, r.R - 106, r.B - 16), false);
    } else {
        const int k = KeyIndex(key());
        const bool major = scale() == 0;
        std::snprintf(buf, sizeof buf, "%s %s", nn[k], major ? "major" : "minor");
        g.DrawText(IText(20, kTextBright, "Poppins-SemiBold", EAlign::Near), buf, keyRect);

        std::snprintf(buf, sizeof buf, "relative: %s %s", nn[(k + (major ? 9 : 3)) % 12], major ? "minor" : "major");
        g.DrawText(IText(9.5f, Harmony().WithAlpha(230), "Poppins-Medium", EAlign::Near), buf,
                   IRECT(r.L + 112, r.T + 34.5f, r.R - 106, r.T + 48.5f));

        IColor statusColour = kTextMid;
        if (setByHand()) {
            std::snprintf(buf, sizeof buf, "SET BY HAND");
        } else if (state == fxp::kLocked) {
            const char* suffix = kd.chordTrack.load(std::memory_order_acquire)      ? " - CHORD TRACK"
                                 : kd.sidechainUsed.load(std::memory_order_acquire) ? " - BEAT"
                                 : kd.tunedVocal.load(std::memory_order_acquire)    ? " - TUNED VOCAL"
                                                                                    : " - TIP: BEAT TO SIDECHAIN";
            const double conf = Clamp01(kd.confidence.load(std::memory_order_acquire));
            std::snprintf(buf, sizeof buf, "LOCKED %d%% SURE%s", static_cast<int>(conf * 100 + 0.5), suffix);
            statusColour = Phone();
        } else {
            std::snprintf(buf, sizeof buf, "PRESS DETECT");
        }
        DrawStatus(g, statusColour, buf, IRECT(r.L + 112, r.B - 20, r.R - 106, r.B - 8), true);
    }

    // The DETECT button.
    const IRECT D = DetectRect();
    const double pulse = detect ? 0.5 * std::sin(Wrap(6 * t, kTwoPi)) + 0.5 : 0.0;
    const int a = detectHover ? 110 : std::clamp(static_cast<int>(60 * pulse + 60), 0, 255);
    g.PathRoundRect(D, 12);
    g.PathFill(IPattern::CreateLinearGradient(D.L, D.MH(), D.R, D.MH(),
                                              {{Phone().WithAlpha(a), 0.f}, {Harmony().WithAlpha(a), 1.f}}));
    g.PathRoundRect(D.GetPadded(-0.5f), 12);
    g.PathStroke(kWhite.WithAlpha(detectHover ? 200 : 110), 1);

    // The icon high in the button, the label and KEY + BPM below it, with
    // even space between the three and to the rim.
    const float cx = D.MW(), cy = D.T + 15;
    const double phi = detect ? Wrap(5 * t, kTwoPi) : -0.8;
    g.DrawCircle(kTextBright, cx, cy, 9, nullptr, 1.3f);
    g.DrawCircle(kTextBright.WithAlpha(120), cx, cy, 4, nullptr, 1);
    g.DrawLine(kTextBright, cx, cy, cx + 9 * static_cast<float>(std::cos(phi)), cy + 9 * static_cast<float>(std::sin(phi)),
               nullptr, 1.5f);

    g.DrawText(IText(8.5f, kTextBright, "Poppins-SemiBold", EAlign::Center), detect ? "DETECTING" : "DETECT",
               IRECT(D.L, D.B - 21, D.R, D.B - 7));
    g.DrawText(IText(7.5f, kTextBright.WithAlpha(170), "Poppins-SemiBold", EAlign::Center), "KEY + BPM",
               IRECT(D.L, D.B - 12, D.R, D.B - 2));
}

} // namespace fxui
