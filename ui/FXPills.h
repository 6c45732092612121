// A grid of capsule buttons that picks one value of a stepped parameter: a
// module's style, HARMONY's key and scale.
#pragma once

#include <string>
#include <vector>

#include "igraphics/IControl.h"

namespace fxui {

class FXPills : public iplug::igraphics::IControl {
public:
    // Pill i stands for the parameter's plain value i; a short last row is
    // stretched across the full width.
    FXPills(const iplug::igraphics::IRECT& bounds, int paramIdx, std::vector<std::string> labels,
            iplug::igraphics::IColor colour, int columns);
    ~FXPills() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // Pill i's rectangle; all zero (containing nothing) for an index outside
    // the pills, and for every index when there are no pills or no columns.
    iplug::igraphics::IRECT PillRect(int i) const;
    // The first pill containing x, y, or -1.
    int PillAt(float x, float y) const;
    // The pill the parameter's value selects, or -1.
    int SelectedPill() const;

    int pillCount;
    std::vector<std::string> pillLabels;
    iplug::igraphics::IColor colour;
    int columns;
    int hoverPill = -1;
};

} // namespace fxui
