// Builds the whole editor of a plug-in instance into a new drawing context.
#pragma once

class Zarvelo;

namespace iplug::igraphics {
class IGraphics;
}

namespace fxui {

struct Ctx;
struct ParamValue;

void BuildLayout(Zarvelo& plugin, iplug::igraphics::IGraphics* g);

// The context and the parameter accessor of the editor built into g; null
// when g holds no editor. They live as long as g's controls.
Ctx* EditorContext(iplug::igraphics::IGraphics& g);
const ParamValue* EditorParamValue(iplug::igraphics::IGraphics& g);

} // namespace fxui
