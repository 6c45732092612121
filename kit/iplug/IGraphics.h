// The drawing object as the plug-in core sees it: the editor's window with
// its controls. The editor's drawing layer implements it; the core only asks
// for sizes, resizes, and reaches the controls to refresh them.
#pragma once

#include <functional>

namespace iplug {

class IPlugVST3;

namespace igraphics {

class IControl {
public:
    virtual ~IControl() = default;
    // The parameter bound at binding valIdx, or -1 when none is.
    virtual int GetParamIdx(int valIdx = 0) const = 0;
    // Takes a normalised value from the plug-in without telling the host.
    virtual void SetValueFromDelegate(double value, int valIdx = 0) = 0;
    virtual void SetDirty(bool triggerAction = true) = 0;
};

class IGraphics {
public:
    virtual ~IGraphics() = default;
    // Design size in units of the layout.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual float GetDrawScale() const = 0;
    // The platform window's backing scale (physical pixels per design pixel at scale 1).
    virtual float GetPlatformWindowScale() const = 0;
    virtual void Resize(int width, int height, float scale, bool needsPlatformResize = true) = 0;
    virtual void SetAllControlsDirty() = 0;
    virtual void ForAllControlsFunc(const std::function<void(IControl*)>& func) = 0;
};

// Creates the drawing object for an editor of width x height design units,
// redrawn at most fps times a second; null where no drawing layer is built in.
IGraphics* MakeGraphics(IPlugVST3& delegate, int width, int height, int fps, float scale);

} // namespace igraphics
} // namespace iplug
