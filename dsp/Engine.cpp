/*
 * Runs a stereo chain of effect modules over each host block. The input is cleaned of non-finite
 * samples, passed through a smoothed input gain, metered and, while key detection is listening,
 * fed to the key detector; the dry copy is then kept aside. runChain passes the signal through the
 * modules named by the chain parameters, in order, blending each with its own input. readChain
 * only stages a changed chain in pendingChain; process fades the chain output to dry, and
 * installPending swaps the chain in once the fade reaches zero. The output mixes dry and chain
 * signal through the chain fade, master mix, bypass, output gain and a soft clip, then updates the
 * meters and the scope ring; init must run before process.
 */
#include "Engine.h"

#include <algorithm>
#include <cmath>

#include "DenormalGuard.h"

namespace fxp {

namespace {

constexpr float kModuleMixMs = 30.0f;
constexpr float kGainMs = 20.0f;
constexpr float kMasterMixMs = 25.0f;
constexpr float kBypassMs = 15.0f;
constexpr float kChainFadeSeconds = 0.012f;
constexpr float kSilenceThreshold = 1e-6f;
constexpr float kSilenceHoldSeconds = 3.0f;
constexpr float kKeyFeedThreshold = 0.003f;
constexpr float kSidechainActive = 1e-4f;
constexpr float kMeterDecay = 0.9f;
constexpr float kLevelMatchSeconds = 0.35f;
constexpr float kLevelMatchMinEnergy = 1e-7f;
constexpr float kLevelMatchMinGain = 0.25f;
constexpr float kLevelMatchMaxGain = 4.0f;
constexpr float kClipKnee = 0.89f;
constexpr float kClipRange = 0.11f;

inline float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

inline float softClip(float y) {
    const float a = std::fabs(y);
    if (a < kClipKnee) return y;
    const float c = kClipKnee + kClipRange * pade((a - kClipKnee) / kClipRange);
    return y < 0 ? -c : c;
}

// Sum of squares of both channels over n frames, divided by n (not 2n).
// Four partial sums break the add chain so the loop vectorises.
float energyPerFrame(const float* l, const float* r, int n) {
    // n must be at least 1 or the final division is by zero; runChain is reached only from
    // process, which returns early on n < 1.
    float acc[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) acc[k] += l[i + k] * l[i + k] + r[i + k] * r[i + k];
    for (; i < n; ++i) acc[0] += l[i] * l[i] + r[i] * r[i];
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) / static_cast<float>(n);
}

inline float dbToGain(float dB) { return std::pow(10.0f, dB / 20.0f); }

} // namespace

void Engine::init(float fs, int maxBlock) {
    sampleRate = fs;

    enginePrepare(phone, fs);
    drive.init(fs);
    water.init(fs);
    enginePrepare(air, fs);
    width.init(fs);
    harmony.init(fs);
    mega.init(fs);
    lofi.init(fs);
    doubler.init(fs);
    space.init(fs);
    clarity.init(fs);
    enginePrepare(rider, fs);
    keyDetect.init(fs);

    for (int m = 0; m < kNumModules; ++m) {
        moduleMix[m].setTime(fs, kModuleMixMs);
        moduleMix[m].cur = moduleMix[m].target = 1.0f;
        autoGain[m] = 1.0f;
        preEnergy[m] = postEnergy[m] = 0.0f;
    }
    inputGain.setTime(fs, kGainMs);
    outputGain.setTime(fs, kGainMs);
    masterMix.setTime(fs, kMasterMixMs);
    fxActive.setTime(fs, kBypassMs);
    for (Smoother* s : {&inputGain, &outputGain, &masterMix, &fxActive}) s->cur = s->target = 1.0f;

    // Every work buffer holds at least kMinPreparedBlock samples; process writes n samples into
    // them without a size check, so n must not exceed this size.
    const size_t size = static_cast<size_t>(std::max(maxBlock, kMinPreparedBlock));
    for (std::vector<float>* v : {&workL, &workR, &dryL, &dryR, &tmpL, &tmpR, &scBuf}) v->assign(size, 0.0f);

    chainCount = 0;
    chainFade = 1.0f;
    chainPending = false;
    // At 48 kHz this is 1 / 576 per sample, so a full fade from wet to dry takes 576 samples.
    fadeStep = 1.0f / (kChainFadeSeconds * fs);
    // chainCount is 0 at this point, so installPending resets every module of the first chain.
    pendingCount = wantedChain(pendingChain);
    installPending();

    latency.store(0, std::memory_order_release);
}

// A solo value from 1 to kNumModules overrides the slots and yields that one module. Otherwise
// each slot maps its value to a module, skips 0 and out-of-range values and keeps only the first
// copy of a repeat. For example, slots 3, 0, 3, 5 give the chain 2, 4.
int Engine::wantedChain(int* out) const {
    const int solo = roundHalfAway(param(kSoloEffect)) - 1;
    if (solo >= 0 && solo < kNumModules) {
        out[0] = solo;
        return 1;
    }
    int count = 0;
    for (int j = 0; j < kNumChainSlots; ++j) {
        const int m = roundHalfAway(param(kChainSlot1 + j)) - 1;
        if (m < 0 || m >= kNumModules) continue;
        if (std::find(out, out + count, m) != out + count) continue;
        out[count++] = m;
    }
    return count;
}

void Engine::readChain() {
    int wanted[kMaxChain];
    const int count = wantedChain(wanted);
    // While a change is staged, the comparison is against the staged chain, so a further edit
    // replaces the target without restarting the fade.
    const int* against = chainPending ? pendingChain : chain;
    const int againstCount = chainPending ? pendingCount : chainCount;
    if (count == againstCount && std::equal(wanted, wanted + count, against)) return;
    std::copy(wanted, wanted + count, pendingChain);
    pendingCount = count;
    chainPending = true;
}

void Engine::installPending() {
    // Modules already in the old chain keep their state; only those newly entering are reset.
    bool running[kNumModules] = {};
    for (int k = 0; k < chainCount; ++k) running[chain[k]] = true;
    for (int j = 0; j < pendingCount; ++j) {
        chain[j] = pendingChain[j];
        if (!running[chain[j]]) resetModule(chain[j]);
    }
    chainCount = pendingCount;
    chainPending = false;
    latency.store(0, std::memory_order_release);
}

void Engine::resetModule(int m) {
    switch (m) {
        case kPhone: engineClear(phone); break;
        case kDrive: drive.reset(); break;
        case kWater: engineClear(water); break;
        case kAir: engineClear(air); break;
        case kWidth: width.reset(); break;
        case kHarmony: harmony.reset(); break;
        case kMega: engineClear(mega); break;
        case kLoFi: engineClear(lofi); break;
        case kDoubler: engineClear(doubler); break;
        case kSpace: space.reset(); break;
        case kClarity: clarity.reset(); break;
        case kRider: engineClear(rider); break;
        default: return;
    }
    // Clears the level-match history so that a module entering again starts at unity gain.
    preEnergy[m] = 0.0f;
    postEnergy[m] = 0.0f;
    autoGain[m] = 1.0f;
}

ModCtl Engine::controlsFor(int m) const {
    ModCtl ctl;
    // Knob values from 0 to 100 become 0..1, clamped.
    ctl.k0 = clamp01(param(moduleParam(m, 0)) / 100.0f);
    ctl.k1 = clamp01(param(moduleParam(m, 1)) / 100.0f);
    ctl.k2 = clamp01(param(moduleParam(m, 2)) / 100.0f);
    ctl.style = roundHalfAway(param(styleParam(m)));
    return ctl;
}

void Engine::runModule(int m, float* left, float* right, int n) {
    const ModCtl ctl = controlsFor(m);
    switch (m) {
        case kPhone: phone.update(ctl); phone.process(left, right, n); break;
        case kDrive: drive.update(ctl); drive.process(left, right, n); break;
        case kWater: water.update(ctl); water.process(left, right, n); break;
        case kAir: air.update(ctl); air.process(left, right, n); break;
        case kWidth: width.update(ctl); width.process(left, right, n); break;
        case kHarmony: break; // run by the engine itself, with its blend
        case kMega: mega.update(ctl); mega.process(left, right, n); break;
        case kLoFi: lofi.update(ctl); lofi.process(left, right, n); break;
        case kDoubler: doubler.update(ctl); doubler.process(left, right, n); break;
        case kSpace: space.update(ctl); space.process(left, right, n); break;
        case kClarity: clarity.update(ctl); clarity.process(left, right, n); break;
        case kRider:
            rider.riderStyle = std::clamp(ctl.style, 0, 2);
            // k0 = 0.5 gives a 0 dB target, over a span of -6 to +6 dB; the range runs from 3 to
            // 15 dB.
            rider.targetDb = (ctl.k0 - 0.5f) * 12.0f;
            rider.speed = ctl.k1;
            rider.rangeDb = 3.0f + 12.0f * ctl.k2;
            rider.scInput = sidechain;
            rider.process(left, right, n);
            break;
        default: break;
    }
}

void Engine::runChain(int n) {
    float* wl = workL.data();
    float* wr = workR.data();
    float* tl = tmpL.data();
    float* tr = tmpR.data();
    for (int k = 0; k < chainCount; ++k) {
        const int m = chain[k];
        // HARMONY blends itself with its own mix knob, so the engine's mix and level match are
        // skipped for it.
        if (m == kHarmony) {
            harmony.update(controlsFor(m), roundHalfAway(param(kKey)), roundHalfAway(param(kScale)));
            harmony.process(wl, wr, n, clamp01(param(moduleParam(m, 3)) / 100.0f));
            harmonyPitch.store(harmony.voiced ? harmony.pitch : 0.0f, std::memory_order_release);
            continue;
        }

        moduleMix[m].target = clamp01(param(moduleParam(m, 3)) / 100.0f);
        // The copy is the module's dry signal, both for the blend below and for the level-match
        // energy.
        std::copy(wl, wl + n, tl);
        std::copy(wr, wr + n, tr);
        runModule(m, wl, wr, n);

        float gain = 1.0f;
        if ((kLevelMatchMask >> m) & 1u) {
            // One-pole weight for a 0.35 s time constant, applied once per block: with n = 512 at
            // 48 kHz, a = 1 - e^(-512/16800) ≈ 0.030.
            const float a = 1.0f - std::exp(-static_cast<float>(n) / (kLevelMatchSeconds * sampleRate));
            const float pre = energyPerFrame(tl, tr, n);
            const float post = energyPerFrame(wl, wr, n);
            // Near-silent input leaves the estimates frozen, so the gain does not chase noise; the
            // target is clamped to 0.25..4, that is -12 to +12 dB.
            if (pre > kLevelMatchMinEnergy) {
                preEnergy[m] += (pre - preEnergy[m]) * a;
                postEnergy[m] += (post - postEnergy[m]) * a;
                const float t = std::clamp(std::sqrt((preEnergy[m] + 1e-12f) / (postEnergy[m] + 1e-12f)),
                                           kLevelMatchMinGain, kLevelMatchMaxGain);
                autoGain[m] += (t - autoGain[m]) * a;
            }
            gain = autoGain[m];
        }

        Smoother& mix = moduleMix[m];
        if (mix.cur + (mix.target - mix.cur) * mix.coef == mix.cur) {
            // Settled: every next() of this block would return cur unchanged,
            // so the blend runs with a constant weight (and vectorises).
            const float w = mix.cur;
            for (int i = 0; i < n; ++i) {
                // w = 0 gives the module's input and w = 1 its output times the level-match gain.
                wl[i] = tl[i] + w * (gain * wl[i] - tl[i]);
                wr[i] = tr[i] + w * (gain * wr[i] - tr[i]);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const float w = mix.next();
                wl[i] = tl[i] + w * (gain * wl[i] - tl[i]);
                wr[i] = tr[i] + w * (gain * wr[i] - tr[i]);
            }
        }
    }
}

// Masking the index requires kScopeSize to be a power of two. A null l writes zeros, and the
// release store of the index publishes the relaxed sample stores to a reader that acquires it.
void Engine::writeScope(const float* l, const float* r, int n) {
    int w = scopeWrite.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        scopeRing[w].store(l ? (l[i] + r[i]) * 0.5f : 0.0f, std::memory_order_relaxed);
        w = (w + 1) & (kScopeSize - 1);
    }
    scopeWrite.store(w, std::memory_order_release);
}

void Engine::process(const float* inL, const float* inR, float* outL, float* outR, int n, const float* sc) {
    if (n < 1) return;
    DenormalGuard denormals;

    // A host may hand us NaN or infinity; one such sample would poison every
    // recursive state, so the engine reads non-finite samples as silence.
    if (sc) {
        for (int i = 0; i < n; ++i) scBuf[static_cast<size_t>(i)] = finiteOrZero(sc[i]);
        sc = scBuf.data();
    }
    sidechain = sc;

    // The flag is cleared as it is read, so one request causes a single restart.
    if (keyRestart.exchange(false, std::memory_order_acq_rel)) keyDetect.restart();

    readChain();

    inputGain.target = dbToGain(param(kInput));
    outputGain.target = dbToGain(param(kOutput));
    masterMix.target = std::clamp(param(kMix) / 100.0f, 0.0f, 1.0f);
    fxActive.target = param(kFxBypass) > 0.5f ? 0.0f : 1.0f;

    float* wl = workL.data();
    float* wr = workR.data();
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float g = inputGain.next();
        wl[i] = g * finiteOrZero(inL[i]);
        wr[i] = g * finiteOrZero(inR[i]);
        blockPeak = std::max(blockPeak, std::max(std::fabs(wl[i]), std::fabs(wr[i])));
    }
    inPeak.store(std::max(blockPeak, kMeterDecay * inPeak.load(std::memory_order_acquire)),
                 std::memory_order_release);

    const int keyState = keyDetect.state.load(std::memory_order_acquire);
    // tmpL serves as scratch here; runChain overwrites it later with each module's dry copy.
    if (keyState == kListening || keyState == kAnalysing) {
        float* mono = tmpL.data();
        for (int i = 0; i < n; ++i) mono[i] = (wl[i] + wr[i]) * 0.5f;
        bool scActive = false;
        if (sc) {
            float scPeak = 0.0f;
            for (int i = 0; i < n; ++i) scPeak = std::max(scPeak, std::fabs(sc[i]));
            scActive = scPeak > kSidechainActive;
        }
        const double blockSeconds = static_cast<double>(n) / static_cast<double>(sampleRate);
        if (hostChordRoot >= 0) keyDetect.addChord(hostChordRoot, hostChordMask, blockSeconds);
        // Only blocks above the feed threshold, or with an active sidechain, count toward the
        // analysis time; the first such block moves the state from listening to analysing.
        if (blockPeak > kKeyFeedThreshold || scActive) {
            keyDetect.feed(mono, scActive ? sc : nullptr, n);
            keyDetect.seconds += blockSeconds;
            if (keyDetect.state.load(std::memory_order_acquire) == kListening)
                keyDetect.state.store(kAnalysing, std::memory_order_release);
        }
    }

    const float blockSeconds = static_cast<float>(n) / sampleRate;
    // Any block at or above the threshold resets the silence count.
    silenceSeconds = blockPeak < kSilenceThreshold ? silenceSeconds + blockSeconds : 0.0f;

    std::copy(wl, wl + n, dryL.data());
    std::copy(wr, wr + n, dryR.data());

    // After more than 3 s of silence the chain is skipped and its module states are left
    // untouched, unless a staged change still has to fade and install.
    if (silenceSeconds > kSilenceHoldSeconds && !chainPending) {
        std::fill(outL, outL + n, 0.0f);
        std::fill(outR, outR + n, 0.0f);
        writeScope(nullptr, nullptr, n);
        return;
    }

    runChain(n);

    const float* dl = dryL.data();
    const float* dr = dryR.data();
    bool pending = chainPending;
    // Once a pending chain is installed part-way through a block, the chain
    // output of this block still belongs to the old chain; fading it back in
    // would replay the old sound and then jump to the new chain's output at
    // the next block. Hold the fade at dry until the new chain has run.
    bool installedThisBlock = false;
    float outBlockPeak = 0.0f;
    float sumSq = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (pending) {
            // The fade falls toward dry; the staged chain is installed at the sample where it
            // reaches zero.
            chainFade -= fadeStep;
            if (chainFade <= 0.0f) {
                chainFade = 0.0f;
                installPending();
                pending = false;
                installedThisBlock = true;
            }
        } else if (chainFade < 1.0f && !installedThisBlock) {
            chainFade = std::min(chainFade + fadeStep, 1.0f);
        }
        const float f = chainFade;
        // A smoothstep of the linear fade: f = 0.25 gives 0.15625, and f = 0.5 gives 0.5.
        const float s = f * f * (3.0f - 2.0f * f);
        const float m = masterMix.next();
        const float a = fxActive.next();
        const float g = outputGain.next();

        // The blends nest in this order: chain fade, then master mix, then bypass, each measured
        // against the same dry sample, before the output gain and the clip.
        float yl = dl[i] + s * (wl[i] - dl[i]);
        yl = dl[i] + m * (yl - dl[i]);
        yl = dl[i] + a * (yl - dl[i]);
        yl = softClip(g * yl);
        float yr = dr[i] + s * (wr[i] - dr[i]);
        yr = dr[i] + m * (yr - dr[i]);
        yr = dr[i] + a * (yr - dr[i]);
        yr = softClip(g * yr);

        outL[i] = yl;
        outR[i] = yr;
        outBlockPeak = std::max(outBlockPeak, std::max(std::fabs(yl), std::fabs(yr)));
        sumSq += yl * yl + yr * yr;
    }

    outPeak.store(std::max(outBlockPeak, kMeterDecay * outPeak.load(std::memory_order_acquire)),
                  std::memory_order_release);
    // The RMS is taken over both channels (2n samples) and smoothed per block, keeping 0.7 of the
    // previous value.
    outRms.store(0.7f * outRms.load(std::memory_order_acquire) + 0.3f * std::sqrt(sumSq / (2.0f * n)),
                 std::memory_order_release);
    writeScope(outL, outR, n);
}

} // namespace fxp
