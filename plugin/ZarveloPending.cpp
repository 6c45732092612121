// Idle tick, editor hooks, chain model and presets.
#include "Zarvelo.h"

// Polls the latency the engine publishes and reports it to the host only when it differs from the
// plug-in's current latency, so an unchanged value costs no host call on each tick.
void Zarvelo::OnIdle() {
    // The acquire load pairs with a release store on the engine's latency, so a value written
    // elsewhere is seen here without a lock.
    const int latency = engine.latency.load(std::memory_order_acquire);
    if (latency != GetLatency()) SetLatency(latency);
}

void Zarvelo::OnParamChangeUI(int, iplug::EParamSource) {}

bool Zarvelo::ConstrainEditorResize(int&, int&) const { return true; }

void Zarvelo::OnParentWindowResize(int, int) {}

void Zarvelo::StartKeyDetect() {}

int Zarvelo::ChainAt(int) const { return -1; }

int Zarvelo::ChainCount() const { return 0; }

bool Zarvelo::InChain(int) const { return false; }

int Zarvelo::Solo() const { return -1; }

void Zarvelo::SetChain(const std::vector<int>&) {}

void Zarvelo::AddModule(int) {}

void Zarvelo::SortChain() {}

void Zarvelo::RemoveSlot(int) {}

void Zarvelo::MoveSlot(int, int) {}

void Zarvelo::ClearChain() {}

void Zarvelo::SetSolo(int) {}

void Zarvelo::SetParamFromUI(int, double) {}

void Zarvelo::RefreshUI() {}

void Zarvelo::LoadFactoryPreset(int) {}

std::vector<std::string> Zarvelo::ListUserPresets() const { return {}; }

bool Zarvelo::LoadUserPreset(const std::string&) { return false; }

bool Zarvelo::SaveUserPreset(const std::string&) { return false; }
