// The chain model's plug-in operations: the rules work on the parameters
// through the plug-in's parameter write; an open editor is refreshed after
// every edit that went through.
#include "ChainRules.h"
#include "Zarvelo.h"
#include "igraphics/IGraphics.h"
#include "ZarveloParamPort.h"

// Each query wraps the plug-in in a fresh ZarveloParamPort, so the rules read the current
// parameter values.
int Zarvelo::ChainAt(int i) const { return fxplug::ChainAt(ZarveloParamPort(*this), i); }

int Zarvelo::ChainCount() const { return fxplug::ChainCount(ZarveloParamPort(*this)); }

bool Zarvelo::InChain(int m) const { return fxplug::InChain(ZarveloParamPort(*this), m); }

int Zarvelo::Solo() const { return fxplug::Solo(ZarveloParamPort(*this)); }

// Refreshes the editor without checking a result, unlike AddModule, RemoveSlot and MoveSlot, which
// refresh only when their rule returns true.
void Zarvelo::SetChain(const std::vector<int>& chain) {
    ZarveloParamPort params(*this);
    fxplug::SetChain(params, chain);
    RefreshUI();
}

void Zarvelo::AddModule(int m) {
    ZarveloParamPort params(*this);
    if (fxplug::AddModule(params, m)) RefreshUI();
}

void Zarvelo::SortChain() {
    ZarveloParamPort params(*this);
    fxplug::SortChain(params);
    RefreshUI();
}

void Zarvelo::RemoveSlot(int i) {
    ZarveloParamPort params(*this);
    if (fxplug::RemoveSlot(params, i)) RefreshUI();
}

void Zarvelo::MoveSlot(int from, int to) {
    ZarveloParamPort params(*this);
    if (fxplug::MoveSlot(params, from, to)) RefreshUI();
}

// Goes through SetChain with an empty list, so the editor is refreshed too.
void Zarvelo::ClearChain() { SetChain({}); }

void Zarvelo::SetSolo(int m) {
    ZarveloParamPort params(*this);
    fxplug::SetSolo(params, m);
    RefreshUI();
}

// Out-of-range indices are ignored. The value is constrained, then normalized, and the three calls
// bracket one host gesture, so their order must stay.
void Zarvelo::SetParamFromUI(int index, double value) {
    if (index < 0 || index >= NParams()) return;
    const iplug::IParam* p = GetParam(index);
    BeginInformHostOfParamChangeFromUI(index);
    // The platform's send stores the value itself.
    SendParameterValueFromUI(index, p->ToNormalized(p->Constrain(value)));
    EndInformHostOfParamChangeFromUI(index);
}

// Returns at once when no editor is open.
void Zarvelo::RefreshUI() {
    iplug::igraphics::IGraphics* ui = GetUI();
    if (!ui) return;
    ui->ForAllControlsFunc([this](iplug::igraphics::IControl* control) {
        const int index = control->GetParamIdx(0);
        // Controls whose first parameter index is outside 0 to kNumParams - 1 are skipped.
        if (index < 0 || index >= kNumParams) return;
        const iplug::IParam* p = GetParam(index);
        // The control takes the constrained, normalized current value, so it matches what the
        // rules just wrote.
        control->SetValueFromDelegate(p->ToNormalized(p->Constrain(p->Value())), 0);
    });
    // Every control is marked dirty after the loop so the whole editor redraws.
    ui->SetAllControlsDirty();
}
