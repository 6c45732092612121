/*
 * Supplies the default hooks, which do nothing or pass through, builds one parameter per
 * configured slot, and saves or restores the parameter values as doubles in index order. A default
 * ProcessBlock copies the first two input channels to the outputs.
 */
#include "IPluginBase.h"

#include <algorithm>
#include <cstring>

namespace iplug {

IPluginBase::IPluginBase(const Config& c)
    : mChannelIO(c.channelIOStr ? c.channelIOStr : ""),
      mHasUI(c.plugHasUI),
      mHostResize(c.plugHostResize),
      mEditorWidth(c.plugWidth),
      mEditorHeight(c.plugHeight),
      mMinWidth(c.plugMinWidth),
      mMaxWidth(c.plugMaxWidth),
      mMinHeight(c.plugMinHeight),
      mMaxHeight(c.plugMaxHeight) {
    // A negative parameter count gives no parameters rather than a failed reserve.
    const int n = std::max(0, c.nParams);
    mParams.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) mParams.push_back(std::make_unique<IParam>());
}

IPluginBase::~IPluginBase() = default;

void IPluginBase::OnParentWindowResize(int, int) {}
void IPluginBase::OnParamChangeUI(int, EParamSource) {}
bool IPluginBase::ConstrainEditorResize(int&, int&) const { return true; }
bool IPluginBase::SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
int IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
void IPluginBase::OnIdle() {}
void IPluginBase::OnReset() {}

void IPluginBase::ProcessBlock(sample** inputs, sample** outputs, int nFrames) {
    if (nFrames <= 0) return;
    // memmove allows output buffers that alias their inputs; it needs at least two buffers on each
    // side.
    for (int c = 0; c < 2; ++c) std::memmove(outputs[c], inputs[c], sizeof(sample) * static_cast<size_t>(nFrames));
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
    for (const auto& p : mParams) {
        const double v = p->Value();
        chunk.Put(&v);
    }
    // False only when the chunk is still empty, e.g. no parameters and nothing written before.
    return chunk.Size() > 0;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
    int pos = startPos;
    for (const auto& p : mParams) {
        double v = 0;
        pos = chunk.Get(&v, pos);
        // Values already read keep their new settings, and no notification is sent.
        if (pos < 0) return -1;
        p->Set(v);
    }
    // Notifies only after every value is set, so each handler sees the whole restored state.
    for (int i = 0; i < NParams(); ++i) OnParamChangeUI(i, kPresetRecall);
    return pos;
}

} // namespace iplug
