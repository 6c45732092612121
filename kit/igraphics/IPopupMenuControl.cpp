/*
 * Runs the kit's popup menu as a stack of levels: level 0 is the top menu and each open submenu
 * follows it, each with its menu, panel, top row, highlight and scroll flag. Open lays out level 0
 * by the anchor; hover, clicks, wheel and keys move the highlight, scroll, or push and pop submenu
 * levels. A chosen leaf, Escape or a press outside every panel goes through finish, which closes
 * and then calls the caller's OnPopupMenuSelection with the chosen item's menu or null. mRECT
 * collects every area shown since the last Draw.
 */
#include "IPopupMenuControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IGraphics.h"
#include "IPopupMenu.h"

namespace iplug::igraphics {

namespace {
// Room left of the text for a check mark and right of it for a submenu arrow.
constexpr float kCheckColumn = 24;
constexpr float kArrowColumn = 24;
// Rows a wheel notch scrolls.
constexpr float kWheelRows = 3;

// The style's font is an array of the same size as the text style's.
IText textStyle(const IPopupMenuControl::Style& s, const IColor& colour) {
    // Text is left-aligned in the given colour. The font name is copied whole and then forced to
    // end in a terminator, so a name that fills the array loses its last character.
    IText t(s.textSize, colour, nullptr, EAlign::Near);
    std::memcpy(t.mFont, s.font, sizeof t.mFont);
    t.mFont[sizeof t.mFont - 1] = '\0';
    return t;
}

// With (dx, dy) = (4, 0) the strokes run from (x-4, y-4) and from (x-4, y+4) to the tip, pointing
// right; (0, -4) points up and (0, 4) points down.
void chevron(IGraphics& g, const IColor& c, float x, float y, float dx, float dy) {
    // Two strokes meeting at (x, y), opening away from the direction (dx, dy).
    g.DrawLine(c, x - dx - dy, y - dy - dx, x, y, nullptr, 1.4f);
    g.DrawLine(c, x, y, x - dx + dy, y - dy + dx, nullptr, 1.4f);
}
} // namespace

// It starts with an empty rectangle and not dirty, so nothing is drawn or repainted until a menu
// opens.
IPopupMenuControl::IPopupMenuControl() : IControl(IRECT()) { mDirty = false; }
IPopupMenuControl::~IPopupMenuControl() = default;

// Out-of-range levels give null, an empty rectangle, row 0 or highlight -1, so callers may probe
// past the open levels.
IPopupMenu* IPopupMenuControl::LevelMenu(int level) const {
    return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].menu : nullptr;
}
IRECT IPopupMenuControl::LevelRect(int level) const {
    return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].rect : IRECT();
}
int IPopupMenuControl::LevelFirstRow(int level) const {
    return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].first : 0;
}
int IPopupMenuControl::LevelHighlight(int level) const {
    return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].highlight : -1;
}
IRECT IPopupMenuControl::ItemRect(int level, int item) const {
    return level >= 0 && level < NLevels() ? itemRect(mLevels[static_cast<size_t>(level)], item) : IRECT();
}

void IPopupMenuControl::Open(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx) {
    // A menu that is already open is closed first: focus is released and then taken again below,
    // and its caller is not told.
    if (IsOpen()) close();
    mCaller = &caller;
    mValIdx = valIdx;
    mAnchor = anchor;
    // Wheel fractions left over from an earlier menu do not scroll this one.
    mWheelRest = 0;
    mLevels.clear();
    mLevels.push_back(makeLevel(menu, anchor, false));
    // An area still to be repainted from an earlier menu stays in.
    if (!mDirty) mRECT = IRECT();
    // mRECT then holds at least the new panel and mDirty is set, so the next frame draws it.
    areaChanged();
    if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(true);
}

void IPopupMenuControl::Cancel() {
    if (IsOpen()) close();
}

void IPopupMenuControl::close() {
    // mRECT keeps the panels' area, so the next frame repaints it without them.
    mRECT = mRECT.Union(panelsArea());
    mCaller = nullptr;
    mLevels.clear();
    mDirty = true;
    // The hook is told false on every close, including Cancel, which calls no caller.
    if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(false);
}

void IPopupMenuControl::finish(IPopupMenu* menu) {
    // The caller and value index are read before close clears them.
    IControl* caller = mCaller;
    const int valIdx = mValIdx;
    close();
    // Last: the caller may open another menu or a text field from here.
    if (caller) caller->OnPopupMenuSelection(menu, valIdx);
}

IPopupMenuControl::Level IPopupMenuControl::makeLevel(IPopupMenu& menu, const IRECT& anchor, bool beside) const {
    const float W = mGraphics ? static_cast<float>(mGraphics->Width()) : 1e6f;
    const float H = mGraphics ? static_cast<float>(mGraphics->Height()) : 1e6f;
    const float m = mStyle.margin;
    Level l;
    l.menu = &menu;

    const IText text = textStyle(mStyle, mStyle.text);
    // Content is the padding at top and bottom plus each row's height; for example, five 20-unit
    // rows with padding 4 give 108.
    float textW = 0, content = 2 * mStyle.padding;
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* item = menu.GetItem(i);
        if (mGraphics && !item->GetIsSeparator()) textW = std::max(textW, mGraphics->MeasureText(text, item->GetText()));
        content += itemHeight(l, i);
    }
    // The width is the text plus the check and arrow columns, and at least minWidth. A top-level
    // panel is at least as wide as its anchor. No panel is wider than the window less both
    // margins, and none is narrower than 1.
    float w = std::max(mStyle.minWidth, std::ceil(textW) + kCheckColumn + kArrowColumn);
    if (!beside) w = std::max(w, anchor.W());
    w = std::min(w, std::max(1.f, W - 2 * m));
    float h = content;
    const float maxH = std::max(1.f, H - 2 * m);
    // A panel too tall for the window takes the window's height less both margins and scrolls; its
    // arrow strips then take room from the rows.
    if (h > maxH) {
        h = maxH;
        l.scrolls = true;
    }

    float x, y;
    if (!beside) {
        x = anchor.L;
        // Example: a 108-high panel under an anchor spanning 230..250, in a 300-high window with
        // margin 8, would end at 360, past 292, so it goes above at 120. When neither side fits,
        // it is pinned to the bottom margin.
        const float below = anchor.B + 2, above = anchor.T - 2 - h;
        if (below + h <= H - m) y = below;
        else if (above >= m) y = above;
        else y = H - m - h;
    } else {
        // Right of the parent panel, or left of it when the window ends first.
        x = anchor.R + 2;
        if (x + w > W - m) x = anchor.L - 2 - w;
        // Lifting the panel by the padding lines the submenu's first row up with the row it opens
        // from.
        y = anchor.T - mStyle.padding;
        if (y + h > H - m) y = H - m - h;
    }
    // The final clamp keeps the panel within the left and top margins even when it is as wide as
    // the window allows.
    x = std::clamp(x, m, std::max(m, W - m - w));
    y = std::max(y, m);
    l.rect = IRECT(x, y, x + w, y + h);
    return l;
}

// A row index past the menu's end gets the normal row height.
float IPopupMenuControl::itemHeight(const Level& l, int item) const {
    const IPopupMenu::Item* it = l.menu->GetItem(item);
    return it && it->GetIsSeparator() ? mStyle.separatorHeight : mStyle.rowHeight;
}

// In a scrolling panel, arrow strips of arrowHeight sit between the padding and the rows at both
// ends.
float IPopupMenuControl::contentTop(const Level& l) const {
    return l.rect.T + mStyle.padding + (l.scrolls ? mStyle.arrowHeight : 0.f);
}

float IPopupMenuControl::contentBottom(const Level& l) const {
    return l.rect.B - mStyle.padding - (l.scrolls ? mStyle.arrowHeight : 0.f);
}

// Rows above first, or rows that end below the content area (a thousandth of a unit of slack
// absorbs rounding), give an empty rectangle. Heights are summed down from first, so the cost
// grows with the distance from first.
IRECT IPopupMenuControl::itemRect(const Level& l, int item) const {
    if (item < l.first || item >= l.menu->NItems()) return {};
    float y = contentTop(l);
    for (int j = l.first; j < item; ++j) y += itemHeight(l, j);
    const float h = itemHeight(l, item);
    if (y + h > contentBottom(l) + 1e-3f) return {};
    return {l.rect.L, y, l.rect.R, y + h};
}

// This makes the same walk as itemRect: it finds the first visible row whose bottom lies below y.
// The arrow strips, the padding and a partly visible last row give -1.
int IPopupMenuControl::itemAt(const Level& l, float x, float y) const {
    if (!l.rect.Contains(x, y) || y < contentTop(l)) return -1;
    const float bottom = contentBottom(l) + 1e-3f;
    float top = contentTop(l);
    for (int i = l.first; i < l.menu->NItems(); ++i) {
        const float h = itemHeight(l, i);
        if (top + h > bottom) break;
        if (y < top + h) return i;
        top += h;
    }
    return -1;
}

// Disabled items, separators and indices out of range cannot be highlighted or chosen.
bool IPopupMenuControl::selectable(const Level& l, int item) const {
    const IPopupMenu::Item* it = l.menu->GetItem(item);
    return it && it->GetEnabled() && !it->GetIsSeparator();
}

// Counts, from the last row upward, the rows that fit together in the content area. Example: 10
// rows of 20 in 90 units of content; four rows fit (80 units), so the largest first row is 6.
int IPopupMenuControl::maxFirst(const Level& l) const {
    if (!l.scrolls) return 0;
    const float avail = contentBottom(l) - contentTop(l) + 1e-3f;
    float used = 0;
    int first = l.menu->NItems();
    while (first > 0 && used + itemHeight(l, first - 1) <= avail) used += itemHeight(l, --first);
    // When even the last row alone does not fit, first stays at the item count; the min brings it
    // back to the last row.
    return std::min(first, std::max(0, l.menu->NItems() - 1));
}

// The scroll is clamped to 0..maxFirst; a scroll that changes nothing marks nothing dirty.
void IPopupMenuControl::scrollBy(Level& l, int rows) {
    const int first = std::clamp(l.first + rows, 0, maxFirst(l));
    if (first == l.first) return;
    l.first = first;
    areaChanged();
}

void IPopupMenuControl::ensureVisible(Level& l, int item) {
    if (item < 0 || item >= l.menu->NItems()) return;
    const int before = l.first;
    if (item < l.first) l.first = item;
    while (l.first < item && itemRect(l, item).Empty()) ++l.first;
    if (l.first != before) areaChanged();
}

// item -1 clears the highlight. Deeper levels are dropped unless they already show this item's
// submenu, so moving to another row closes foreign submenus. With open set, a selectable item's
// submenu opens beside it.
void IPopupMenuControl::highlight(int level, int item, bool open) {
    Level& l = mLevels[static_cast<size_t>(level)];
    const IPopupMenu::Item* it = l.menu->GetItem(item);
    IPopupMenu* sub = it && selectable(l, item) ? it->GetSubmenu() : nullptr;
    const bool subOpen = sub && NLevels() > level + 1 && mLevels[static_cast<size_t>(level) + 1].menu == sub;
    if (!subOpen && NLevels() > level + 1) {
        mLevels.resize(static_cast<size_t>(level) + 1);
        areaChanged();
    }
    Level& same = mLevels[static_cast<size_t>(level)];
    if (same.highlight != item) {
        same.highlight = item;
        areaChanged();
    }
    if (open && sub && !subOpen) openSubmenu(level, item);
}

void IPopupMenuControl::openSubmenu(int level, int item) {
    // Every deeper level is dropped first, so only one chain of submenus is open.
    mLevels.resize(static_cast<size_t>(level) + 1);
    const Level& l = mLevels[static_cast<size_t>(level)];
    IPopupMenu* sub = l.menu->GetItem(item) ? l.menu->GetItem(item)->GetSubmenu() : nullptr;
    if (!sub) return;
    const IRECT row = itemRect(l, item);
    // The anchor spans the parent panel's width at the row's height; a row scrolled out of view
    // anchors at the panel's top edge.
    const IRECT anchor(l.rect.L, row.Empty() ? l.rect.T : row.T, l.rect.R, row.Empty() ? l.rect.T : row.B);
    mLevels.push_back(makeLevel(*sub, anchor, true));
    areaChanged();
}

void IPopupMenuControl::moveHighlight(int delta) {
    const int level = NLevels() - 1;
    // Moving the highlight always acts on the deepest level.
    Level& l = mLevels[static_cast<size_t>(level)];
    const int n = l.menu->NItems();
    if (n == 0 || delta == 0) return;
    const int dir = delta > 0 ? 1 : -1;
    // Example: from highlight 2 with delta -1, the search runs 1, 0 for a selectable row; if it
    // finds none, it turns round and runs 1, 2, and so on. Home and End pass ±item count, so they
    // land on the first or last selectable row.
    int target = l.highlight < 0 ? (dir > 0 ? 0 : n - 1) : std::clamp(l.highlight + delta, 0, n - 1);
    int found = -1;
    for (int i = target; i >= 0 && i < n; i += dir)
        if (selectable(l, i)) {
            found = i;
            break;
        }
    // At an end of the menu: the nearest selectable row the other way.
    for (int i = target; found < 0 && i >= 0 && i < n; i -= dir)
        if (selectable(l, i)) found = i;
    if (found < 0) return;
    highlight(level, found, false);
    ensureVisible(mLevels[static_cast<size_t>(level)], found);
}

// Returns true only when a leaf was chosen and the menu closed; a submenu row opens its submenu
// instead, and an unselectable row does nothing.
bool IPopupMenuControl::activate(int level, int item) {
    Level& l = mLevels[static_cast<size_t>(level)];
    if (!selectable(l, item)) return false;
    if (l.menu->GetItem(item)->GetSubmenu()) {
        highlight(level, item, true);
        return false;
    }
    IPopupMenu* menu = l.menu;
    // The index is stored in the menu that holds the item, which may be a submenu; the caller
    // receives that menu.
    menu->SetChosenItemIdx(item);
    finish(menu);
    return true;
}

IRECT IPopupMenuControl::panelsArea() const {
    IRECT area;
    for (const Level& l : mLevels) area = area.Union(l.rect);
    return area;
}

void IPopupMenuControl::areaChanged() {
    // Between draws mRECT only grows, so the old area of a panel that moved or shrank is still
    // repainted.
    mRECT = mRECT.Union(panelsArea());
    mDirty = true;
}

void IPopupMenuControl::OnMouseDown(float x, float y, const IMouseMod&) {
    // Panels are tested from the deepest down, since submenus may overlap their parents. A press
    // outside every panel closes the menu with null.
    for (int level = NLevels() - 1; level >= 0; --level) {
        Level& l = mLevels[static_cast<size_t>(level)];
        if (!l.rect.Contains(x, y)) continue;
        if (l.scrolls && (y < contentTop(l) || y >= contentBottom(l))) {
            // A page is the visible rows less one, and at least one; 100 units of content with
            // 20-unit rows scroll 4 rows.
            const int page = std::max(1, static_cast<int>((contentBottom(l) - contentTop(l)) / mStyle.rowHeight) - 1);
            scrollBy(l, y < contentTop(l) ? -page : page);
            mLevels.resize(static_cast<size_t>(level) + 1);
            return;
        }
        const int item = itemAt(l, x, y);
        // A press on padding inside a panel does nothing.
        if (item >= 0) activate(level, item);
        return;
    }
    finish(nullptr);
}

void IPopupMenuControl::OnMouseOver(float x, float y, const IMouseMod&) {
    for (int level = NLevels() - 1; level >= 0; --level) {
        const Level& l = mLevels[static_cast<size_t>(level)];
        if (!l.rect.Contains(x, y)) continue;
        const int item = itemAt(l, x, y);
        if (item < 0) return;
        // Over a separator or disabled row, the highlight clears and deeper submenus close. Over
        // padding or the arrow strips, nothing changes. Outside every panel, the highlight stays.
        highlight(level, selectable(l, item) ? item : -1, true);
        return;
    }
}

void IPopupMenuControl::OnMouseWheel(float x, float y, const IMouseMod&, float d) {
    if (mLevels.empty()) return;
    // The wheel acts on the deepest panel under the pointer, or on the deepest panel when none is
    // under it.
    int level = NLevels() - 1;
    for (int i = NLevels() - 1; i >= 0; --i)
        if (mLevels[static_cast<size_t>(i)].rect.Contains(x, y)) {
            level = i;
            break;
        }
    // Wheel up shows earlier rows; fractions of a row add up across events.
    mWheelRest -= d * kWheelRows;
    // Example: d = 0.5 adds -1.5 rows; truncation scrolls one row up, and -0.5 waits for the next
    // event.
    const int rows = static_cast<int>(mWheelRest);
    mWheelRest -= static_cast<float>(rows);
    if (rows == 0) return;
    // A submenu would no longer sit beside its entry.
    if (NLevels() > level + 1) {
        mLevels.resize(static_cast<size_t>(level) + 1);
        areaChanged();
    }
    scrollBy(mLevels[static_cast<size_t>(level)], rows);
}

bool IPopupMenuControl::OnKeyDown(float, float, const IKeyPress& key) {
    // Every key is reported as used while a menu is handled here, including unknown keys.
    if (mLevels.empty()) return true;
    const int level = NLevels() - 1;
    Level& l = mLevels[static_cast<size_t>(level)];
    // The page is measured on the deepest level, the one the keys move in.
    const int page = std::max(1, static_cast<int>((contentBottom(l) - contentTop(l)) / mStyle.rowHeight) - 1);
    switch (key.VK) {
    case kVK_ESCAPE: finish(nullptr); break;
    case kVK_UP: moveHighlight(-1); break;
    case kVK_DOWN: moveHighlight(1); break;
    case kVK_PRIOR: moveHighlight(-page); break;
    case kVK_NEXT: moveHighlight(page); break;
    case kVK_HOME: moveHighlight(-l.menu->NItems()); break;
    case kVK_END: moveHighlight(l.menu->NItems()); break;
    // Left closes only submenus, never the top level.
    case kVK_LEFT:
        if (level > 0) {
            mLevels.pop_back();
            areaChanged();
        }
        break;
    case kVK_RIGHT:
    case kVK_RETURN: {
        const int item = l.highlight;
        if (item < 0 || !selectable(l, item)) break;
        // On a submenu row, Right and Return open the submenu and move the highlight into it; only
        // Return chooses a leaf.
        if (l.menu->GetItem(item)->GetSubmenu()) {
            openSubmenu(level, item);
            moveHighlight(1);
        } else if (key.VK == kVK_RETURN) {
            activate(level, item);
        }
        break;
    }
    default: break;
    }
    return true;
}

void IPopupMenuControl::Draw(IGraphics& g) {
    const Style& s = mStyle;
    for (const Level& l : mLevels) {
        const IRECT& r = l.rect;
        // Levels are drawn in order, so submenus paint over their parents.
        g.PathRoundRect(r, s.radius);
        g.PathFill(IPattern::CreateLinearGradient(r.MW(), r.T, r.MW(), r.B, {{s.bodyTop, 0}, {s.bodyBottom, 1}}));
        // The rim is inset half a unit so that its one-unit line falls inside the panel.
        g.PathRoundRect(r.GetPadded(-0.5f), s.radius);
        g.PathStroke(s.rim, 1);

        const float bottom = contentBottom(l) + 1e-3f;
        float y = contentTop(l);
        for (int i = l.first; i < l.menu->NItems(); ++i) {
            const float h = itemHeight(l, i);
            // Drawing stops at the first row that does not fit whole, matching itemAt.
            if (y + h > bottom) break;
            const IPopupMenu::Item* item = l.menu->GetItem(i);
            const IRECT row(r.L, y, r.R, y + h);
            const float mid = row.MH();
            y += h;
            if (item->GetIsSeparator()) {
                g.DrawLine(s.separator, r.L + 8, mid, r.R - 8, mid, nullptr, 1);
                continue;
            }
            const bool lit = i == l.highlight;
            if (lit) {
                g.PathRoundRect(IRECT(row.L + 4, row.T + 1, row.R - 4, row.B - 1), 5);
                g.PathFill(s.highlight.WithAlpha(s.highlightAlpha));
            }
            if (item->GetChecked()) {
                const float cx = r.L + 13;
                g.DrawLine(s.highlight, cx - 4, mid, cx - 1, mid + 3, nullptr, 1.6f);
                g.DrawLine(s.highlight, cx - 1, mid + 3, cx + 4, mid - 4, nullptr, 1.6f);
            }
            const IColor& colour = item->GetEnabled() ? s.text : s.textDisabled;
            // A panel grows with its widest entry only as far as the window is wide.
            g.DrawText(textStyle(s, colour).WithEllipsis(), item->GetText(),
                       IRECT(r.L + kCheckColumn, row.T, r.R - kArrowColumn, row.B));
            // The submenu arrow takes the text colour only while its row is highlighted.
            if (item->GetSubmenu()) chevron(g, lit ? s.text : s.textDisabled, r.R - 11, mid, 4, 0);
        }
        if (l.scrolls) {
            // The up arrow shows while rows are hidden above; the down arrow shows while first is
            // below maxFirst, that is, while the last row is not yet shown.
            if (l.first > 0) chevron(g, s.textDisabled, r.MW(), r.T + s.padding + 3, 0, -4);
            if (l.first < maxFirst(l)) chevron(g, s.textDisabled, r.MW(), r.B - s.padding - 3, 0, 4);
        }
    }
    // What this frame repainted no longer needs repainting.
    mRECT = panelsArea();
}

} // namespace iplug::igraphics
