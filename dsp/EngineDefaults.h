// Every module's knobs and style at the table's defaults and the mix at
// 100 %: the engine as the plug-in sets it up, for the tools, benchmarks and
// tests that drive the engine on its own.
#pragma once

#include "Engine.h"
#include "ParamIds.h"
#include "Tables.h"

namespace fxp {

inline void setDefaultParams(Engine& e) {
    for (int m = 0; m < kNumModules; ++m) {
        const ModuleInfo& info = Mods().m[m];
        for (int k = 0; k < kKnobsPerModule; ++k) e.setParam(moduleParam(m, k), info.knobDefault[k]);
        e.setParam(styleParam(m), info.defaultStyle);
    }
    e.setParam(kMix, 100.0f);
}

} // namespace fxp
