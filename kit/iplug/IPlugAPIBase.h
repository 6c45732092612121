// What every plug-in API adds to the base: host gestures for changes the
// plug-in makes itself, and the one way the plug-in's own code writes a
// parameter.
#pragma once

#include "IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase {
public:
    using IPluginBase::IPluginBase;

    // Main thread. Begin and end bracket one gesture the host records.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
    // Main thread: stores the normalised value, tells the host (perform
    // edit) and then calls OnParamChangeUI(paramIdx, kUI).
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;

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
