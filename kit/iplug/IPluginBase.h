// The platform-neutral part of a plug-in: its configuration, its parameters,
// their serialisation and the hooks a plug-in class overrides.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "IByteChunk.h"
#include "IParam.h"

namespace iplug {

using sample = double;

class IPluginBase {
public:
    explicit IPluginBase(const Config& config);
    IPluginBase(const IPluginBase&) = delete;
    IPluginBase& operator=(const IPluginBase&) = delete;

    // The hooks, in this slot order.
    virtual ~IPluginBase();
    // Main thread: the host resized the window that holds the editor.
    virtual void OnParentWindowResize(int width, int height);
    // Main thread, after a parameter changed (source says from where).
    virtual void OnParamChangeUI(int paramIdx, EParamSource source);
    // Corrects a proposed editor size; false when it had to change it.
    virtual bool ConstrainEditorResize(int& width, int& height) const;
    // Appends the plug-in's state; the base appends its own data after it.
    virtual bool SerializeState(IByteChunk& chunk) const;
    // Reads the plug-in's state from startPos; returns the position just
    // after it, or -1 when the data ended early.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos);
    // Main thread, every 20 ms while the host's run loop (or an open editor) drives it.
    virtual void OnIdle();
    // Audio thread. inputs holds NInChannels() buffers, outputs NOutChannels().
    virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
    // Never on the audio thread: after processing set-up and on deactivation.
    virtual void OnReset();

    int NParams() const { return static_cast<int>(mParams.size()); }
    IParam* GetParam(int idx) { return mParams[static_cast<size_t>(idx)].get(); }
    const IParam* GetParam(int idx) const { return mParams[static_cast<size_t>(idx)].get(); }

    // Every parameter's plain value as a float64, in index order.
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads the values written by SerializeParams from startPos, snapping and
    // clamping each; stops at the first value that does not fit and returns
    // -1, keeping those already stored. After a whole read every parameter
    // gets OnParamChangeUI with kPresetRecall and the next position returns.
    int UnserializeParams(const IByteChunk& chunk, int startPos);

    bool HasUI() const { return mHasUI; }
    const char* GetChannelIOStr() const { return mChannelIO.c_str(); }
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    int GetMinWidth() const { return mMinWidth; }
    int GetMaxWidth() const { return mMaxWidth; }
    int GetMinHeight() const { return mMinHeight; }
    int GetMaxHeight() const { return mMaxHeight; }
    bool GetHostResizeEnabled() const { return mHostResize; }

private:
    std::vector<std::unique_ptr<IParam>> mParams;
    std::string mChannelIO;
    bool mHasUI, mHostResize;
    int mEditorWidth, mEditorHeight, mMinWidth, mMaxWidth, mMinHeight, mMaxHeight;
};

} // namespace iplug
