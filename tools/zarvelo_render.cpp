// Renders audio through the built Zarvelo bundle, loaded with dlopen and
// driven only through the VST 3 interfaces, as a DAW drives it.
//
//   zarvelo-render [--plugin BUNDLE] (--in FILE | --demo-voice SECONDS) [--out FILE]
//                  [--side FILE] [--block N] [--rate HZ] [--64] [--tempo BPM]
//                  [--set NAME=VALUE ...] [--chain NAME,NAME,...]
//                  [--state-in FILE] [--state-out FILE] [--preset NAME] [--preset-file FILE]
//                  [--list-params] [--dump-params] [--print-edits]
//
// --preset loads a factory preset by its name and --preset-file a user preset
// file (those the plug-in saves, see the help), both with the plug-in's own
// preset code writing through the VST 3 controller, after --state-in and
// before --set. --print-edits lists the gestures the plug-in sent to the host
// (begin, perform, end) while rendering.
//
// NAME is a parameter's title or its index; VALUE a plain value ("-6", "35")
// or a display text ("LO-FI", "Minor"). The host context offers a run loop
// whose 20 ms timers run on the rendered time line.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChainRules.h"
#include "FactoryPresetValues.h"
#include "ParamPort.h"
#include "PresetFile.h"
#include "TestSignals.h"
#include "WavFile.h"
#include "ZvHost.h"

namespace {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// Decoded audio with one vector per channel; frames() is the length of channel 0, or 0 when there
// are no channels, as when neither --in nor --demo-voice was given.
struct Audio {
    int rate = 0;
    std::vector<std::vector<float>> ch;
    size_t frames() const { return ch.empty() ? 0 : ch[0].size(); }
};

// Reads a WAV or any other libsndfile format as floats, keeps only mono or stereo, and splits the
// interleaved samples into per-channel vectors.
bool readWav(const std::string& path, Audio& a, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        // The file is not open yet, so sf_strerror(nullptr) reports the error of the failed open
        // itself.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > 2) {
        sf_close(f);
        error = path + ": only mono and stereo files are supported";
        return false;
    }
    // Interleaved layout: frame i of channel c sits at i * channels + c, so a stereo file of 1000
    // frames needs 2000 floats here.
    std::vector<float> inter(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(f, inter.data(), info.frames);
    sf_close(f);
    a.rate = info.samplerate;
    // Channels are sized by the frames actually read (got), not by info.frames, so a short read
    // gives shorter channels rather than trailing zeros.
    a.ch.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(got)));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c)
            a.ch[static_cast<size_t>(c)][static_cast<size_t>(i)] = inter[static_cast<size_t>(i * info.channels + c)];
    return true;
}

// Reads the whole file as bytes; it fails only when the file cannot be opened.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Truncates any existing file; success is the stream's state after flush, which covers both the
// write and the flush.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f.flush());
}

// Resolves the running executable through /proc/self/exe, falling back to argv0, and goes up two
// folders: /x/build/bin/zarvelo-render gives /x/build/Zarvelo.vst3.
std::string defaultBundle(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = argv0;
    return (exe.parent_path().parent_path() / "Zarvelo.vst3").string();
}

// A parameter by title or index; -1 when there is none.
int paramId(const zvhost::Plugin& p, const std::string& name) {
    // The title is tried first, so a parameter whose title is made of digits wins over the same
    // text read as an index.
    const int byName = p.findParam(name);
    if (byName >= 0) return byName;
    char* end = nullptr;
    const long idx = std::strtol(name.c_str(), &end, 10);
    // The whole text must be a non-negative integer below the controller's parameter count; that
    // index is returned as the ParamID itself.
    if (end && *end == 0 && !name.empty() && idx >= 0 && idx < p.controller->getParameterCount())
        return static_cast<int>(idx);
    return -1;
}

// A plain number, or a display text the plug-in itself maps to a value.
bool normalizedFor(zvhost::Plugin& p, int id, const std::string& text, double& normalized) {
    // Numeric path: the whole text must parse and be finite, and the plug-in turns the plain value
    // into a normalised one ("-6" is handed over as plain -6).
    char* end = nullptr;
    const double plain = std::strtod(text.c_str(), &end);
    if (end && *end == 0 && !text.empty() && std::isfinite(plain)) {
        normalized = p.controller->plainParamToNormalized(static_cast<vst::ParamID>(id), plain);
        return true;
    }
    // Text path: up to 127 bytes, each widened to one char16 unit, so only ASCII text matches; the
    // zero-initialised array keeps the string terminated.
    vst::String128 s{};
    size_t i = 0;
    for (; i < text.size() && i < 127; ++i) s[i] = static_cast<unsigned char>(text[i]);
    return p.controller->getParamValueByString(static_cast<vst::ParamID>(id), s, normalized) == sb::kResultOk;
}

// With values false, prints each parameter's description with its default turned into a plain
// value; with values true, prints its current plain value and display text. Both are
// tab-separated, one parameter per line.
void listParams(zvhost::Plugin& p, bool values) {
    for (const zvhost::ParamDesc& d : p.params()) {
        const double def = p.controller->normalizedParamToPlain(d.id, d.defaultNormalized);
        if (values)
            std::printf("%u\t%s\t%.10g\t%s\n", d.id, d.title.c_str(), p.getPlain(d.id), p.display(d.id).c_str());
        else
            std::printf("%u\t%s\tunits=\"%s\"\tsteps=%d\tdefault=%g%s\n", d.id, d.title.c_str(), d.units.c_str(),
                        d.stepCount, def, (d.flags & vst::ParameterInfo::kIsBypass) ? "\tbypass" : "");
    }
}

// The plug-in's parameters as a host edits them: plain values converted by
// the plug-in, set on the controller and sent with the next block.
class HostParamPort final : public fxplug::ParamPort {
public:
    // Lets the plug-in's own preset code read and write parameters through the host's Plugin; it
    // holds a reference, so plug must outlive it.
    explicit HostParamPort(zvhost::Plugin& plug) : plug(plug) {}
    double Value(int index) const override { return plug.getPlain(static_cast<vst::ParamID>(index)); }
    void Write(int index, double plain) override { plug.setPlain(static_cast<vst::ParamID>(index), plain); }

private:
    zvhost::Plugin& plug;
};

// One line per recorded handler call in the order received; perform values use %.17g so the double
// reads back exactly, and a restart prints its flags.
void printEdits(const zvhost::RecordingHandler& handler) {
    for (const auto& e : handler.events) {
        switch (e.kind) {
            case zvhost::RecordingHandler::kBegin: std::printf("begin\t%u\n", e.id); break;
            case zvhost::RecordingHandler::kPerform: std::printf("perform\t%u\t%.17g\n", e.id, e.value); break;
            case zvhost::RecordingHandler::kEnd: std::printf("end\t%u\n", e.id); break;
            case zvhost::RecordingHandler::kRestart: std::printf("restart\t%g\n", e.value); break;
        }
    }
}

// Returns 2 so main can pass it straight through as the exit status for bad arguments.
int usage() {
    std::fprintf(stderr,
                 "usage: zarvelo-render [--plugin BUNDLE] (--in FILE | --demo-voice SECONDS) [--out FILE]\n"
                 "                      [--side FILE] [--block N] [--rate HZ] [--64] [--tempo BPM]\n"
                 "                      [--set NAME=VALUE ...] [--chain NAME,NAME,...]\n"
                 "                      [--state-in FILE] [--state-out FILE] [--preset NAME] [--preset-file FILE]\n"
                 "                      [--list-params] [--dump-params] [--print-edits]\n"
                 "The plug-in keeps user presets (files for --preset-file) in $HOME/%s/.\n",
                 fxplug::PresetFolderBelowHome().c_str());
    return 2;
}

} // namespace

// Order of work: parse arguments, load the bundle, create the instance, restore state, apply
// presets and --set, build the input, render block by block, then write audio and state and print
// reports.
int main(int argc, char** argv) {
    std::string bundle = defaultBundle(argv[0]);
    std::string inPath, outPath, sidePath, stateIn, stateOut, presetName, presetFile;
    int block = 512, rate = 0;
    double demoSeconds = 0, tempo = 120;
    bool use64 = false, list = false, dump = false, edits = false;
    std::vector<std::pair<std::string, std::string>> sets;
    // Flag options take no value; every other option takes the next argument through next(), and a
    // missing value ends in usage().
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // next() advances i itself, so the loop's own ++i steps past the consumed value.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--64") use64 = true;
        else if (a == "--list-params") list = true;
        else if (a == "--dump-params") dump = true;
        else if (a == "--print-edits") edits = true;
        else if (a == "--help" || a == "-h") return usage();
        else if (!(v = next())) return usage();
        else if (a == "--plugin") bundle = v;
        else if (a == "--in") inPath = v;
        else if (a == "--out") outPath = v;
        else if (a == "--side") sidePath = v;
        else if (a == "--block") block = std::atoi(v);
        else if (a == "--rate") rate = std::atoi(v);
        else if (a == "--tempo") tempo = std::atof(v);
        else if (a == "--demo-voice") demoSeconds = std::atof(v);
        else if (a == "--state-in") stateIn = v;
        else if (a == "--state-out") stateOut = v;
        else if (a == "--preset") presetName = v;
        else if (a == "--preset-file") presetFile = v;
        else if (a == "--set") {
            // Splits at the first '=', so the value may itself contain '=': "Gain=-6" becomes
            // ("Gain", "-6").
            const char* eq = std::strchr(v, '=');
            if (!eq) return usage();
            sets.emplace_back(std::string(v, eq), std::string(eq + 1));
        } else if (a == "--chain") {
            // Each comma-separated name becomes a "Chain Slot k" setting for slots 1 to 8, so
            // "Drive,Phone" sets slots 1 and 2; names beyond the eighth are dropped and an empty
            // entry gives an empty value.
            std::string s = v;
            int slot = 1;
            for (size_t pos = 0; pos <= s.size() && slot <= 8; ++slot) {
                const size_t comma = s.find(',', pos);
                sets.emplace_back("Chain Slot " + std::to_string(slot), s.substr(pos, comma - pos));
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
        } else return usage();
    }
    // Block sizes outside 1 to 65536 are rejected before anything is loaded.
    if (block < 1 || block > 65536) return usage();

    std::string error;
    zvhost::Module module;
    if (!module.load(bundle, error)) {
        std::fprintf(stderr, "zarvelo-render: %s\n", error.c_str());
        return 1;
    }
    zvhost::HostContext host;
    zvhost::Plugin plug;
    if (!plug.create(module.factory(), &host, error)) {
        std::fprintf(stderr, "zarvelo-render: %s\n", error.c_str());
        return 1;
    }
    // Edits the plug-in reports to the host are queued for the processor with the next block, as a
    // DAW plays back recorded automation.
    plug.handler.forwardTo = &plug.pending;
    // Listing happens before any state, preset or --set is applied, so it shows the defaults.
    if (list) {
        listParams(plug, false);
        return 0;
    }

    // State is restored first so that presets and --set then override it.
    if (!stateIn.empty()) {
        std::vector<uint8_t> bytes;
        if (!readFile(stateIn, bytes) || !plug.loadState(bytes)) {
            std::fprintf(stderr, "zarvelo-render: cannot restore the state from %s\n", stateIn.c_str());
            return 1;
        }
    }
    HostParamPort params(plug);
    if (!presetName.empty()) {
        const int index = fxplug::FindFactoryPreset(presetName);
        // An unknown name yields index -1 and thus no chain; both that case and a failed write
        // give exit status 2.
        const auto chain = index >= 0 ? fxplug::WriteFactoryPresetValues(params, index) : std::nullopt;
        if (!chain) {
            std::fprintf(stderr, "zarvelo-render: no factory preset is named '%s'\n", presetName.c_str());
            return 2;
        }
        fxplug::SetChain(params, *chain);
    }
    // A preset file is applied after the factory preset, so its values win where both set one.
    if (!presetFile.empty() && !fxplug::ApplyPresetFile(presetFile, params)) {
        std::fprintf(stderr, "zarvelo-render: %s is not a readable preset file\n", presetFile.c_str());
        return 1;
    }
    // Settings apply in command-line order, so a later --set of the same parameter wins; each is
    // set on the controller and also queued for the first processed block.
    for (const auto& [name, value] : sets) {
        const int id = paramId(plug, name);
        double n = 0;
        if (id < 0 || !normalizedFor(plug, id, value, n)) {
            std::fprintf(stderr, "zarvelo-render: cannot set '%s' to '%s'\n", name.c_str(), value.c_str());
            return 2;
        }
        plug.controller->setParamNormalized(static_cast<vst::ParamID>(id), n);
        plug.queueChange(static_cast<vst::ParamID>(id), n);
    }

    Audio in, side;
    if (!inPath.empty()) {
        if (!readWav(inPath, in, error)) {
            std::fprintf(stderr, "zarvelo-render: %s\n", error.c_str());
            return 1;
        }
    } else if (demoSeconds > 0) {
        // The synthetic singer in A minor, as the engine demo uses.
        in.rate = rate > 0 ? rate : 48000;
        sig::VoiceOptions vo;
        vo.seed = 3;
        // Samples wanted: 2.5 seconds at 48000 Hz gives 120000.
        const size_t want = static_cast<size_t>(demoSeconds * in.rate);
        std::vector<float> voice;
        // The phrase count doubles until the voice is long enough or reaches 1024 phrases; the
        // resize then trims it or pads it with silence.
        for (int phrases = 1; voice.size() < want && phrases <= 1024; phrases *= 2)
            voice = sig::voice(static_cast<float>(in.rate), sig::melodyInKey(9, 1, phrases, 11), vo);
        voice.resize(want, 0.0f);
        in.ch.push_back(std::move(voice));
    }
    if (!sidePath.empty() && !readWav(sidePath, side, error)) {
        std::fprintf(stderr, "zarvelo-render: %s\n", error.c_str());
        return 1;
    }
    // --rate wins even over a file's own rate; the file is not resampled, its samples are just
    // played at that rate.
    if (rate <= 0) rate = in.rate > 0 ? in.rate : 48000;

    // With no input, frames is 0, and nothing is configured or processed.
    const size_t frames = in.frames();
    std::vector<float> outL(frames), outR(frames);
    if (frames > 0) {
        const bool useSide = !side.ch.empty();
        // The side-chain layout has a stereo main input: a mono file then
        // feeds both of its channels, as a DAW routes a mono track.
        const int mainCh = useSide ? 2 : static_cast<int>(in.ch.size());
        if (!plug.configure(mainCh, useSide, rate, block, use64) || !plug.start()) {
            std::fprintf(stderr, "zarvelo-render: the plug-in refused the processing set-up\n");
            return 1;
        }
        // The side-chain, two channels long enough for the main input.
        std::vector<std::vector<float>> sc;
        if (useSide) {
            // The side-chain is padded with silence or cut to the main input's length; a mono file
            // fills both channels because the source index is capped at the last channel.
            sc.assign(2, std::vector<float>(frames, 0.0f));
            for (int c = 0; c < 2; ++c) {
                const auto& src = side.ch[std::min<size_t>(static_cast<size_t>(c), side.ch.size() - 1)];
                std::copy_n(src.begin(), std::min(src.size(), frames), sc[static_cast<size_t>(c)].begin());
            }
        }
        std::vector<std::vector<double>> in64, sc64, out64;
        if (use64) {
            // For --64 the input is copied into doubles and the output is converted back to float
            // after rendering.
            for (auto& c : in.ch) in64.emplace_back(c.begin(), c.end());
            for (auto& c : sc) sc64.emplace_back(c.begin(), c.end());
            out64.assign(2, std::vector<double>(frames, 0.0));
        }
        vst::ProcessContext ctx{};
        ctx.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid;
        ctx.sampleRate = rate;
        ctx.tempo = tempo;
        // Full blocks, then a shorter last one: 1000 frames at block 512 are processed as 512 and
        // then 488.
        for (size_t pos = 0; pos < frames; pos += static_cast<size_t>(block)) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - pos));
            ctx.projectTimeSamples = static_cast<sb::int64>(pos);
            bool ok;
            if (use64) {
                // in64.back() is the second channel of a stereo input, or channel 0 again for
                // mono, so a mono input feeds both channel pointers.
                const double* ip[2] = {in64[0].data() + pos, in64.back().data() + pos};
                const double* sp[2] = {useSide ? sc64[0].data() + pos : nullptr,
                                       useSide ? sc64[1].data() + pos : nullptr};
                double* op[2] = {out64[0].data() + pos, out64[1].data() + pos};
                ok = plug.process64(ip, useSide ? sp : nullptr, op, n, &ctx);
            } else {
                const float* ip[2] = {in.ch[0].data() + pos, in.ch.back().data() + pos};
                const float* sp[2] = {useSide ? sc[0].data() + pos : nullptr, useSide ? sc[1].data() + pos : nullptr};
                float* op[2] = {outL.data() + pos, outR.data() + pos};
                ok = plug.process(ip, useSide ? sp : nullptr, op, n, &ctx);
            }
            if (!ok) {
                std::fprintf(stderr, "zarvelo-render: process failed at frame %zu\n", pos);
                return 1;
            }
            // Advances the simulated run loop by the block's duration; 512 frames at 48000 Hz is
            // about 10.67 ms, so a 20 ms timer fires roughly every second block.
            host.runLoop.advance(1000.0 * n / rate);
        }
        if (use64)
            for (size_t i = 0; i < frames; ++i) {
                outL[i] = static_cast<float>(out64[0][i]);
                outR[i] = static_cast<float>(out64[1][i]);
            }
        plug.stop();
    }

    if (!outPath.empty()) {
        // --out without any input is a usage error (status 2) rather than an empty file.
        if (frames == 0) {
            std::fprintf(stderr, "zarvelo-render: no input to render (--in or --demo-voice)\n");
            return 2;
        }
        if (!wavfile::writeStereo(outPath, outL, outR, rate)) {
            std::fprintf(stderr, "zarvelo-render: cannot write %s\n", outPath.c_str());
            return 1;
        }
        float peak = 0;
        // The peak is taken over both output channels and reported on stderr together with the
        // plug-in's latency.
        for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        std::fprintf(stderr, "zarvelo-render: %zu frames at %d Hz, latency %u, out peak %.3f -> %s\n", frames, rate,
                     plug.processor->getLatencySamples(), peak, outPath.c_str());
    }
    if (!stateOut.empty()) {
        const std::vector<uint8_t> bytes = plug.saveState();
        // An empty saved state counts as a failure, just as a failed write does.
        if (bytes.empty() || !writeFile(stateOut, bytes)) {
            std::fprintf(stderr, "zarvelo-render: cannot save the state to %s\n", stateOut.c_str());
            return 1;
        }
    }
    // Dumped after rendering, so the values include --set and any edits the plug-in made while
    // processing.
    if (dump) listParams(plug, true);
    if (edits) printEdits(plug.handler);
    return 0;
}
