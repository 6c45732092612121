// The editor view a VST 3 host embeds on Linux: our X window inside the
// host's parent, the drawing context over it, the sizing contract with the
// host and the host's run loop, which drives everything (the X connection's
// descriptor and a frame timer; no thread of our own).
//
// One view per plug-in instance at a time. It holds a reference to its
// plug-in, so an instance the host releases while its view still exists
// stays alive until the view goes.
#pragma once

#include <atomic>
#include <memory>

#include "../vst3/view.h"
#include "RunLoopHandlers.h"

namespace iplug {

namespace igraphics {
class IGraphics;
class X11Window;
struct IKeyPress;
} // namespace igraphics

class IPlugVST3;

class IPlugVST3View final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport {
public:
    static constexpr int kFrameIntervalMs = 22;

    explicit IPlugVST3View(IPlugVST3& plug);

    // --- FUnknown ---
    Steinberg::tresult queryInterface(const char* iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // --- IPlugView ---
    Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult removed() override;
    Steinberg::tresult onWheel(float distance) override;
    Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult onFocus(Steinberg::TBool state) override;
    Steinberg::tresult setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult canResize() override;
    Steinberg::tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // --- IPlugViewContentScaleSupport ---
    Steinberg::tresult setContentScaleFactor(ScaleFactor factor) override;

    bool IsAttached() const { return mWindow != nullptr; }

private:
    ~IPlugVST3View();

    void onFd();
    void onTimer();
    bool handleKey(const igraphics::IKeyPress& key, bool fromHost);
    void popupHostMenu(int paramIdx, float x, float y);
    void requestSize(int width, int height);
    // The physical size for the current draw and content scale.
    void sizeForScale(float drawScale, int& width, int& height) const;
    // Clamps a physical size to what the editor can take.
    void clampSize(int& width, int& height) const;
    void unregisterFromRunLoop();
    void destroyEditor();
    // Callbacks from the host's run loop nest (a host menu may spin the
    // loop); the editor is destroyed only once the outermost one returns.
    struct CallbackScope;

    IPlugVST3& mPlug;
    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::IPlugFrame* mFrame = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    using FdHandler = RunLoopFdHandler<IPlugVST3View, &IPlugVST3View::onFd>;
    using FrameTimer = RunLoopTimer<IPlugVST3View, &IPlugVST3View::onTimer>;
    FdHandler* mFdHandler = nullptr;
    FrameTimer* mTimer = nullptr;
    bool mFdRegistered = false, mTimerRegistered = false;
    bool mStartedIdleTimer = false;

    std::unique_ptr<igraphics::X11Window> mWindow;
    igraphics::IGraphics* mGraphics = nullptr;
    // What removed() had to leave to the end of a running callback.
    std::unique_ptr<igraphics::X11Window> mDoomedWindow;
    igraphics::IGraphics* mDoomedGraphics = nullptr;
    int mCallbackDepth = 0;

    int mWidth = 0, mHeight = 0;  // physical pixels, as getSize reports them
    float mContentScale = 1.f;

    // The last key press, to tell one keystroke arriving both from our
    // window and through the host's onKeyDown.
    struct LastKey {
        bool valid = false;
        bool fromHost = false;
        bool handled = false;
        double time = 0;
        char32_t utf32 = 0;
        int vk = 0;
        bool s = false, c = false, a = false;
    } mLastKey;
};

} // namespace iplug
