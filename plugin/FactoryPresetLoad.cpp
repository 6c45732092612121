// Loading a factory preset: the values come from the shared table walk that
// zarvelo-render's --preset uses too; the chain goes through SetChain so
// that unchanged slots are not written.
#include "FactoryPresetValues.h"
#include "Zarvelo.h"
#include "ZarveloParamPort.h"

void Zarvelo::LoadFactoryPreset(int index) {
    ZarveloParamPort params(*this);
    const auto chain = fxplug::WriteFactoryPresetValues(params, index);
    if (!chain) return;
    SetChain(*chain);
    presetIndex.store(index, std::memory_order_release);
    presetName.clear();
    if (!chain->empty()) focusedModule = chain->back();
    RefreshUI();
}
