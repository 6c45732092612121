// A menu as controls build it: items with text, flags, a tag and optionally a
// submenu, which the menu owns. IGraphics::CreatePopupMenu shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

// Items are held through unique_ptr, so the pointers AddItem returns stay valid while more items
// are added, until Clear or the menu's destruction; the chosen index is -1 until something sets
// it.
class IPopupMenu {
public:
    class Item {
    public:
        // Flags are bits and combine with |; the menu control skips kSeparator rows when measuring
        // text and treats them, like kDisabled ones, as not selectable.
        enum Flags { kNoFlags = 0, kDisabled = 1 << 0, kTitle = 1 << 1, kChecked = 1 << 2, kSeparator = 1 << 3 };

        // A null text is stored as empty.
        Item(const char* text, int flags = kNoFlags, int tag = -1) : mText(text ? text : ""), mFlags(flags), mTag(tag) {}
        // A submenu item has no flags, so it is enabled and unchecked; it takes ownership of
        // submenu.
        Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mTag(-1), mSubmenu(submenu) {}

        const char* GetText() const { return mText.c_str(); }
        int GetFlags() const { return mFlags; }
        int GetTag() const { return mTag; }
        bool GetEnabled() const { return !(mFlags & kDisabled); }
        bool GetChecked() const { return (mFlags & kChecked) != 0; }
        bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

    private:
        std::string mText;
        int mFlags = kNoFlags;
        int mTag = -1;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    explicit IPopupMenu(const char* title = "") : mTitle(title ? title : "") {}

    // The menu takes ownership of item (and of its submenu).
    Item* AddItem(Item* item) {
        mItems.emplace_back(item);
        return item;
    }
    Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1) {
        return AddItem(new Item(text, flags, tag));
    }
    Item* AddItem(const char* text, IPopupMenu* submenu) { return AddItem(new Item(text, submenu)); }
    Item* AddSeparator() { return AddItem("", Item::kSeparator, -1); }
    // Destroys every item and its submenu, so pointers from AddItem and GetItem no longer point to
    // live items; the chosen index goes back to -1.
    void Clear() {
        mItems.clear();
        mChosen = -1;
    }

    const char* GetTitle() const { return mTitle.c_str(); }
    int NItems() const { return static_cast<int>(mItems.size()); }
    // Indices out of range, including the -1 of no choice, give null; GetChosenItem relies on
    // this.
    Item* GetItem(int i) const { return i >= 0 && i < NItems() ? mItems[static_cast<size_t>(i)].get() : nullptr; }
    int GetChosenItemIdx() const { return mChosen; }
    // Not range-checked here; an index outside the items makes GetChosenItem return null.
    void SetChosenItemIdx(int i) { mChosen = i; }
    Item* GetChosenItem() const { return GetItem(mChosen); }

private:
    std::string mTitle;
    std::vector<std::unique_ptr<Item>> mItems;
    int mChosen = -1;
};

} // namespace iplug::igraphics
