// zarvelo-snapshot: draws the editor of a given state into a PNG file, with
// no window and no host: the layout the plug-in opens with, drawn by the
// window's own renderer.
//
// Usage: zarvelo-snapshot [--preset NAME|INDEX] [--focus MODULE] [--set INDEX=VALUE ...]
//                         [--scale S] [--frames N] [--fonts DIR] --out FILE.png
// --preset loads a factory preset (by name or index), --focus shows a
// module's panel (by name or id, after the preset), --set writes a
// parameter's plain value, --scale draws at S physical pixels per design
// unit, --frames runs N frames before the picture so that animations
// settle, --fonts names the folder of the font files (by default the built
// bundle's resources, else the source tree's fonts).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "Presets.h"
#include "Tables.h"
#include "Zarvelo.h"
#include "igraphics/IGraphicsHeadless.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zarvelo-snapshot [--preset NAME|INDEX] [--focus MODULE] [--set INDEX=VALUE ...]\n"
                 "                        [--scale S] [--frames N] [--fonts DIR] --out FILE.png\n");
    return 2;
}

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A whole decimal number, or false.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool SameName(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

int FindPreset(const std::string& s) {
    int i;
    if (ParseInt(s, i)) return i >= 0 && i < fxp::kNumPresets ? i : -1;
    for (i = 0; i < fxp::kNumPresets; ++i)
        if (SameName(fxp::Presets().p[i].name, s)) return i;
    return -1;
}

int FindModule(const std::string& s) {
    int m;
    if (ParseInt(s, m)) return m >= 0 && m < fxp::kNumModules ? m : -1;
    for (m = 0; m < fxp::kNumModules; ++m)
        if (SameName(fxp::Mods().m[m].name, s)) return m;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    std::string preset, focus, out, fonts;
    std::vector<std::pair<int, double>> sets;
    double scale = 1.0;
    int frames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--preset") preset = v;
        else if (a == "--focus") focus = v;
        else if (a == "--out") out = v;
        else if (a == "--fonts") fonts = v;
        else if (a == "--scale") {
            char* end = nullptr;
            scale = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !(scale >= 0.25 && scale <= 4.0)) {
                std::fprintf(stderr, "zarvelo-snapshot: --scale takes 0.25 .. 4\n");
                return 2;
            }
        } else if (a == "--frames") {
            if (!ParseInt(v, frames) || frames < 0 || frames > 100000) {
                std::fprintf(stderr, "zarvelo-snapshot: --frames takes 0 .. 100000\n");
                return 2;
            }
        } else if (a == "--set") {
            const size_t eq = v.find('=');
            int index;
            char* end = nullptr;
            const double value = eq == std::string::npos ? 0.0 : std::strtod(v.c_str() + eq + 1, &end);
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), index) || index < 0 || index >= kNumParams ||
                end == v.c_str() + eq + 1 || *end != '\0') {
                std::fprintf(stderr, "zarvelo-snapshot: --set takes INDEX=VALUE with INDEX 0 .. %d\n", kNumParams - 1);
                return 2;
            }
            sets.emplace_back(index, value);
        } else return Usage();
    }
    if (out.empty()) return Usage();
    if (fonts.empty()) fonts = IsDir(ZARVELO_BUNDLE_RESOURCES) ? ZARVELO_BUNDLE_RESOURCES : ZARVELO_FONTS_DIR;
    for (const char* f : {"Poppins-Medium.ttf", "Poppins-SemiBold.ttf", "DMMono-Medium.ttf", "Pacifico-Regular.ttf"}) {
        struct stat st;
        if (stat((fonts + "/" + f).c_str(), &st) != 0)
            std::fprintf(stderr, "zarvelo-snapshot: warning: %s/%s is missing\n", fonts.c_str(), f);
    }

    auto* plug = new Zarvelo(iplug::InstanceInfo{});
    if (!preset.empty()) {
        const int p = FindPreset(preset);
        if (p < 0) {
            std::fprintf(stderr, "zarvelo-snapshot: no factory preset \"%s\"\n", preset.c_str());
            plug->release();
            return 2;
        }
        plug->LoadFactoryPreset(p);
    }
    for (const auto& [index, value] : sets) plug->SetParamFromUI(index, value);
    if (!focus.empty()) {
        const int m = FindModule(focus);
        if (m < 0) {
            std::fprintf(stderr, "zarvelo-snapshot: no module \"%s\"\n", focus.c_str());
            plug->release();
            return 2;
        }
        plug->focusedModule = m;
    }

    bool ok;
    {
        // As the editor opens in a host: the plug-in's own layout hook.
        iplug::igraphics::IGraphicsHeadless g(plug, kEditorWidth, kEditorHeight, kEditorFps);
        g.SetResourcePath(fonts);
        g.SetPlatformWindowScale(static_cast<float>(scale));
        plug->SetUI(&g);
        plug->mLayoutFunc(&g);
        g.SyncControlsWithParams();
        for (int f = 0; f < frames; ++f) g.Frame();
        g.Render();
        ok = g.WritePNG(out.c_str());
        plug->SetUI(nullptr);
    }
    plug->release();
    if (!ok) {
        std::fprintf(stderr, "zarvelo-snapshot: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
