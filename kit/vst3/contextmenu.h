// The host's context menu: a parameter control asks the host's component
// handler for the menu of that parameter and pops it up where it was clicked.
#pragma once

#include <cstddef>

#include "component.h"

namespace Steinberg {
class IPlugView;
}

namespace Steinberg::Vst {

struct IContextMenuItem {
    enum Flags : int32 {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        // Both group flags are two bits each: test (flags & f) == f.
        kIsGroupStart = 1 << 3 | kIsDisabled,
        kIsGroupEnd = 1 << 4 | kIsSeparator
    };
    String128 name;
    int32 tag;
    int32 flags;
};
static_assert(sizeof(IContextMenuItem) == 264 && alignof(IContextMenuItem) == 4);
static_assert(offsetof(IContextMenuItem, tag) == 256 && offsetof(IContextMenuItem, flags) == 260);

// Receives the plug-in's own menu items when the user picks one.
class IContextMenuTarget : public FUnknown {
public:
    virtual tresult executeMenuItem(int32 tag) = 0;
    static constexpr FUID iid{0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D};
};

// Made only by the host (IComponentHandler3::createContextMenu); UI thread only.
class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32 getItemCount() = 0;
    virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
    // x, y: physical pixels from the view's top-left corner.
    virtual tresult popup(int32 x, int32 y) = 0;
    static constexpr FUID iid{0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D};
};

// A separate interface of the host's component handler (not derived from
// IComponentHandler): ask the handler for it with queryInterface.
class IComponentHandler3 : public FUnknown {
public:
    // paramID null asks for a menu that belongs to no parameter. The caller
    // owns one reference to the result, which may be null.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;
    static constexpr FUID iid{0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB};
};

static_assert(sizeof(IContextMenuTarget) == sizeof(void*));
static_assert(sizeof(IContextMenu) == sizeof(void*));
static_assert(sizeof(IComponentHandler3) == sizeof(void*));

} // namespace Steinberg::Vst
