// The key panel: its texts (tempo, key with its relative key, the status
// line in each detector state), the detection animation and the DETECT
// button as drawn, the press that starts a detection, hover, and the redraw
// decision that draws an idle panel only when something shown changed.
#include "FXKeyPanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

// Module colours 0 and 5 carry the panel's accents in these tests: the locked status and each
// gradient's first stop use colour 0, while the relative key and each gradient's last stop use
// colour 5.
const IColor kPhone = fxui::moduleColour[0];
const IColor kHarmony = fxui::moduleColour[5];
// The panel is 344 by 64 units. The tests expect the tempo column at x 582..664, the middle column
// at 680..806 and the button at the right.
const IRECT kPanel(568, 12, 912, 76);
// The DETECT button of that panel.
const IRECT kDetect(816, 22, 902, 66);

// The panel reads tempo, detection start, key, scale and the by-hand flag through callbacks on
// this fixture's fields, and its clock through t. A test changes what is shown by assigning a
// field and then drawing or running a frame.
class KeyPanelTest : public UiTest {
protected:
    // The base set-up runs first, so the drawing context and plugin exist before the panel is
    // built on the plugin's engine.
    void SetUp() override {
        UiTest::SetUp();
        // Text measured as the window measures it, so that the recording
        // is what the window draws.
        ASSERT_TRUE(LoadEditorFonts()) << "the editor's fonts in " ZARVELO_FONTS_DIR;
        // The detect callback counts presses and stamps start with the current clock t. A press
        // therefore makes the detection age zero at that moment.
        panel = new fxui::FXKeyPanel(
            kPanel, &plug->engine, [this] { return tempo; }, [this] { return start; },
            [this] {
                ++detects;
                start = t;
            },
            [this] { return key; }, [this] { return scale; }, [this] { return byHand; });
        // The panel's clock is replaced by t, so every time-dependent pose comes from a value the
        // test sets.
        panel->now = [this] { return t; };
        g->AttachControl(panel, -1, "");
        // Every test starts locked with confidence 0.857, which the status shows as 86%.
        State(fxp::kLocked);
        Detector().confidence.store(0.857f);
    }
    fxp::KeyDetect& Detector() { return plug->engine.keyDetect; }
    void State(int s) { Detector().state.store(s); }
    // Draws the panel alone and returns its text calls in drawing order. At rest they run: BPM
    // caption, tempo, KEY caption, key name, relative key, one or two status lines, then the
    // button's label and sub-label. That is why tests index them as 1, 3, 4 and from 5.
    std::vector<RecordingBackend::Call> Texts() {
        DrawOnly(*panel);
        return rec.Of(Op::DrawText);
    }
    std::vector<std::string> Strings() {
        std::vector<std::string> out;
        for (const auto& c : Texts()) out.push_back(c.str);
        return out;
    }
    // One frame of the drawing context; true when it drew the panel.
    bool Frame() {
        // The recording is cleared first, so each frame's calls stand alone. A frame counts as
        // drawn only when the context reports exactly one control drawn.
        rec.Reset();
        g->OnFrame();
        return g->LastFrameDraws() == 1;
    }

    fxui::FXKeyPanel* panel = nullptr;
    double t = 1000;  // seconds of the panel's clock
    // -10 puts the last press 1010 s before the default clock, far outside the after-press window,
    // so a fresh fixture shows the steady tempo.
    double start = -10;
    double tempo = 120;
    int key = 0, scale = 0;
    bool byHand = false;
    int detects = 0;
};

// The cases fix the format: two decimals after rounding, with ".00" dropped. So 120.004 and
// 119.996 both show "120", while 120.006 shows "120.01". Values at or below 1, non-finite ones and
// very large ones such as 21474837 show "--".
TEST_F(KeyPanelTest, TempoTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double bpm;
        const char* text;
    } cases[] = {
        {120, "120"},     {128.5, "128.50"}, {120.004, "120"}, {119.996, "120"}, {120.006, "120.01"},
        {1.01, "1.01"},   {1, "--"},         {0.5, "--"},      {0, "--"},        {-120, "--"},
        {std::nan(""), "--"}, {inf, "--"},   {-inf, "--"},     {1e300, "--"},    {21474837, "--"},
        {960, "960"},
    };
    for (const auto& c : cases) {
        tempo = c.bpm;
        const auto texts = Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[1].str, c.text) << c.bpm;
        EXPECT_EQ(texts[1].text.mFGColor, fxui::kTextBright);
        EXPECT_FLOAT_EQ(texts[1].text.mSize, 26);
        // The tempo box stays fixed whatever the number's width.
        EXPECT_EQ(texts[1].rect, IRECT(582, 32, 664, 68));
        // Every frame of such a state decides without an undefined conversion.
        panel->IsDirty();
    }
}

// For 1.2 s after a press, the tempo shows 60 plus the whole part of 97 t mod 120, dimmed to alpha
// 140; here that is 60 + 64 = 124. At an age of exactly 1.2, the real tempo returns at full alpha.
TEST_F(KeyPanelTest, TempoScrambledForAMomentAfterDetect) {
    t = 1000.25;  // 97 t mod 120 = 64.25
    const struct {
        double age;
        const char* text;
        int alpha;
    } cases[] = {{0, "124", 140}, {1.19, "124", 140}, {1.2, "120", 255}, {5, "120", 255}};
    for (const auto& c : cases) {
        // Start is set back by the age, so the clock stays fixed and only the time since the press
        // varies.
        start = t - c.age;
        const auto texts = Texts();
        EXPECT_EQ(texts[1].str, c.text) << c.age;
        EXPECT_EQ(texts[1].text.mFGColor, fxui::kTextBright.WithAlpha(c.alpha)) << c.age;
    }
    // The number runs through 60..179 as time goes by.
    for (double dt = 0; dt < 3; dt += 0.0137) {
        t = 5000 + dt;
        start = t;
        const int n = std::stoi(Texts()[1].str);
        EXPECT_GE(n, 60);
        EXPECT_LE(n, 179);
    }
}

// The relative minor of a major key lies nine semitones up, and the relative major of a minor key
// three up. So E major gives C# minor, and B minor gives D major.
TEST_F(KeyPanelTest, KeyAndRelativeKey) {
    const struct {
        int key, scale;
        const char *text, *relative;
    } cases[] = {
        {0, 0, "C major", "relative: A minor"},  {9, 1, "A minor", "relative: C major"},
        {11, 1, "B minor", "relative: D major"}, {4, 0, "E major", "relative: C# minor"},
        {3, 0, "Eb major", "relative: C minor"}, {6, 1, "F# minor", "relative: A major"},
        // Reduced into 0..11 before the name is looked up.
        {12, 0, "C major", "relative: A minor"}, {-1, 0, "B major", "relative: Ab minor"},
        {INT_MIN, 1, "E minor", "relative: G major"}, {INT_MAX, 0, "G major", "relative: E minor"},
    };
    // Extreme keys are reduced first: INT_MIN leaves -8 modulo 12, which reduces to 4, E, while
    // INT_MAX leaves 7, G.
    for (const auto& c : cases) {
        key = c.key;
        scale = c.scale;
        const auto texts = Texts();
        // Nine texts: the five of the left and middle columns, the locked tip status broken in
        // two, and the button's two.
        ASSERT_EQ(texts.size(), 9u);  // the status on two lines
        EXPECT_EQ(texts[2].str, "KEY");
        EXPECT_EQ(texts[3].str, c.text);
        EXPECT_EQ(texts[3].rect, IRECT(680, 27, 806, 53));
        EXPECT_EQ(texts[3].text.mFGColor, fxui::kTextBright);
        EXPECT_FLOAT_EQ(texts[3].text.mSize, 20);
        EXPECT_EQ(texts[4].str, c.relative);
        EXPECT_EQ(texts[4].rect, IRECT(680, 46.5f, 806, 60.5f));
        EXPECT_EQ(texts[4].text.mFGColor, kHarmony.WithAlpha(230));
        EXPECT_STREQ(texts[4].text.mFont, "Poppins-Medium");
        EXPECT_FLOAT_EQ(texts[4].text.mSize, 9.5f);
        panel->IsDirty();
    }
}

// The table fixes the status priority. A key set by hand overrides every detector state, and an
// idle or unknown state asks for a press. A locked state names its source: chord track first, then
// beat when the sidechain is used, then tuned vocal, else the sidechain tip. Confidence is held
// within 0..1 (NaN counting as 0) and rounded to a whole percent.
TEST_F(KeyPanelTest, StatusLine) {
    const double nan = std::nan("");
    // A status too wide for one line breaks (at "\n") after its separator.
    const struct {
        int state;
        float confidence;
        bool chord, sidechain, tuned, byHand;
        const char* text;
        IColor colour;
    } cases[] = {
        {fxp::kLocked, 0.857f, true, false, false, false, "LOCKED 86% SURE - CHORD TRACK", kPhone},
        {fxp::kLocked, 0.857f, true, true, true, false, "LOCKED 86% SURE - CHORD TRACK", kPhone},
        {fxp::kLocked, 0.857f, false, true, true, false, "LOCKED 86% SURE - BEAT", kPhone},
        {fxp::kLocked, 0.857f, false, false, true, false, "LOCKED 86% SURE - TUNED VOCAL", kPhone},
        {fxp::kLocked, 0.857f, false, false, false, false, "LOCKED 86% SURE -\nTIP: BEAT TO SIDECHAIN", kPhone},
        {fxp::kLocked, 0.845f, false, false, false, false, "LOCKED 85% SURE -\nTIP: BEAT TO SIDECHAIN", kPhone},
        {fxp::kLocked, 1.f, false, false, false, false, "LOCKED 100% SURE -\nTIP: BEAT TO SIDECHAIN", kPhone},
        // Confidence no detector reports: bounded before it becomes a number.
        {fxp::kLocked, 7.f, false, false, false, false, "LOCKED 100% SURE -\nTIP: BEAT TO SIDECHAIN", kPhone},
        {fxp::kLocked, -1.f, false, false, false, false, "LOCKED 0% SURE -\nTIP: BEAT TO SIDECHAIN", kPhone},
        {fxp::kLocked, static_cast<float>(nan), false, false, false, false, "LOCKED 0% SURE -\nTIP: BEAT TO SIDECHAIN",
         kPhone},
        {fxp::kIdle, 0.857f, true, false, false, false, "PRESS DETECT", fxui::kTextMid},
        {fxp::kLocked, 0.857f, true, false, false, true, "SET BY HAND", fxui::kTextMid},
        {fxp::kIdle, 0.f, false, false, false, true, "SET BY HAND", fxui::kTextMid},
        {7, 0.f, false, false, false, false, "PRESS DETECT", fxui::kTextMid},
    };
    for (const auto& c : cases) {
        State(c.state);
        Detector().confidence.store(c.confidence);
        Detector().chordTrack.store(c.chord);
        Detector().sidechainUsed.store(c.sidechain);
        Detector().tunedVocal.store(c.tuned);
        byHand = c.byHand;
        const auto texts = Texts();
        // The status lines come between the relative key and the button's two texts.
        ASSERT_GE(texts.size(), 8u);
        // Five texts come before the status and two after, so n is one or two depending on whether
        // the status broke.
        const size_t n = texts.size() - 7;
        std::string lines;
        for (size_t i = 0; i < n; ++i) {
            const auto& line = texts[5 + i];
            // Lines are rejoined with "\n", so a broken status compares to the table's string,
            // whose "\n" marks where the break must fall.
            lines += (i ? "\n" : "") + line.str;
            EXPECT_EQ(line.text.mFGColor, c.colour) << c.text;
            EXPECT_STREQ(line.text.mFont, "DMMono");
            EXPECT_FLOAT_EQ(line.text.mSize, 8.5f);
            // Each further line moves down 6.5 units within the same 126-wide box.
            EXPECT_EQ(line.rect, IRECT(680, 56, 806, 68).GetTranslated(0, 6.5f * static_cast<float>(i))) << c.text;
        }
        EXPECT_EQ(lines, c.text);
        EXPECT_EQ(texts[5 + n].str, "DETECT");
        panel->IsDirty();
    }
}

// Every state at content scales 1, 1.5 and 2, with the extents the renderer
// measures: no text's ink comes within a unit of another's, nor of the
// button's icon or the progress track; the middle's texts stay between the
// middle's edges, every text in the panel; and each status keeps all its
// words, in DMMono no smaller than 7.
TEST_F(KeyPanelTest, TextsKeepClearOfEachOtherInEveryStateAndScale) {
    // The middle column's horizontal extent over the full panel height; texts starting inside it
    // must also end inside it.
    const IRECT middle(680, kPanel.T, 806, kPanel.B);
    const struct {
        const char* name;
        int state;
        float confidence, progress;
        bool chord, sidechain, tuned, byHand;
        const char* status;
    } cases[] = {
        {"listening", fxp::kListening, 0, 0, false, false, false, false, "PRESS PLAY - LISTENING..."},
        {"analysing", fxp::kAnalysing, 0, 0.5f, false, false, false, false, "ANALYSING  50%"},
        {"analysed", fxp::kAnalysing, 0, 1, false, false, false, false, "ANALYSING  100%"},
        {"chord track", fxp::kLocked, 0.857f, 0, true, false, false, false, "LOCKED 86% SURE - CHORD TRACK"},
        {"beat", fxp::kLocked, 0.857f, 0, false, true, false, false, "LOCKED 86% SURE - BEAT"},
        {"tuned vocal", fxp::kLocked, 0.857f, 0, false, false, true, false, "LOCKED 86% SURE - TUNED VOCAL"},
        {"tip", fxp::kLocked, 0.857f, 0, false, false, false, false, "LOCKED 86% SURE - TIP: BEAT TO SIDECHAIN"},
        // The widest numbers.
        {"sure tip", fxp::kLocked, 1, 0, false, false, false, false, "LOCKED 100% SURE - TIP: BEAT TO SIDECHAIN"},
        {"sure vocal", fxp::kLocked, 1, 0, false, false, true, false, "LOCKED 100% SURE - TUNED VOCAL"},
        {"set by hand", fxp::kLocked, 0.857f, 0, true, false, false, true, "SET BY HAND"},
        {"idle", fxp::kIdle, 0, 0, false, false, false, false, "PRESS DETECT"},
    };
    for (const float s : {1.f, 1.5f, 2.f}) {
        // Each scale changes the widths the renderer measures, so fitting and breaking the status
        // are checked against three sets of extents.
        fonts.SetScale(s);
        for (const auto& c : cases) {
            State(c.state);
            Detector().confidence.store(c.confidence);
            Detector().progress.store(c.progress);
            Detector().chordTrack.store(c.chord);
            Detector().sidechainUsed.store(c.sidechain);
            Detector().tunedVocal.store(c.tuned);
            byHand = c.byHand;
            // Every key and scale at rest; while detecting, over 1.5 s, every
            // name the animation cycles through and the needle all round.
            for (int i = 0; i < 150; ++i) {
                // The key runs through all twelve values and the scale flips every twelve steps,
                // so within 150 steps both scales pass every key.
                key = i % 12;
                scale = i / 12 % 2;
                t = 1000 + 0.01 * i;
                const std::string where =
                    std::string(c.name) + " at scale " + std::to_string(s) + ", step " + std::to_string(i);
                DrawOnly(*panel);
                // Each case stops at its first faulty drawing: one fault, told once.
                bool ok = true;
                // A failure is reported, but the remaining checks of this drawing still run; ok
                // then ends the step loop for this case and scale.
                auto check = [&](bool good, const std::string& what) {
                    if (!good) ADD_FAILURE() << what << ", " << where;
                    ok = ok && good;
                };

                struct Placed {
                    std::string str;
                    IRECT box;
                };
                std::vector<Placed> texts;
                std::string status;
                // Status lines are recognised by their DMMono font and rejoined with spaces, since
                // a break replaces the space after the separator.
                for (const auto& call : rec.Of(Op::DrawText)) {
                    texts.push_back({call.str, Ink(call)});
                    check(!texts.back().box.Empty(), call.str + " draws no ink");
                    if (std::string(call.text.mFont) != "DMMono") continue;
                    status += (status.empty() ? "" : " ") + call.str;
                    check(call.text.mSize >= 7, call.str + " at size " + std::to_string(call.text.mSize));
                }
                // The rejoined status must equal the full text, so fitting may not drop, shorten
                // or reorder a word.
                check(status == c.status, "status \"" + status + "\"");

                // The icon's circles and needle (the lines inside the button),
                // and the middle's track: what the texts keep clear of.
                std::vector<IRECT> shapes;
                for (const auto& call : rec.Of(Op::DrawCircle)) {
                    // Each circle's box grows by half its stroke, so the ink's edge rather than
                    // its centre line is compared.
                    const float r = call.a[2] + 0.5f * call.thickness;
                    shapes.emplace_back(call.a[0] - r, call.a[1] - r, call.a[0] + r, call.a[1] + r);
                }
                for (const auto& call : rec.Of(Op::DrawLine)) {
                    // Only lines starting inside the DETECT button belong to the icon's needle;
                    // the divider at x 668 lies outside and is skipped.
                    if (!kDetect.Contains(call.a[0], call.a[1])) continue;
                    const float w = 0.5f * call.thickness;
                    shapes.emplace_back(std::min(call.a[0], call.a[2]) - w, std::min(call.a[1], call.a[3]) - w,
                                        std::max(call.a[0], call.a[2]) + w, std::max(call.a[1], call.a[3]) + w);
                }
                // Round rects lying between the middle's edges are the progress track and its bar
                // when drawn. The glass spans the whole panel and the button lies right of the
                // middle, so neither is taken.
                for (const auto& call : rec.Of(Op::PathRoundRect))
                    if (call.rect.L >= middle.L && call.rect.R <= middle.R) shapes.push_back(call.rect);
                // The icon alone gives three shapes, its two circles and the needle, so fewer
                // means it was not drawn.
                check(shapes.size() >= 3, "the icon is missing");

                // A unit of clear space on one side or another.
                auto apart = [](const IRECT& a, const IRECT& b) {
                    // Two boxes are apart when one lies at least one unit left of, right of, above
                    // or below the other; sharing an edge fails.
                    return a.R + 1 <= b.L || b.R + 1 <= a.L || a.B + 1 <= b.T || b.B + 1 <= a.T;
                };
                for (size_t j = 0; j < texts.size(); ++j) {
                    const IRECT& a = texts[j].box;
                    check(a.L >= kPanel.L && a.R <= kPanel.R && a.T >= kPanel.T && a.B <= kPanel.B,
                          texts[j].str + " leaves the panel");
                    // A text that starts between the middle's edges is the middle's.
                    if (a.L >= middle.L && a.L < middle.R)
                        check(a.R <= middle.R, texts[j].str + " runs past the middle to " + std::to_string(a.R));
                    // Each pair of texts is checked once, the earlier against the later.
                    for (size_t k = j + 1; k < texts.size(); ++k)
                        check(apart(a, texts[k].box), texts[j].str + " touches " + texts[k].str);
                    for (const IRECT& shape : shapes)
                        check(apart(a, shape), texts[j].str + " touches the shape at " + std::to_string(shape.L) +
                                                   ", " + std::to_string(shape.T));
                }
                // One failing step per case and scale is reported; later steps would mostly repeat
                // it.
                if (!ok) break;
            }
        }
    }
}

// Fitting the status measures and breaks it in place: drawn into the
// window's renderer, no state allocates.
TEST_F(KeyPanelTest, DrawsEveryStateAllocatingNothing) {
    // Drawing goes to the measuring renderer the window uses instead of the recorder, so text
    // measuring and breaking really run. The recorder is put back at the end.
    g->SetBackend(&fonts);
    const struct {
        int state;
        bool chord, byHand;
    } cases[] = {{fxp::kListening, false, false}, {fxp::kAnalysing, false, false}, {fxp::kLocked, true, false},
                 {fxp::kLocked, false, false},    {fxp::kLocked, false, true},     {fxp::kIdle, false, false}};
    for (const auto& c : cases) {
        State(c.state);
        Detector().chordTrack.store(c.chord);
        byHand = c.byHand;
        // The first draw is not counted, which leaves room for one-time setup; only the second,
        // identical draw must allocate nothing.
        panel->Draw(*g);  // whatever a first drawing may set up
        // Allocations are counted from here until the scope ends with this pass of the loop.
        alloc_hook::CountingScope count;
        panel->Draw(*g);
        EXPECT_EQ(count.allocations(), 0u)
            << c.state << (c.chord ? ", chord track" : "") << (c.byHand ? ", by hand" : "");
    }
    g->SetBackend(&rec);
}

TEST_F(KeyPanelTest, ListeningAnimation) {
    State(fxp::kListening);
    byHand = true;  // detection shows over a key set by hand
    t = 0.3;        // names 9 t = 2.7: "A"; 5 t = 1.5: odd, "maj"; sweep 0.8 t = 0.24
    start = -10;
    DrawOnly(*panel);
    const auto texts = rec.Of(Op::DrawText);
    std::vector<std::string> strings;
    for (const auto& c : texts) strings.push_back(c.str);
    // While detecting, the cycling name takes the key's place and no relative key is drawn, so the
    // status is the fifth text. The by-hand flag does not replace the detection status.
    EXPECT_EQ(strings, (std::vector<std::string>{"BPM", "120", "KEY", "A maj", "PRESS PLAY - LISTENING...", "DETECTING",
                                                 "KEY + BPM"}));
    EXPECT_EQ(texts[3].text.mFGColor, fxui::kTextBright.WithAlpha(110));
    // A single-line status box, higher than the locked status's first line at 56..68.
    EXPECT_EQ(texts[4].rect, IRECT(680, 48, 806, 60));
    EXPECT_EQ(texts[4].text.mFGColor, fxui::kTextMid);
    // Glass body and glow, track, sweep, then the button.
    const auto rects = rec.Of(Op::PathRoundRect);
    const auto fills = rec.Of(Op::PathFill);
    // Seven round rects and five fills: the track is the fourth rect, the sweep the fifth, and the
    // button takes the last two.
    ASSERT_EQ(rects.size(), 7u);
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(rects[3].rect, IRECT(680, 59, 806, 63));
    EXPECT_EQ(fills[2].pattern.GetColor(), IColor(255, 30, 34, 58));
    // The sweep starts 0.8 t of the way along the 126-unit track and spans a fifth of it. At t =
    // 0.3 it runs from 680 + 24.19 = 704.19 to 704.19 + 25.2 = 729.39, with corner radius 2.
    EXPECT_NEAR(rects[4].rect.L, 680 + 0.8f * 126 * 0.24f, 1e-3);
    EXPECT_NEAR(rects[4].rect.R, 680 + 126 * (0.8f * 0.24f + 0.2f), 1e-3);
    EXPECT_FLOAT_EQ(rects[4].a[0], 2);
    EXPECT_EQ(fills[3].pattern.GetColor(), kPhone.WithAlpha(200));
    // Cycling names and scales.
    const struct {
        double t;
        const char* text;
    } names[] = {{0.0, "C min"}, {0.12, "F# min"}, {0.21, "F# maj"}, {0.25, "A maj"}, {0.34, "Eb maj"}, {0.45, "C min"}};
    for (const auto& n : names) {
        t = n.t;
        EXPECT_EQ(Strings()[3], n.text) << n.t;
    }
    // The clock's age changes nothing: a time late in a long uptime still
    // cycles (2^33 seconds, where 9 t is far beyond an int).
    t = 8589934592.0 + 0.25;
    EXPECT_EQ(Strings()[3], "A maj");
}

// The bar's right edge is 680 plus 126 times the progress held within 0..1: 0.5 gives 743 and
// 0.999 gives 805.874. The percentage drops the fraction, so 0.999 reads 99%. Out-of-range or NaN
// progress reads 0% or 100%, matching the bar.
TEST_F(KeyPanelTest, AnalysingProgress) {
    State(fxp::kAnalysing);
    const struct {
        float progress;
        float right;
        const char* text;
    } cases[] = {{0.5f, 743, "ANALYSING  50%"}, {0.f, 680, "ANALYSING  0%"}, {0.999f, 805.874f, "ANALYSING  99%"},
                 {1.7f, 806, "ANALYSING  100%"}, {-2.f, 680, "ANALYSING  0%"},
                 {std::numeric_limits<float>::quiet_NaN(), 680, "ANALYSING  0%"}};
    for (const auto& c : cases) {
        Detector().progress.store(c.progress);
        DrawOnly(*panel);
        const auto rects = rec.Of(Op::PathRoundRect);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(rects.size(), 7u);
        EXPECT_EQ(rects[4].rect.L, 680);
        EXPECT_NEAR(rects[4].rect.R, c.right, 1e-3) << c.progress;
        // The gradient spans the whole track at its middle height, 61, so any given x keeps its
        // colour whatever the progress.
        const IPattern& bar = fills[3].pattern;
        EXPECT_EQ(bar.mType, EPatternType::Linear);
        EXPECT_FLOAT_EQ(bar.x1, 680);
        EXPECT_FLOAT_EQ(bar.x2, 806);
        EXPECT_FLOAT_EQ(bar.y1, 61);
        EXPECT_FLOAT_EQ(bar.y2, 61);
        EXPECT_EQ(bar.GetStop(0), (IColorStop{kPhone, 0}));
        EXPECT_EQ(bar.GetStop(1), (IColorStop{kHarmony, 1}));
        EXPECT_EQ(rec.Of(Op::DrawText)[4].str, c.text);
    }
}

TEST_F(KeyPanelTest, DetectButton) {
    // The icon's centre is the button's horizontal middle, 859, above the label.
    const float cx = 859, cy = 37;
    const struct {
        int state;
        double t;
        bool hover;
        int fillAlpha, rimAlpha;
        float needle;
        const char* label;
    } cases[] = {
        {fxp::kLocked, 1000, false, 60, 110, -0.8f, "DETECT"},
        {fxp::kLocked, 1000, true, 110, 200, -0.8f, "DETECT"},
        {fxp::kIdle, 1000, false, 60, 110, -0.8f, "DETECT"},
        // Detecting: the pulse at its top, 5 t as the needle's angle.
        {fxp::kListening, std::numbers::pi / 12, false, 120, 110, static_cast<float>(5 * std::numbers::pi / 12),
         "DETECTING"},
        {fxp::kAnalysing, std::numbers::pi / 4, false, 60, 110, static_cast<float>(5 * std::numbers::pi / 4),
         "DETECTING"},
        {fxp::kAnalysing, std::numbers::pi / 12, true, 110, 200, static_cast<float>(5 * std::numbers::pi / 12),
         "DETECTING"},
    };
    // At rest the fill sits at alpha 60 and the rim at 110, with the needle at -0.8 rad. Hover
    // raises them to 110 and 200 and overrides the detecting pulse, as the hovered analysing case
    // at the pulse's top shows.
    for (const auto& c : cases) {
        State(c.state);
        t = c.t;
        panel->detectHover = c.hover;
        DrawOnly(*panel);
        const auto rects = rec.Of(Op::PathRoundRect);
        const auto fills = rec.Of(Op::PathFill);
        const auto strokes = rec.Of(Op::PathStroke);
        const size_t n = rects.size();
        // The button's last two round rects are its body, with radius 12, and a rim inset by half
        // a unit.
        EXPECT_EQ(rects[n - 2].rect, kDetect);
        EXPECT_FLOAT_EQ(rects[n - 2].a[0], 12);
        EXPECT_EQ(rects[n - 1].rect, kDetect.GetPadded(-0.5f));
        const IPattern& fill = fills.back().pattern;
        EXPECT_EQ(fill.mType, EPatternType::Linear);
        EXPECT_FLOAT_EQ(fill.x1, 816);
        EXPECT_FLOAT_EQ(fill.x2, 902);
        // Both gradient ends lie at y 44, the button's vertical middle, so the gradient runs left
        // to right.
        EXPECT_FLOAT_EQ(fill.y1, 44);
        EXPECT_EQ(fill.GetStop(0).mColor, kPhone.WithAlpha(c.fillAlpha)) << c.t;
        EXPECT_EQ(fill.GetStop(1).mColor, kHarmony.WithAlpha(c.fillAlpha)) << c.t;
        EXPECT_EQ(strokes.back().pattern.GetColor(), fxui::kWhite.WithAlpha(c.rimAlpha));
        EXPECT_FLOAT_EQ(strokes.back().thickness, 1);

        const auto circles = rec.Of(Op::DrawCircle);
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_FLOAT_EQ(circles[0].a[0], cx);
        EXPECT_FLOAT_EQ(circles[0].a[1], cy);
        EXPECT_FLOAT_EQ(circles[0].a[2], 9);
        EXPECT_FLOAT_EQ(circles[0].thickness, 1.3f);
        EXPECT_EQ(circles[0].color, fxui::kTextBright);
        EXPECT_FLOAT_EQ(circles[1].a[2], 4);
        EXPECT_FLOAT_EQ(circles[1].thickness, 1);
        EXPECT_EQ(circles[1].color, fxui::kTextBright.WithAlpha(120));
        const auto lines = rec.Of(Op::DrawLine);
        ASSERT_EQ(lines.size(), 2u);  // the divider, the needle
        EXPECT_EQ(lines[0].color, fxui::kWhite.WithAlpha(40));
        // The divider at x 668 runs from y 24 to 64, between the tempo column and the middle.
        EXPECT_FLOAT_EQ(lines[0].a[0], 668);
        EXPECT_FLOAT_EQ(lines[0].a[1], 24);
        EXPECT_FLOAT_EQ(lines[0].a[3], 64);
        EXPECT_FLOAT_EQ(lines[1].a[0], cx);
        EXPECT_FLOAT_EQ(lines[1].a[1], cy);
        // The needle is as long as the outer circle's radius, 9, and points at the tested angle.
        EXPECT_NEAR(lines[1].a[2], cx + 9 * std::cos(c.needle), 1e-3) << c.t;
        EXPECT_NEAR(lines[1].a[3], cy + 9 * std::sin(c.needle), 1e-3) << c.t;
        EXPECT_FLOAT_EQ(lines[1].thickness, 1.5f);

        const auto texts = rec.Of(Op::DrawText);
        // The button's label and sub-label are the last two texts in every state tested here.
        const auto& label = texts[texts.size() - 2];
        const auto& sub = texts.back();
        EXPECT_EQ(label.str, c.label);
        EXPECT_EQ(label.rect, IRECT(816, 45, 902, 59));
        EXPECT_EQ(label.text.mAlign, EAlign::Center);
        EXPECT_FLOAT_EQ(label.text.mSize, 8.5f);
        EXPECT_EQ(sub.str, "KEY + BPM");
        EXPECT_EQ(sub.rect, IRECT(816, 54, 902, 64));
        EXPECT_EQ(sub.text.mFGColor, fxui::kTextBright.WithAlpha(170));
        EXPECT_FLOAT_EQ(sub.text.mSize, 7.5f);
        for (const auto& call : rec.calls) EXPECT_FALSE(call.hasBlend);
    }
}

TEST_F(KeyPanelTest, GlassAndCaptions) {
    DrawOnly(*panel);
    const auto rects = rec.Of(Op::PathRoundRect);
    EXPECT_EQ(rects[0].rect, kPanel);
    EXPECT_FLOAT_EQ(rects[0].a[0], 14);
    // The glow is the second fill, a gradient starting at module colour 0 with alpha 26.
    EXPECT_EQ(rec.Of(Op::PathFill)[1].pattern.GetStop(0).mColor, kPhone.WithAlpha(26));
    const auto texts = rec.Of(Op::DrawText);
    EXPECT_EQ(texts[0].str, "BPM");
    EXPECT_EQ(texts[0].rect, IRECT(582, 20, 664, 34));
    EXPECT_EQ(texts[2].rect, IRECT(680, 20, 806, 34));
    // Both captions share font, size, colour and left alignment.
    for (int i : {0, 2}) {
        EXPECT_STREQ(texts[static_cast<size_t>(i)].text.mFont, "Poppins-SemiBold");
        EXPECT_FLOAT_EQ(texts[static_cast<size_t>(i)].text.mSize, 9);
        EXPECT_EQ(texts[static_cast<size_t>(i)].text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(texts[static_cast<size_t>(i)].text.mAlign, EAlign::Near);
    }
}

TEST_F(KeyPanelTest, OnlyAPressOnDetectStartsADetection) {
    const struct {
        float x, y;
        int detects;
    } cases[] = {{700, 40, 0}, {816, 22, 1}, {901.9f, 65.9f, 1}, {902, 40, 0}, {850, 66, 0}, {815.9f, 40, 0},
                 {850, 40, 1}};
    // A press counts inside the button's rect with its left and top edges included and its right
    // and bottom edges excluded. So 816, 22 and 901.9, 65.9 start a detection, while x 902, y 66
    // and x 815.9 do not.
    for (const auto& c : cases) {
        detects = 0;
        Click(c.x, c.y);
        EXPECT_EQ(detects, c.detects) << c.x << ", " << c.y;
    }
    // Any button: the panel is bound to no parameter, so a right press reaches it.
    detects = 0;
    RightClick(850, 40);
    EXPECT_EQ(detects, 1);
    // The press also produces no host parameter event.
    EXPECT_TRUE(HostEvents().empty());
}

TEST_F(KeyPanelTest, DetectPressStartsThePluginsDetection) {
    // Wiring in the plugin's own start shows what a press does there: the by-hand key is dropped,
    // keyRestart is raised and the listening start is stamped.
    panel->startDetect = [this] { plug->StartKeyDetect(); };
    plug->keySetByHand = true;
    plug->engine.keyRestart.store(false);
    Click(850, 40);
    EXPECT_FALSE(plug->keySetByHand);
    EXPECT_TRUE(plug->engine.keyRestart.load());
    EXPECT_GT(plug->listenStart, 0);
}

TEST_F(KeyPanelTest, HoverFollowsTheButtonOnly) {
    // Hover tracks the button only. Moving elsewhere in the panel, leaving the panel, or the mouse
    // leaving the window each clear it.
    Hover(850, 40);
    EXPECT_TRUE(panel->detectHover);
    Hover(700, 40);
    EXPECT_FALSE(panel->detectHover);
    Hover(850, 40);
    g->OnMouseOut();
    EXPECT_FALSE(panel->detectHover);
    Hover(850, 40);
    Hover(10, 700);  // outside the panel
    EXPECT_FALSE(panel->detectHover);
}

TEST_F(KeyPanelTest, IdlePanelRedrawsOnlyWhenWhatItShowsChanges) {
    // The first frame draws because nothing has been shown yet; after that, an unchanged idle
    // panel draws nothing.
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(Frame());
    // Each change is shown once: the next frame draws and the one after does not. Changed texts,
    // status, hover and an explicit SetDirty all count; the last change turns the shown tempo from
    // "121.50" to "--".
    const std::function<void()> changes[] = {
        [this] { key = 5; },
        [this] { scale = 1; },
        [this] { byHand = true; },
        [this] { tempo = 121; },
        [this] { tempo = 121.5; },
        [this] { Detector().confidence.store(0.9f); },
        [this] { State(fxp::kIdle); },
        [this] { Hover(850, 40); },
        [this] { g->OnMouseOut(); },
        [this] { panel->SetDirty(false); },
        [this] { tempo = std::numeric_limits<double>::infinity(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_TRUE(Frame()) << i;
        EXPECT_FALSE(Frame()) << i;
    }
    // What the display rounds away, or a clock that moves, draws nothing.
    const std::function<void()> nothing[] = {
        [this] { tempo = std::numeric_limits<double>::quiet_NaN(); },
        [this] { t += 100; },
        [this] { Detector().progress.store(0.3f); },
    };
    for (size_t i = 0; i < std::size(nothing); ++i) {
        nothing[i]();
        EXPECT_FALSE(Frame()) << i;
    }
}

TEST_F(KeyPanelTest, RedrawsEveryFrameWhileDetectingAndJustAfterAPress) {
    // The first frame is drawn and discarded, so the counts start from a panel already shown.
    Frame();
    State(fxp::kListening);
    // While listening or analysing, every frame draws, since the animation follows the clock.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Frame());
    State(fxp::kAnalysing);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Frame());
    // Back to the state drawn before the detection: drawn again once, so
    // that no frame of the animation stays on screen.
    State(fxp::kLocked);
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // A press: redrawn for 1.4 s although the detector has not moved.
    Click(850, 40);
    // Ages step by 0.1 up to 1.3, all inside the redraw window.
    for (double age = 0; age < 1.39; age += 0.1) {
        t = start + age;
        EXPECT_TRUE(Frame()) << age;
    }
    // The still state after the animation is drawn once, even though it is
    // the same state as before the press.
    t = start + 1.41;
    // Just past the window, one more frame draws the settled tempo, and then drawing stops.
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
}

} // namespace
} // namespace uitest
