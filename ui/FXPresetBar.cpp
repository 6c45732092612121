/*
 * Shows the current preset and changes it, acting on the plug-in only through the Fns callbacks.
 * OnMouseDown dispatches by ZoneAt: the arrows step through the factory presets with wrap-around,
 * and the middle builds and opens presetMenu. A menu choice comes back to OnPopupMenuSelection as
 * a tag, which decides between a user preset, a factory preset and the save entry. The save entry
 * opens a text entry; its completion calls saveUser and starts the savedFlash countdown. IsDirty
 * polls the callbacks every frame, so a preset change made elsewhere also redraws the bar.
 */
#include "FXPresetBar.h"

#include "Glass.h"
#include "Palette.h"
#include "Presets.h"
#include "Tables.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr float kArrowWidth = 34;
constexpr IColor kNameColour{255, 226, 230, 250};
constexpr IColor kEntryBackground{255, 18, 20, 36};
} // namespace

FXPresetBar::FXPresetBar(const IRECT& bounds, Fns f) : IControl(bounds), fns(std::move(f)), presetMenu("") {}

FXPresetBar::~FXPresetBar() = default;

// Any value outside 0..kNumPresets - 1 reads as -1, meaning a user preset is current.
int FXPresetBar::currentFactory() const {
    const int cur = fns.current();
    return cur >= 0 && cur < fxp::kNumPresets ? cur : -1;
}

// The left and right kArrowWidth strips give 0 and 2; every other point, including one outside the
// bar, gives 1.
int FXPresetBar::ZoneAt(float x, float y) const {
    const IRECT& r = mRECT;
    if (IRECT(r.L, r.T, r.L + kArrowWidth, r.B).Contains(x, y)) return 0;
    if (IRECT(r.R - kArrowWidth, r.T, r.R, r.B).Contains(x, y)) return 2;
    return 1;
}

IRECT FXPresetBar::EntryRect() const { return {mRECT.L + 30, mRECT.T + 6, mRECT.R - 30, mRECT.B - 6}; }

void FXPresetBar::OnMouseDown(float x, float y, const IMouseMod&) {
    const int cur = currentFactory();
    const int n = fxp::kNumPresets;
    switch (ZoneAt(x, y)) {
    case 0:
        // Adding n before the modulo keeps the result non-negative: cur = 0 steps back to n - 1.
        // From a user preset, the left arrow goes to the last factory preset.
        fns.loadFactory(cur < 0 ? n - 1 : (cur + n - 1) % n);
        SetDirty(false);
        break;
    case 2:
        // The step after the last preset wraps to 0, and a user preset starts from 0.
        fns.loadFactory(cur < 0 ? 0 : (cur + 1) % n);
        SetDirty(false);
        break;
    default: openMenu(); break;
    }
}

void FXPresetBar::openMenu() {
    const int cur = currentFactory();
    // The menu is rebuilt on every opening so that its list and checkmarks are current.
    // menuUserNames is kept as a snapshot so that the tags can later be resolved against the same
    // list.
    presetMenu.Clear();
    menuUserNames = fns.listUser();

    auto* saved = new IPopupMenu("SAVED PRESETS");
    const std::string name = fns.currentName();
    for (size_t i = 0; i < menuUserNames.size(); ++i) {
        // A saved name is ticked only when no factory preset is current and the name matches.
        const bool tick = cur < 0 && menuUserNames[i] == name;
        saved->AddItem(menuUserNames[i].c_str(), tick ? IPopupMenu::Item::kChecked : 0, kUserTag + static_cast<int>(i));
    }
    // The placeholder's tag is neither kSaveTag, at least kUserTag, nor a factory index, so
    // choosing it would only redraw.
    if (menuUserNames.empty()) saved->AddItem("(nothing saved yet)", IPopupMenu::Item::kDisabled, kNothingSavedTag);
    saved->AddSeparator();
    saved->AddItem("Save current sound...", 0, kSaveTag);
    presetMenu.AddItem("SAVED PRESETS", saved);
    presetMenu.AddSeparator();

    // For each category, the whole factory table is scanned; a factory item's tag is its table
    // index.
    for (const char* category : kCategories) {
        auto* sub = new IPopupMenu(category);
        for (int i = 0; i < fxp::kNumPresets; ++i) {
            const fxp::PresetInfo& p = fxp::Presets().p[i];
            // Categories are compared by text, not by pointer.
            if (std::string(p.category) == category) sub->AddItem(p.name, i == cur ? IPopupMenu::Item::kChecked : 0, i);
        }
        // A category with no presets is left out, and its submenu is deleted because it was never
        // attached.
        if (sub->NItems() > 0) presetMenu.AddItem(category, sub);
        else delete sub;
    }
    // Without a graphics context, the menu is built but not shown.
    if (mGraphics) mGraphics->CreatePopupMenu(*this, presetMenu, mRECT, 0);
}

void FXPresetBar::OnPopupMenuSelection(IPopupMenu* menu, int) {
    if (!menu) return;
    const IPopupMenu::Item* item = menu->GetChosenItem();
    if (!item) return;
    const int tag = item->GetTag();
    // Saving only opens the name entry; nothing has changed yet, so the redraw is skipped.
    if (tag == kSaveTag) {
        AskSaveName();
        return;
    }
    // User tags are tested first because kUserTag lies above every factory index. k is
    // bounds-checked against the snapshot taken when the menu opened.
    if (tag >= kUserTag) {
        const size_t k = static_cast<size_t>(tag - kUserTag);
        if (k < menuUserNames.size()) fns.loadUser(menuUserNames[k]);
    } else if (tag >= 0 && tag < fxp::kNumPresets) {
        fns.loadFactory(tag);
    }
    SetDirty(false);
}

void FXPresetBar::AskSaveName() {
    const IText style(13, kTextBright, "Poppins-SemiBold", EAlign::Center, EVAlign::Middle, 0, kEntryBackground,
                      kTextBright);
    std::string initial = fns.currentName();
    // A factory preset has no user name, so the entry then starts from a default text.
    if (initial.empty()) initial = "My Preset";
    if (mGraphics) mGraphics->CreateTextEntry(*this, style, EntryRect(), initial.c_str(), 0);
}

void FXPresetBar::OnTextEntryCompletion(const char* str, int) {
    // Names are cleaned and refused by the plug-in; only an empty text is not sent.
    if (str && *str && fns.saveUser(str)) savedFlash = kFlashFrames;
    SetDirty(false);
}

void FXPresetBar::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    hoverZone = ZoneAt(x, y);
    SetDirty(false);
}

void FXPresetBar::OnMouseOut() {
    IControl::OnMouseOut();
    hoverZone = -1;
    SetDirty(false);
}

// Polled each frame. During a flash it returns true on each of the kFlashFrames polls while
// counting down. Afterwards it redraws only when current() or currentName() differs from the last
// values seen, and lastCurrent = -2 with the sentinel lastName makes the first poll redraw.
bool FXPresetBar::IsDirty() {
    if (savedFlash > 0) {
        --savedFlash;
        return true;
    }
    const int cur = fns.current();
    std::string name = fns.currentName();
    if (cur != lastCurrent || name != lastName) {
        lastCurrent = cur;
        lastName = std::move(name);
        return true;
    }
    return IControl::IsDirty();
}

void FXPresetBar::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    const float y = r.MH();
    DrawGlass(g, r, r.H() / 2, nullptr, 0);

    const int cur = currentFactory();
    std::string top, bottom;
    // A factory preset shows its category over its name; a user preset shows a label over the
    // saved name, and the label reads "SAVED!" while the flash runs.
    if (cur >= 0) {
        top = fxp::Presets().p[cur].category;
        bottom = fxp::Presets().p[cur].name;
    } else {
        top = savedFlash > 0 ? "SAVED!" : "SAVED PRESET";
        bottom = fns.currentName();
    }
    // The flash uses the LO-FI module colour.
    g.DrawText(IText(8.5f, savedFlash > 0 ? moduleColour[fxp::kLoFi] : kTextMid, "Poppins-SemiBold"), top.c_str(),
               IRECT(r.L + 34, r.T + 4, r.R - 34, r.T + 18));
    // A saved preset's name can be far longer than the bar.
    g.DrawText(IText(13.5f, hoverZone == 1 ? kTextBright : kNameColour, "Poppins-SemiBold").WithEllipsis(),
               bottom.c_str(), IRECT(r.L + 34, r.T + 14, r.R - 34, r.B - 4));

    // Each arrow is a chevron of two 1.8-wide lines, 17 px in from its end, and brightens when its
    // zone is hovered.
    const float lx = r.L + 17;
    const IColor left = hoverZone == 0 ? kTextBright : kTextMid;
    g.DrawLine(left, lx + 3, y - 6, lx - 3, y, nullptr, 1.8f);
    g.DrawLine(left, lx - 3, y, lx + 3, y + 6, nullptr, 1.8f);
    const float rx = r.R - 17;
    const IColor right = hoverZone == 2 ? kTextBright : kTextMid;
    g.DrawLine(right, rx - 3, y - 6, rx + 3, y, nullptr, 1.8f);
    g.DrawLine(right, rx + 3, y, rx - 3, y + 6, nullptr, 1.8f);
}

} // namespace fxui
