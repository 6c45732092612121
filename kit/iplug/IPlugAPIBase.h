// What every plug-in API adds to the base: host gestures for changes the
// plug-in makes itself, and the one way the plug-in's own code writes a
// parameter.
#pragma once

#include "IEditorDelegate.h"
#include "IPluginBase.h"

namespace iplug {

// The editor reaches the plug-in through IEditorDelegate; the gesture calls
// (begin, send, end) are left to the API class.
class IPlugAPIBase : public IPluginBase, public IEditorDelegate {
public:
    using IPluginBase::IPluginBase;

    int NParams() const override { return IPluginBase::NParams(); }
    IParam* GetParam(int idx) override { return IPluginBase::GetParam(idx); }
    const IParam* GetParam(int idx) const override { return IPluginBase::GetParam(idx); }

    // The parameter write, main thread only: the snapped and clamped plain
    // value is stored first (so the next audio block sees it), then one host
    // gesture sends its normalised value; OnParamChangeUI has run when this
    // returns. Indices outside the parameter set are ignored.
    void WriteParam(int paramIdx, double value) {
        if (paramIdx < 0 || paramIdx >= NParams()) return;
        IParam* p = GetParam(paramIdx);
        p->Set(value);
        BeginInformHostOfParamChangeFromUI(paramIdx);
        SendParameterValueFromUI(paramIdx, p->GetNormalized());
        EndInformHostOfParamChangeFromUI(paramIdx);
    }
};

} // namespace iplug
