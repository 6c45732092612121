// Builds the whole editor of a plug-in instance into a new drawing context.
#pragma once

class Zarvelo;

namespace iplug::igraphics {
class IGraphics;
}

namespace fxui {

void BuildLayout(Zarvelo& plugin, iplug::igraphics::IGraphics* g);

} // namespace fxui
