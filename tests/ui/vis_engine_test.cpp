// The visualiser driven by the real engine: the demo voice (the synthetic
// singer of the render tool) goes through each module's chain block by
// block, a frame is drawn after every block, and the scene must follow the
// sound: the scope is the engine's newest output, the scene moves with it,
// and the meters of HARMONY, STEREO, CLARITY and RIDER show what the
// modules publish.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine.h"
#include "EngineDefaults.h"
#include "Tables.h"
#include "TestSignals.h"
#include "VisFixture.h"

namespace vistest {
namespace {

constexpr float kFs = 48000;
constexpr int kBlock = 512;

class VisEngineTest : public VisTest {
protected:
    // Every module at its defaults, the chain holding module m alone.
    void Prepare(int m) {
        fxp::setDefaultParams(*engine);
        engine->setParam(kKey, 9);
        engine->setParam(kScale, 1);
        engine->setParam(kChainSlot1, static_cast<float>(m + 1));
        engine->init(kFs, kBlock);
        focus = m;
        chained = m;
    }

    // Runs the voice through the engine; after each block draws a frame and
    // hands (a copy of) it to check with the block's end time in seconds.
    void Run(const sig::Buffer& in, const std::function<void(const std::vector<Call>&, double)>& check) {
        std::vector<float> l(kBlock), r(kBlock);
        for (size_t at = 0; at + kBlock <= in.size(); at += kBlock) {
            std::copy(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + kBlock), l.begin());
            std::copy(l.begin(), l.end(), r.begin());
            engine->process(l.data(), r.data(), l.data(), r.data(), kBlock, nullptr);
            for (int i = 0; i < kBlock; ++i) history.push_back(0.5f * (l[i] + r[i]));
            const std::vector<Call> frame = Frame();
            check(frame, static_cast<double>(at + kBlock) / kFs);
        }
    }

    // Whether scene m, drawn from the current state, differs from the same
    // scene drawn over a silent scope (the state is put back afterwards).
    bool SceneMoves(int m) {
        const Saved saved = Snapshot();
        const std::vector<Call> withSound = Scene(m);
        Restore(saved);
        FillScope([](int) { return 0.f; });
        const std::vector<Call> silent = Scene(m);
        Restore(saved);
        if (withSound.size() != silent.size()) return true;
        for (size_t i = 0; i < silent.size(); ++i) {
            for (int k = 0; k < 6; ++k)
                if (std::fabs(withSound[i].a[k] - silent[i].a[k]) > 1.f) return true;
            if (std::fabs(withSound[i].thickness - silent[i].thickness) > 0.5f) return true;
        }
        return false;
    }

    struct Saved {
        float scope[FXVisualizer::kScopeLength];
        FXVisualizer::Particle particles[FXVisualizer::kNumParticles];
    };
    Saved Snapshot() const {
        Saved s;
        std::copy(std::begin(vis->scope), std::end(vis->scope), s.scope);
        std::copy(std::begin(vis->particles), std::end(vis->particles), s.particles);
        return s;
    }
    void Restore(const Saved& from) {
        std::copy(std::begin(from.scope), std::end(from.scope), vis->scope);
        std::copy(std::begin(from.particles), std::end(from.particles), vis->particles);
    }

    std::vector<float> history;
};

TEST_F(VisEngineTest, EverySceneFollowsTheDemoVoice) {
    const sig::Buffer voice = sig::demoVoice(kFs);
    for (int m = 0; m < fxp::kNumModules; ++m) {
        SCOPED_TRACE(fxp::Mods().m[m].name);
        engine = std::make_unique<fxp::Engine>();
        vis = std::make_unique<FXVisualizer>(kVisRect, ctx, engine.get());
        history.clear();
        Prepare(m);
        int loud = 0, moved = 0, glowing = 0;
        Run(voice, [&](const std::vector<Call>& calls, double) {
            // The scope is the engine's newest 1024 output samples.
            const size_t n = history.size();
            for (int i = 0; i < FXVisualizer::kScopeLength; ++i) {
                const float want = n + i >= 1024 ? history[n - 1024 + i] : 0.f;
                ASSERT_EQ(vis->scope[i], want) << i;
            }
            EXPECT_EQ(Texts(calls)[0], fxp::Mods().m[m].name);
            EXPECT_EQ(Texts(calls)[2], "LIVE IN CHAIN");
            if (engine->outRms.load() > 0.02f) {
                ++loud;
                moved += SceneMoves(m);
                const int glow = PaintedPaths(calls)[3].paint.pattern.GetStop(0).mColor.A;
                EXPECT_EQ(glow, static_cast<int>(30 + 50 * vis->level));
                glowing += glow > 30;
            }
        });
        ASSERT_GT(loud, 100);
        EXPECT_GT(moved, loud * 9 / 10) << moved << " of " << loud;
        EXPECT_GT(glowing, loud * 9 / 10) << glowing << " of " << loud;
    }
}

TEST_F(VisEngineTest, HarmonyNamesTheSungNote) {
    static const char* const names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    Prepare(5);
    // When each note of the melody starts and ends.
    std::vector<std::pair<double, double>> spans;
    double t = 0;
    const auto melody = sig::demoMelody();
    for (const auto& note : melody) {
        spans.push_back({t, t + note.seconds});
        t += note.seconds;
    }
    int inNote = 0, named = 0;
    Run(sig::demoVoice(kFs), [&](const std::vector<Call>& calls, double now) {
        std::string sung;
        for (const auto& s : Texts(calls))
            if (s.rfind("SINGING ", 0) == 0) sung = s;
        const float pitch = engine->harmonyPitch.load();
        if (pitch <= 1.f) {
            EXPECT_EQ(sung, "");
            return;
        }
        const int n = static_cast<int>(std::lround(pitch));
        char want[32];
        std::snprintf(want, sizeof want, "SINGING %s%d", names[n % 12], n / 12 - 1);
        EXPECT_EQ(sung, want);
        // Well inside a held note, the text names the melody's note.
        for (size_t k = 0; k < melody.size(); ++k) {
            if (melody[k].midi < 0 || now < spans[k].first + 0.12 || now > spans[k].second - 0.03) continue;
            ++inNote;
            char note[32];
            std::snprintf(note, sizeof note, "SINGING %s%d", names[melody[k].midi % 12], melody[k].midi / 12 - 1);
            named += sung == note;
        }
    });
    ASSERT_GT(inNote, 50);
    EXPECT_GT(named, inNote * 9 / 10) << named << " of " << inNote;
}

TEST_F(VisEngineTest, RiderReadoutIsTheModulesGain) {
    Prepare(11);
    engine->setParam(moduleParam(11, 0), 100);  // TARGET +6 dB: the gain has somewhere to go
    std::vector<std::string> seen;
    Run(sig::demoVoice(kFs), [&](const std::vector<Call>&, double) {
        const float gain = engine->rider.gainDb.load();
        char want[24];
        std::snprintf(want, sizeof want, "%+.1f dB", static_cast<double>(gain));
        const auto texts = Texts(rec.calls);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), want);
        // The cap stands where the gain puts it.
        const auto rects = rec.Of(Op::PathRoundRect);
        const float yc = kArea.MH() - 0.5f * std::clamp(gain / 15.f, -1.f, 1.f) * (kArea.H() - 20);
        EXPECT_NEAR(rects.back().rect.MH(), yc, 1e-3f);
        if (seen.empty() || seen.back() != want) seen.push_back(want);
    });
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(VisEngineTest, ClarityBarsFollowTheCuts) {
    Prepare(10);
    engine->setParam(moduleParam(10, 1), 100);  // DEPTH
    engine->setParam(moduleParam(10, 2), 100);  // SENSE
    int cutting = 0;
    Run(sig::demoVoice(kFs), [&](const std::vector<Call>&, double) {
        // The scene's twelve rounded rectangles and eight texts come last.
        auto rects = rec.Of(Op::PathRoundRect);
        auto texts = Texts(rec.calls);
        ASSERT_GE(rects.size(), 12u);
        ASSERT_GE(texts.size(), 8u);
        rects.erase(rects.begin(), rects.end() - 12);
        texts.erase(texts.begin(), texts.end() - 8);
        bool any = false;
        for (int b = 0; b < 4; ++b) {
            const float d = engine->clarity.bandCutDb[b].load();
            const IRECT& card = rects[3 * b].rect;
            const IRECT& bar = rects[3 * b + 2].rect;
            EXPECT_NEAR(bar.H(), std::clamp(d / 12.f, 0.f, 1.f) * (card.H() - 40), 1e-3f) << b;
            char want[16];
            std::snprintf(want, sizeof want, "-%.1f dB", static_cast<double>(d));
            EXPECT_EQ(texts[2 * b + 1], d > 0.2f ? want : "clean") << b;
            any |= d > 0.2f;
        }
        cutting += any;
    });
    EXPECT_GT(cutting, 20);
}

TEST_F(VisEngineTest, StereoShowsWidthAndCorrelation) {
    Prepare(4);
    engine->setParam(moduleParam(4, 1), 90);  // WIDTH
    std::vector<std::string> seen;
    Run(sig::demoVoice(kFs), [&](const std::vector<Call>&, double) {
        const fxp::Width& w = engine->width;
        const float corr = w.sxy.load() / std::sqrt(w.sxx.load() * w.syy.load() + 1e-12f);
        char want[32];
        std::snprintf(want, sizeof want, "CORR %+.2f", static_cast<double>(corr));
        EXPECT_EQ(Texts(rec.calls).back(), want);
        EXPECT_GE(corr, -1.001f);
        EXPECT_LE(corr, 1.001f);
        const auto ellipse = rec.Of(Op::PathEllipse);
        ASSERT_EQ(ellipse.size(), 1u);
        EXPECT_NEAR(ellipse[0].a[2] / ellipse[0].a[3], 0.55f + 1.3f * 0.9f, 1e-4f);
        if (seen.empty() || seen.back() != want) seen.push_back(want);
    });
    EXPECT_GT(seen.size(), 5u);
}

} // namespace
} // namespace vistest
