// Renders the built-in synthetic demo voice through the engine with a chain
// and knob values from the command line, writes the dry and processed audio
// as WAV files and prints the meters.
//
//   zarvelo-engine-render [--out DIR] [--rate HZ] [--block N] [--seconds S]
//                         [--chain DRIVE,PHONE,...] [--set INDEX=VALUE ...]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "EngineDefaults.h"
#include "Tables.h"
#include "TestSignals.h"
#include "WavFile.h"

namespace {

int moduleByName(const std::string& name) {
    for (int m = 0; m < fxp::kNumModules; ++m)
        if (name == fxp::Mods().m[m].name) return m;
    return -1;
}

// It returns 2 so that main can end with `return usage()` and give the same exit status as the
// other argument errors.
int usage() {
    std::fprintf(stderr,
                 "usage: zarvelo-engine-render [--out DIR] [--rate HZ] [--block N] [--seconds S]\n"
                 "                             [--chain NAME,NAME,...] [--set INDEX=VALUE ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string outDir = "out";
    int rate = 48000, block = 512;
    float seconds = 8.0f;
    std::vector<int> chain;
    std::vector<std::pair<int, float>> sets;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argv entry by moving i forward, so the outer loop skips the value. At the
        // end of argv it returns null.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = (a == "--out" || a == "--rate" || a == "--block" || a == "--seconds" || a == "--chain" ||
                         a == "--set")
                            ? value()
                            : nullptr;
        if (a == "--help") return usage();
        // A flag that is not recognised also leaves v null, so it ends here just like a known flag
        // that has no value.
        if (!v) return usage();
        if (a == "--out") outDir = v;
        else if (a == "--rate") rate = std::atoi(v);
        else if (a == "--block") block = std::atoi(v);
        else if (a == "--seconds") seconds = static_cast<float>(std::atof(v));
        else if (a == "--chain") {
            std::string s = v;
            size_t pos = 0;
            // Splits on commas. For "DRIVE,PHONE" the first pass finds the comma at 5 and takes
            // "DRIVE", then pos becomes 6. The second pass finds npos, takes "PHONE" and breaks. A
            // trailing comma gives an empty name, which is looked up like any other.
            while (pos <= s.size()) {
                const size_t comma = s.find(',', pos);
                const std::string name = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                const int m = moduleByName(name);
                if (m < 0) {
                    std::fprintf(stderr, "unknown module '%s'\n", name.c_str());
                    return 2;
                }
                chain.push_back(m);
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
        } else if (a == "--set") {
            const char* eq = std::strchr(v, '=');
            if (!eq) return usage();
            // atoi stops at the '=', so "3=0.5" gives the pair (3, 0.5f). Pairs are applied in the
            // order given, so if an index is repeated the last value wins.
            sets.emplace_back(std::atoi(v), static_cast<float>(std::atof(eq + 1)));
        }
    }
    if (rate < 1000 || block < 1 || block > 4096 || chain.size() > 8 || seconds <= 0) return usage();

    auto engine = std::make_unique<fxp::Engine>();
    fxp::setDefaultParams(*engine);
    // Chain slots are written before the --set values, so a --set on a slot index overrides
    // --chain. Each module index is stored one higher than its position in fxp::Mods().
    for (size_t j = 0; j < chain.size(); ++j) engine->setParam(kChainSlot1 + static_cast<int>(j), chain[j] + 1.0f);
    for (auto [index, val] : sets) {
        if (index < 0 || index >= kNumParams) {
            std::fprintf(stderr, "parameter index %d out of range\n", index);
            return 2;
        }
        engine->setParam(index, val);
    }
    // The engine is prepared for at least kMinPreparedBlock frames, but process() below is still
    // called in chunks of the requested block size.
    engine->init(static_cast<float>(rate), std::max(block, fxp::kMinPreparedBlock));

    // A melody in A minor, sung, long enough for the requested time.
    sig::VoiceOptions vo;
    vo.seed = 3;
    auto dry = sig::voice(static_cast<float>(rate), sig::melodyInKey(9, 1, 64, 11), vo);
    // Cuts the voice to seconds*rate samples or pads it with zeros. For example, 8 s at 48000 Hz
    // gives 384000 samples.
    dry.resize(static_cast<size_t>(seconds * rate), 0.0f);
    std::vector<float> outL(dry.size()), outR(dry.size());
    for (size_t i = 0; i < dry.size(); i += static_cast<size_t>(block)) {
        // The last chunk may be short. One second at 48000 Hz with blocks of 512 gives 93 full
        // blocks (47616 samples) and a final block of 384.
        const int n = static_cast<int>(std::min<size_t>(block, dry.size() - i));
        // The mono dry signal is fed to both the left and right inputs.
        engine->process(&dry[i], &dry[i], &outL[i], &outR[i], n, nullptr);
    }

    std::string chainName;
    // Module names are joined with "+", and spaces and slashes are then replaced so the result can
    // be used inside a file name.
    for (int m : chain) chainName += (chainName.empty() ? "" : "+") + std::string(fxp::Mods().m[m].name);
    if (chainName.empty()) chainName = "empty";
    for (char& c : chainName)
        if (c == ' ' || c == '/') c = '_';
    std::error_code ec;
    // The error_code overload does not throw. If the directory cannot be made, that only shows up
    // when the WAV writes below fail.
    std::filesystem::create_directories(outDir, ec);
    const std::string dryPath = outDir + "/demo-dry.wav";
    const std::string wetPath = outDir + "/demo-" + chainName + ".wav";
    if (!wavfile::writeStereo(dryPath, dry, dry, rate) || !wavfile::writeStereo(wetPath, outL, outR, rate)) {
        std::fprintf(stderr, "could not write WAV files to %s\n", outDir.c_str());
        return 1;
    }
    // The meters are atomics that the engine updated while processing. They are read once, after
    // the last block.
    std::printf("chain %-30s in peak %.3f  out peak %.3f  out rms %.4f  -> %s\n", chainName.c_str(),
                engine->inPeak.load(), engine->outPeak.load(), engine->outRms.load(), wetPath.c_str());
    return 0;
}
