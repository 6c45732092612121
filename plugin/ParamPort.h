// The narrow view of the 75 parameters that the chain model and the preset
// loaders work through. The plug-in implements it with its own parameter
// write; zarvelo-render implements it over the VST 3 controller, so a preset
// applied from the command line takes exactly the steps the editor's would.
#pragma once

namespace fxplug {

class ParamPort {
public:
    // Current plain value of parameter index (0..74).
    virtual double Value(int index) const = 0;
    // One complete host gesture that stores the plain value, snapped and
    // clamped as the parameter demands.
    virtual void Write(int index, double plain) = 0;

protected:
    ~ParamPort() = default;
};

} // namespace fxplug
