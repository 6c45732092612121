// The menu the kit draws inside the editor's window when a control asks for
// one: modal while open; a pick calls the control's OnPopupMenuSelection with
// the menu that holds the item, a dismissal calls it with null.
//
// Each open menu level is a panel: the root below (or above) the anchor, a
// submenu beside its entry, opened by hovering the entry, by a press on it or
// by Right or Enter. A level taller than the window shows as many rows as fit
// and scrolls by the wheel, by the keyboard (the highlighted row is kept in
// view) and by a press on the arrow strips at its ends. Keys: Up, Down,
// Home, End, Page Up, Page Down move the highlight; Right opens a submenu,
// Left closes the innermost; Enter picks; Escape dismisses. Any press outside
// every panel dismisses, and that press goes no further.
//
// Keyboard focus (IGraphics::mKeyboardFocusFunc) is asked for while a menu
// is open, so that the keys reach it inside a host's window.
#pragma once

#include <vector>

#include "IControl.h"

namespace iplug::igraphics {

class IPopupMenu;

class IPopupMenuControl : public IControl {
public:
    // The look: the kit knows no palette, the editor sets its own.
    struct Style {
        char font[IText::kMaxFontName] = {};  // empty: the back end's default face
        float textSize = 12.5f;
        float rowHeight = 24;
        float separatorHeight = 9;
        // Space above the first and below the last row, and the height of each
        // arrow strip of a scrolling panel.
        float padding = 5;
        float arrowHeight = 14;
        float radius = 8;
        // Panels keep this far from the window's edges.
        float margin = 4;
        float minWidth = 120;
        IColor bodyTop{250, 22, 25, 44};
        IColor bodyBottom{250, 13, 15, 28};
        IColor rim{60, 255, 255, 255};
        IColor text{255, 242, 244, 255};
        IColor textDisabled{255, 150, 156, 192};
        IColor separator{40, 255, 255, 255};
        // The highlighted row is filled with this colour at highlightAlpha;
        // check marks are drawn in it as stored.
        IColor highlight{255, 120, 110, 255};
        int highlightAlpha = 70;
    };

    IPopupMenuControl();
    ~IPopupMenuControl() override;

    void SetStyle(const Style& style) { mStyle = style; }
    const Style& GetStyle() const { return mStyle; }

    // Shows menu anchored at anchor (design units) on behalf of caller.
    void Open(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx);
    // Closes without a selection and without calling the caller.
    void Cancel();
    bool IsOpen() const { return mCaller != nullptr; }

    // What is open, for the window's tests and the kit's own: the number of
    // panels (root first), each panel's menu, rectangle, first shown row and
    // highlighted row (-1 none).
    int NLevels() const { return static_cast<int>(mLevels.size()); }
    IPopupMenu* LevelMenu(int level) const;
    IRECT LevelRect(int level) const;
    int LevelFirstRow(int level) const;
    int LevelHighlight(int level) const;
    // The rectangle of item i of a panel, empty when it is scrolled out of view.
    IRECT ItemRect(int level, int item) const;

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;

protected:
    struct Level {
        IPopupMenu* menu = nullptr;
        IRECT rect;
        int first = 0;       // first row shown
        int highlight = -1;  // highlighted row, -1 none
        bool scrolls = false;
    };

    // Ends the menu, calling the caller with menu (null for a dismissal).
    void finish(IPopupMenu* menu);
    void close();
    // The panel for menu, placed at the anchor (root) or beside row item of
    // the innermost panel (submenu).
    Level makeLevel(IPopupMenu& menu, const IRECT& anchor, bool beside) const;
    float itemHeight(const Level& l, int item) const;
    float contentTop(const Level& l) const;
    float contentBottom(const Level& l) const;
    IRECT itemRect(const Level& l, int item) const;
    int itemAt(const Level& l, float x, float y) const;
    bool selectable(const Level& l, int item) const;
    // The largest first row that still fills the panel.
    int maxFirst(const Level& l) const;
    void scrollBy(Level& l, int rows);
    void ensureVisible(Level& l, int item);
    // Highlights item of panel level and opens its submenu (closing deeper
    // panels that belong to another entry).
    void highlight(int level, int item, bool openSubmenu);
    void openSubmenu(int level, int item);
    void moveHighlight(int delta);
    // Returns true when the pick ended the menu.
    bool activate(int level, int item);
    void areaChanged();
    IRECT panelsArea() const;

    Style mStyle;
    IControl* mCaller = nullptr;
    int mValIdx = 0;
    IRECT mAnchor;
    std::vector<Level> mLevels;
    float mWheelRest = 0;
};

} // namespace iplug::igraphics
