// The idle tick and the key hand-over: a key the detector locks reaches the
// Key and Scale parameters unless the user chose them by hand.
#include <chrono>

#include "EditorHooks.h"
#include "Zarvelo.h"
#include "igraphics/IGraphics.h"

void Zarvelo::OnIdle() {
    const int latency = engine.latency.load(std::memory_order_acquire);
    if (latency != GetLatency()) SetLatency(latency);

    const int seq = engine.keyDetect.resultSeq.load(std::memory_order_acquire);
    if (seq == keySeqSeen) return;
    // Consumed before anything else is tested: a result that arrives while
    // the key is set by hand, or that names no key, is never applied later,
    // not even once DETECT clears the mark.
    keySeqSeen = seq;
    const int key = engine.keyDetect.key.load(std::memory_order_acquire);
    const int scale = engine.keyDetect.scale.load(std::memory_order_acquire);
    if (keySetByHand || key < 0) return;

    // Both writes reach OnParamChangeUI as if from the editor; the flag
    // tells them apart from the user's own choice.
    writingDetectedKey = true;
    WriteParam(kKey, key);
    WriteParam(kScale, scale);
    writingDetectedKey = false;
    RefreshUI();
}

void Zarvelo::OnParamChangeUI(int index, iplug::EParamSource source) {
    if ((index == kKey || index == kScale) && source == iplug::kUI && !writingDetectedKey) keySetByHand = true;
    if (fxplug::ShownByUnboundControls(index)) {
        if (iplug::igraphics::IGraphics* ui = GetUI()) ui->SetAllControlsDirty();
    }
}

void Zarvelo::StartKeyDetect() {
    keySetByHand = false;
    engine.keyRestart.store(true, std::memory_order_release);
    listenStart = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count()) /
                  1e9;
}
