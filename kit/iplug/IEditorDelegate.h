// What the editor's drawing layer needs of the plug-in: its parameters and
// the three calls of a host gesture. The plug-in base implements it; the
// drawing layer's tests offer a recording stand-in.
#pragma once

#include "IParam.h"

namespace iplug {

class IEditorDelegate {
public:
    virtual ~IEditorDelegate() = default;

    virtual int NParams() const = 0;
    virtual IParam* GetParam(int idx) = 0;
    virtual const IParam* GetParam(int idx) const = 0;

    // Main thread. Begin and end bracket one gesture the host records.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
    // Main thread: stores the normalised value, tells the host (perform
    // edit) and then calls the plug-in's change hook.
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;
};

} // namespace iplug
