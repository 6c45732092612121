// zarvelo-vis-snapshot: draws the visualiser's thirteen scenes with sound
// into PNG files, with no window and no host. For each scene the demo voice
// plays through that module alone (an empty chain for the scene of no
// module), and a frame is drawn after every block of about a frame's length,
// as the window redraws at its frame rate, until the moment of the picture.
//
// Usage: zarvelo-vis-snapshot [--scale S] [--seconds T] [--fonts DIR] --out DIR
// writes DIR/vis-<scene>.png (phone, drive, ..., rider, none), the
// visualiser over the editor's backdrop at S physical pixels per design
// unit, T seconds into the voice (2.6 by default).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Ctx.h"
#include "Engine.h"
#include "EngineDefaults.h"
#include "FXBackground.h"
#include "FXVisualizer.h"
#include "Palette.h"
#include "Tables.h"
#include "TestSignals.h"
#include "igraphics/IGraphicsHeadless.h"

namespace {

constexpr float kFs = 48000;
// 1066 samples: one frame of the editor's 45 per second.
constexpr int kBlock = 1066;
constexpr int kVisW = 470, kVisH = 342;

int Usage() {
    std::fprintf(stderr, "usage: zarvelo-vis-snapshot [--scale S] [--seconds T] [--fonts DIR] --out DIR\n");
    return 2;
}

std::string FileName(int m) {
    std::string s = fxui::IsModule(m) ? fxp::Mods().m[m].name : "none";
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Snapshot(int m, double scale, double seconds, const std::string& fonts, const std::string& path) {
    auto engine = std::make_unique<fxp::Engine>();
    fxp::setDefaultParams(*engine);
    engine->setParam(kKey, 9);
    engine->setParam(kScale, 1);
    engine->setParam(kChainSlot1, fxui::IsModule(m) ? static_cast<float>(m + 1) : 0.f);
    engine->init(kFs, kBlock);

    fxui::Ctx ctx;
    ctx.focused = [m] { return m; };
    ctx.soloModule = [] { return -1; };
    ctx.inChain = [m](int k) { return k == m; };

    iplug::igraphics::IGraphicsHeadless g(nullptr, kVisW, kVisH, 45);
    g.SetResourcePath(fonts);
    g.SetPlatformWindowScale(static_cast<float>(scale));
    g.LoadFont("Poppins-SemiBold", "Poppins-SemiBold.ttf");
    g.LoadFont("DMMono", "DMMono-Medium.ttf");
    const iplug::igraphics::IRECT all(0, 0, kVisW, kVisH);
    g.AttachControl(new fxui::FXBackground(all, ctx, fxui::kAccent));
    g.AttachControl(new fxui::FXVisualizer(all, ctx, engine.get()));

    const sig::Buffer voice = sig::demoVoice(kFs);
    const size_t end = std::min(voice.size(), static_cast<size_t>(seconds * kFs));
    std::vector<float> l(kBlock), r(kBlock);
    for (size_t at = 0; at + kBlock <= end; at += kBlock) {
        std::copy(voice.begin() + static_cast<long>(at), voice.begin() + static_cast<long>(at + kBlock), l.begin());
        r = l;
        engine->process(l.data(), r.data(), l.data(), r.data(), kBlock, nullptr);
        g.Frame();
    }
    return g.WritePNG(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::string out, fonts = ZARVELO_FONTS_DIR;
    double scale = 1, seconds = 2.6;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--out") out = v;
        else if (a == "--fonts") fonts = v;
        else if (a == "--scale") scale = std::atof(v.c_str());
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else return Usage();
    }
    if (out.empty() || argc % 2 == 0 || !(scale >= 0.25 && scale <= 4) || !(seconds >= 0 && seconds <= 60))
        return Usage();
    for (int m = -1; m < fxp::kNumModules; ++m) {
        const std::string path = out + "/vis-" + FileName(m) + ".png";
        if (!Snapshot(m, scale, seconds, fonts, path)) {
            std::fprintf(stderr, "zarvelo-vis-snapshot: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
