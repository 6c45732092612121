// The preset selector at the top of the editor: a glass capsule showing the
// current preset (category above, name below), stepping through the factory
// presets with its arrows (wrapping at both ends) and opening a menu of the
// saved and the factory presets from its middle. It also owns the name
// entry for saving the current sound and flashes "SAVED!" after a save.
// It acts on the plug-in only through its callbacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IPopupMenu.h"

namespace fxui {

class FXPresetBar final : public iplug::igraphics::IControl {
public:
    struct Fns {
        // The current factory preset 0..41; anything else is none (a user
        // preset is current).
        std::function<int()> current;
        std::function<void(int)> loadFactory;
        // The current user preset's name, empty when a factory preset is current.
        std::function<std::string()> currentName;
        std::function<std::vector<std::string>()> listUser;
        std::function<void(const std::string&)> loadUser;
        // True when the preset was saved.
        std::function<bool(const std::string&)> saveUser;
    };

    // The menu's submenus of factory presets, in this order.
    static constexpr const char* kCategories[] = {"BASIC",   "PHONE",   "DRIVE", "WATER", "AIR",   "STEREO",
                                                  "HARMONY", "DOUBLER", "MEGA",  "LO-FI", "SPACE", "UNIQUE"};
    // Menu tags besides 0..41 (a factory preset) and kUserTag + i (saved name i).
    static constexpr int kUserTag = 1000;
    static constexpr int kSaveTag = -2;
    static constexpr int kNothingSavedTag = -3;
    static constexpr int kFlashFrames = 60;

    FXPresetBar(const iplug::igraphics::IRECT& bounds, Fns fns);
    ~FXPresetBar() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    bool IsDirty() override;

    // Opens the name entry, pre-filled with the current user preset's name.
    void AskSaveName();

    // -1 elsewhere, 0 left arrow, 1 middle, 2 right arrow.
    int ZoneAt(float x, float y) const;
    iplug::igraphics::IRECT EntryRect() const;

    Fns fns;
    iplug::igraphics::IPopupMenu presetMenu;
    // The saved names as the menu last listed them; its tags index into them.
    std::vector<std::string> menuUserNames;
    int hoverZone = -1;
    int lastCurrent = -2;
    int savedFlash = 0;
    // Matches no real name, so that the first redraw decision redraws.
    std::string lastName = std::string(1, '\x01');

private:
    // current(), with anything outside the factory table read as none.
    int currentFactory() const;
    void openMenu();
};

} // namespace fxui
