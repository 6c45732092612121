#include "IPlugVST3View.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "../igraphics/CairoBackend.h"
#include "../igraphics/IGraphics.h"
#include "../igraphics/X11Window.h"
#include "../vst3/contextmenu.h"
#include "IPlugVST3.h"

namespace iplug {

using namespace Steinberg;
using igraphics::IKeyPress;

namespace {

// One keystroke seen twice (our window and the host's onKeyDown) arrives
// within this time, even from a host busy drawing; only the two roads are
// told apart, so fast typing on either is never merged.
constexpr double kSameKeystrokeSeconds = 0.5;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The host's virtual key codes (base/keycodes.h) as the kit's keys.
int vkFromVst(int16 keyCode) {
    switch (keyCode) {
    case 1: return igraphics::kVK_BACK;
    case 2: return igraphics::kVK_TAB;
    case 4:
    case 19: return igraphics::kVK_RETURN;
    case 6: return igraphics::kVK_ESCAPE;
    case 7: return igraphics::kVK_SPACE;
    case 9: return igraphics::kVK_END;
    case 10: return igraphics::kVK_HOME;
    case 11: return igraphics::kVK_LEFT;
    case 12: return igraphics::kVK_UP;
    case 13: return igraphics::kVK_RIGHT;
    case 14: return igraphics::kVK_DOWN;
    case 15: return igraphics::kVK_PRIOR;
    case 16: return igraphics::kVK_NEXT;
    case 22: return igraphics::kVK_DELETE;
    default: return igraphics::kVK_NONE;
    }
}

// KeyModifier bits: on Linux Command is the Control key.
constexpr int16 kShiftKey = 1 << 0, kAlternateKey = 1 << 1, kCommandKey = 1 << 2;

} // namespace

struct IPlugVST3View::CallbackScope {
    explicit CallbackScope(IPlugVST3View& v) : view(v) { ++view.mCallbackDepth; }
    ~CallbackScope() {
        if (--view.mCallbackDepth == 0) {
            delete view.mDoomedGraphics;
            view.mDoomedGraphics = nullptr;
            view.mDoomedWindow.reset();
        }
    }
    IPlugVST3View& view;
};

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug) {
    mPlug.addRef();
    mFdHandler = new FdHandler(this);
    mTimer = new FrameTimer(this);
    sizeForScale(mPlug.mEditorDrawScale, mWidth, mHeight);
}

IPlugVST3View::~IPlugVST3View() {
    if (mWindow) removed();
    setFrame(nullptr);
    mFdHandler->detach();
    mFdHandler->release();
    mTimer->detach();
    mTimer->release();
    delete mDoomedGraphics;
    mDoomedWindow.reset();
    if (mPlug.mView == this) mPlug.mView = nullptr;
    mPlug.release();
}

// --- FUnknown ---------------------------------------------------------------

tresult IPlugVST3View::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    void* found = nullptr;
    if (FUnknown::iid.matches(iid) || IPlugView::iid.matches(iid))
        found = static_cast<IPlugView*>(this);
    else if (IPlugViewContentScaleSupport::iid.matches(iid))
        found = static_cast<IPlugViewContentScaleSupport*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 IPlugVST3View::addRef() { return ++mRefCount; }

uint32 IPlugVST3View::release() {
    const uint32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

// --- sizes ------------------------------------------------------------------

void IPlugVST3View::sizeForScale(float drawScale, int& width, int& height) const {
    const float s = drawScale * mContentScale;
    width = static_cast<int>(std::lround(static_cast<float>(mPlug.GetEditorWidth()) * s));
    height = static_cast<int>(std::lround(static_cast<float>(mPlug.GetEditorHeight()) * s));
}

// The plug-in's size limits are in design units; the window's pixels are
// content-scaled.
void IPlugVST3View::clampSize(int& width, int& height) const {
    const float cs = mContentScale;
    const auto px = [cs](int units) { return static_cast<int>(std::lround(static_cast<float>(units) * cs)); };
    const int minW = px(mPlug.GetMinWidth()), maxW = px(mPlug.GetMaxWidth());
    const int minH = px(mPlug.GetMinHeight()), maxH = px(mPlug.GetMaxHeight());
    width = std::clamp(width, minW, std::max(minW, maxW));
    height = std::clamp(height, minH, std::max(minH, maxH));
}

tresult IPlugVST3View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    size->left = 0;
    size->top = 0;
    size->right = mWidth;
    size->bottom = mHeight;
    return kResultTrue;
}

tresult IPlugVST3View::onSize(ViewRect* newSize) {
    if (!newSize) return kInvalidArgument;
    int w = newSize->getWidth(), h = newSize->getHeight();
    // Hosts may skip checkSizeConstraint: clamp here too, but keep whatever
    // proportion the host gives; the drawing fits itself inside.
    clampSize(w, h);
    mWidth = w;
    mHeight = h;
    if (mWindow) {
        mWindow->SetSize(w, h);
        mPlug.OnParentWindowResize(w, h);
    }
    return kResultTrue;
}

tresult IPlugVST3View::canResize() { return mPlug.GetHostResizeEnabled() ? kResultTrue : kResultFalse; }

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    const float cs = mContentScale;
    int w = static_cast<int>(std::lround(static_cast<float>(rect->getWidth()) / cs));
    int h = static_cast<int>(std::lround(static_cast<float>(rect->getHeight()) / cs));
    w = std::clamp(w, mPlug.GetMinWidth(), std::max(mPlug.GetMinWidth(), mPlug.GetMaxWidth()));
    mPlug.ConstrainEditorResize(w, h);
    rect->right = rect->left + static_cast<int32>(std::lround(static_cast<float>(w) * cs));
    rect->bottom = rect->top + static_cast<int32>(std::lround(static_cast<float>(h) * cs));
    return kResultTrue;
}

void IPlugVST3View::requestSize(int width, int height) {
    ViewRect r{0, 0, width, height};
    if (width == mWidth && height == mHeight) return;
    // The host resizes its window and answers with onSize; without a frame
    // there is no host window to follow, so the view follows at once.
    if (mFrame)
        mFrame->resizeView(this, &r);
    else
        onSize(&r);
}

tresult IPlugVST3View::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor < 0.5f || factor > 4.f) return kResultFalse;
    if (factor == mContentScale) return kResultTrue;
    const float drawScale = mGraphics ? mGraphics->GetDrawScale() : mPlug.mEditorDrawScale;
    mContentScale = factor;
    int w = 0, h = 0;
    sizeForScale(drawScale, w, h);
    if (!mWindow) {
        mWidth = w;
        mHeight = h;
        return kResultTrue;
    }
    mGraphics->SetPlatformWindowScale(factor);
    requestSize(w, h);
    // A host that kept its window as it was: the drawing still fits it,
    // now with the new backing scale.
    if (mWidth != w || mHeight != h) mPlug.OnParentWindowResize(mWidth, mHeight);
    return kResultTrue;
}

// --- attaching --------------------------------------------------------------

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) {
    if (mWindow || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    if (!parent || !mPlug.mMakeGraphicsFunc) return kInvalidArgument;
    auto window = std::make_unique<igraphics::X11Window>();
    if (!window->Open(reinterpret_cast<unsigned long>(parent), mWidth, mHeight)) return kResultFalse;
    igraphics::IGraphics* g = mPlug.mMakeGraphicsFunc();
    if (!g) return kResultFalse;
    mWindow = std::move(window);
    mGraphics = g;

    const float drawScale = mPlug.mEditorDrawScale;
    g->SetPlatformWindowScale(mContentScale);
    g->Resize(g->Width(), g->Height(), drawScale, false);
    // The layout loads its fonts through the back end, so it comes first.
    g->SetBackend(&mWindow->Backend());
    mWindow->SetGraphics(g);
    igraphics::X11Window* win = mWindow.get();
    g->mHideCursorFunc = [win](bool hide) { win->HideCursor(hide); };
    g->mKeyboardFocusFunc = [win](bool focus) { win->SetKeyboardFocus(focus); };
    g->mHostContextMenuFunc = [this](int paramIdx, float x, float y) { popupHostMenu(paramIdx, x, y); };
    g->mPlatformResizeFunc = [this](int w, int h) {
        clampSize(w, h);
        requestSize(w, h);
    };
    mWindow->mKeyFunc = [this](const IKeyPress& key) { return handleKey(key, false); };

    mPlug.SetUI(g);
    if (mPlug.mLayoutFunc) mPlug.mLayoutFunc(g);
    // The drawing fits the size the host gave the view.
    mPlug.OnParentWindowResize(mWidth, mHeight);

    // The host's run loop drives the editor: it is offered by the frame, or
    // else by the context the host initialised the plug-in with.
    Linux::IRunLoop* loop = nullptr;
    for (FUnknown* source : {static_cast<FUnknown*>(mFrame), mPlug.GetHostContext()}) {
        void* p = nullptr;
        if (source && source->queryInterface(Linux::IRunLoop::iid.toTUID(), &p) == kResultOk && p) {
            loop = static_cast<Linux::IRunLoop*>(p);
            break;
        }
    }
    if (loop) {
        mRunLoop = loop;
        mFdRegistered = loop->registerEventHandler(mFdHandler, mWindow->ConnectionFd()) == kResultOk;
        mTimerRegistered = loop->registerTimer(mTimer, kFrameIntervalMs) == kResultOk;
    }
    // The plug-in's idle tick needs a run loop too; a host whose context
    // offered none may offer one with the editor's frame.
    if (!mPlug.IdleTimerRunning() && mFrame) mStartedIdleTimer = mPlug.AttachRunLoop(mFrame);

    mWindow->Frame();
    return kResultTrue;
}

void IPlugVST3View::unregisterFromRunLoop() {
    if (mRunLoop) {
        if (mTimerRegistered) mRunLoop->unregisterTimer(mTimer);
        if (mFdRegistered) mRunLoop->unregisterEventHandler(mFdHandler);
        mRunLoop->release();
        mRunLoop = nullptr;
    }
    mTimerRegistered = mFdRegistered = false;
    if (mStartedIdleTimer) {
        mPlug.DetachRunLoop();
        mStartedIdleTimer = false;
    }
}

void IPlugVST3View::destroyEditor() {
    igraphics::IGraphics* g = mGraphics;
    mGraphics = nullptr;
    g->CancelPopups();
    mWindow->HideCursor(false);
    mWindow->SetKeyboardFocus(false);
    mPlug.mEditorDrawScale = g->GetDrawScale();
    mPlug.SetUI(nullptr);
    mWindow->SetGraphics(nullptr);
    mWindow->mKeyFunc = nullptr;
    mWindow->Close();
    if (mCallbackDepth > 0) {
        // Called from inside one of our own callbacks (a host menu that
        // closed the editor): the code below us still uses both objects.
        delete mDoomedGraphics;
        mDoomedGraphics = g;
        mDoomedWindow = std::move(mWindow);
    } else {
        g->SetBackend(nullptr);
        delete g;
        mWindow.reset();
    }
}

tresult IPlugVST3View::removed() {
    if (!mWindow) return kResultFalse;
    unregisterFromRunLoop();
    destroyEditor();
    mLastKey = {};
    return kResultTrue;
}

tresult IPlugVST3View::setFrame(IPlugFrame* frame) {
    if (frame == mFrame) return kResultTrue;
    if (frame) frame->addRef();
    if (mFrame) mFrame->release();
    mFrame = frame;
    return kResultTrue;
}

// --- run-loop callbacks -----------------------------------------------------

void IPlugVST3View::onFd() {
    if (!mWindow) return;
    CallbackScope scope(*this);
    mWindow->ProcessEvents();
}

void IPlugVST3View::onTimer() {
    if (!mWindow) return;
    CallbackScope scope(*this);
    // Hosts differ in how they watch the descriptor: the queue is drained
    // here as well.
    mWindow->ProcessEvents();
    if (mWindow) mWindow->Frame();
}

// --- input from the host ----------------------------------------------------

tresult IPlugVST3View::onWheel(float distance) {
    if (!mWindow || !mGraphics || !std::isfinite(distance)) return kResultFalse;
    CallbackScope scope(*this);
    mGraphics->OnMouseWheel(mWindow->MouseX(), mWindow->MouseY(), igraphics::IMouseMod(), distance);
    return kResultTrue;
}

tresult IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    if (!mWindow || !mGraphics) return kResultFalse;
    IKeyPress k;
    k.VK = vkFromVst(keyCode);
    // Keys that edit produce no character, as from our own window.
    k.utf32 = k.VK == igraphics::kVK_SPACE ? U' ' : (k.VK == igraphics::kVK_NONE ? static_cast<char32_t>(key) : 0);
    // Letters and digits may come as codes only (128 + offset from '0').
    if (k.VK == igraphics::kVK_NONE && k.utf32 == 0 && keyCode >= 128 && keyCode <= 128 + ('Z' - '0'))
        k.utf32 = static_cast<char32_t>(U'0' + (keyCode - 128));
    if (k.VK == igraphics::kVK_NONE && k.utf32 == 0) return kResultFalse;
    k.S = (modifiers & kShiftKey) != 0;
    k.A = (modifiers & kAlternateKey) != 0;
    k.C = (modifiers & kCommandKey) != 0;
    CallbackScope scope(*this);
    return handleKey(k, true) ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult IPlugVST3View::onFocus(TBool) { return kResultOk; }

bool IPlugVST3View::handleKey(const IKeyPress& key, bool fromHost) {
    if (!mGraphics || !mWindow) return false;
    const double now = nowSeconds();
    const LastKey& last = mLastKey;
    if (last.valid && last.fromHost != fromHost && now - last.time < kSameKeystrokeSeconds && last.utf32 == key.utf32 &&
        last.vk == key.VK && last.s == key.S && last.c == key.C && last.a == key.A) {
        // The other road already brought this keystroke.
        mLastKey.valid = false;
        return last.handled;
    }
    const bool handled = mGraphics->OnKeyDown(mWindow->MouseX(), mWindow->MouseY(), key);
    mLastKey = {true, fromHost, handled, now, key.utf32, key.VK, key.S, key.C, key.A};
    return handled;
}

void IPlugVST3View::popupHostMenu(int paramIdx, float x, float y) {
    Vst::IComponentHandler* handler = mPlug.GetComponentHandler();
    if (!handler || !mGraphics || paramIdx < 0) return;
    void* p = nullptr;
    if (handler->queryInterface(Vst::IComponentHandler3::iid.toTUID(), &p) != kResultOk || !p) return;
    auto* handler3 = static_cast<Vst::IComponentHandler3*>(p);
    const Vst::ParamID id = static_cast<Vst::ParamID>(paramIdx);
    // Our window sits at the view's top-left corner, so window pixels are
    // view pixels.
    const float s = mGraphics->GetTotalScale();
    const int32 px = static_cast<int32>(std::lround(x * s)), py = static_cast<int32>(std::lround(y * s));
    if (Vst::IContextMenu* menu = handler3->createContextMenu(static_cast<IPlugView*>(this), &id)) {
        if (mWindow) mWindow->ReleasePointer();
        menu->popup(px, py);
        menu->release();
    }
    handler3->release();
}

} // namespace iplug
