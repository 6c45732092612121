// Keeping the editor at its design proportion and fitting its drawing into
// the window the host gives it.
#include <algorithm>

#include "EditorHooks.h"
#include "Zarvelo.h"
#include "igraphics/IGraphics.h"

bool Zarvelo::ConstrainEditorResize(int& width, int& height) const {
    return fxplug::ConstrainEditorSize(width, height);
}

void Zarvelo::OnParentWindowResize(int width, int height) {
    iplug::igraphics::IGraphics* ui = GetUI();
    if (!ui) return;
    // Some windowing set-ups report a backing scale of 0 before the window
    // is mapped.
    constexpr float kMinBackingScale = 0.1f;
    const float s = std::max(ui->GetPlatformWindowScale(), kMinBackingScale);
    const int w = ui->Width();
    const int h = ui->Height();
    const float scale = std::min((static_cast<float>(width) / s) / static_cast<float>(w),
                                 (static_cast<float>(height) / s) / static_cast<float>(h));
    // The design size stays; only the drawing scale follows the window, and
    // the window is not asked to resize again.
    ui->Resize(w, h, scale, false);
}
