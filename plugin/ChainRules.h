// The chain model over the slot and solo parameters: the chain is nothing
// but parameters 60..67 (module id + 1, 0 for empty) and 74, so every edit
// reads the list from them, changes it and writes it back compacted. The
// plug-in's operations add only the editor refresh; zarvelo-render and the
// tests use the same rules over their own parameter stores.
#pragma once

#include <vector>

#include "ParamPort.h"

namespace fxplug {

// Whole-number reading of a slot or solo value: nearest, halves away from 0.
int RoundedSlot(double value);

// Module ids of the filled slots in slot order; empty slots are skipped,
// duplicates stay.
std::vector<int> CurrentChain(const ParamPort& params);
// -1 outside 0..7 or for an empty slot, else that slot's module id.
int ChainAt(const ParamPort& params, int i);
int ChainCount(const ParamPort& params);
bool InChain(const ParamPort& params, int module);
int Solo(const ParamPort& params);

// Writes every slot whose value differs from the list by more than 0.1,
// slots after the list's end becoming 0; entries after the eighth are
// ignored.
void SetChain(ParamPort& params, const std::vector<int>& chain);

// Each of these returns true when it wrote the chain back (with SetChain),
// false when the edit was refused and nothing happened.
// Inserts before the first entry ranked strictly higher; refused for an id
// outside 0..11, a module already present or a full chain.
bool AddModule(ParamPort& params, int module);
// The moved entry ends at index to (clamped to the list).
bool MoveSlot(ParamPort& params, int from, int to);
bool RemoveSlot(ParamPort& params, int i);
// Stable sort by rank; always writes back.
void SortChain(ParamPort& params);

// Writes the solo every time, even when it already holds the value.
void SetSolo(ParamPort& params, int module);

} // namespace fxplug
