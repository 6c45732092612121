// Chain-model cases shared by the rule tests and the plug-in tests: the
// slots before, one operation, the slots after, every parameter write in
// order, and whether an open editor is refreshed.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "ParamIds.h"
#include "Tables.h"

namespace plugtest {

// Add inserts module a, Move takes slot a to b, Remove drops slot a, Sort reorders, Set replaces
// the whole chain from list, and Solo writes the solo parameter.
enum class ChainOp { Add, Move, Remove, Sort, Set, Solo };

struct ChainCase {
    const char* what;
    std::vector<int> before; // slot values 1..8 (fewer means the rest are 0)
    // Solo parameter value before the operation; only the Solo cases set it nonzero.
    double soloBefore;
    ChainOp op;
    // For Solo, a is the module to solo, and -1 stands for the whole chain (written as 0).
    int a, b;              // module, from/to, index
    // Module ids, stored as id plus one: {4, 8} becomes slots {5, 9}, and only the first eight
    // entries are used.
    std::vector<int> list; // for Set
    // Expected slots after the operation, read with the same zero padding as before.
    std::vector<int> after;
    // Expected (parameter index, value) writes in order, where indices 60 to 67 are the slots.
    // Only slots whose value changes are written. For example, in MovePastEndGoesLast {1,2,3,4}
    // becomes {1,3,4,2}, so slot 60 is skipped. Solo writes even when the value is unchanged.
    std::vector<std::pair<int, double>> writes;
    // Set and Sort refresh even when nothing was written; a rejected Add, Move or Remove does not.
    bool refresh;
};

// gtest calls this to print a parameter, so a failing case is named by its what text rather than
// dumped as bytes.
inline void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

using namespace fxp;
// Slot value of a module.
constexpr int S(int module) { return module + 1; }

// Built once on first call; every caller shares the same vector by reference.
inline const std::vector<ChainCase>& ChainCases() {
    static const std::vector<ChainCase> cases = {
        {"AddGoesBeforeFirstHigherRank", {S(kRider), S(kClarity), S(kSpace)}, 0, ChainOp::Add, kDrive, 0, {},
         {S(kRider), S(kClarity), S(kDrive), S(kSpace)}, {{62, S(kDrive)}, {63, S(kSpace)}}, true},
        {"AddKeepsUserOrder", {S(kSpace), S(kPhone)}, 0, ChainOp::Add, kAir, 0, {},
         {S(kAir), S(kSpace), S(kPhone)}, {{60, S(kAir)}, {61, S(kSpace)}, {62, S(kPhone)}}, true},
        {"AddOnEmptyWritesSlotOne", {}, 0, ChainOp::Add, kPhone, 0, {}, {S(kPhone)}, {{60, S(kPhone)}}, true},
        {"AddToFullChainDoesNothing", {1, 2, 3, 4, 5, 6, 7, 8}, 0, ChainOp::Add, kRider, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {},
         false},
        {"AddPresentModuleDoesNothing", {S(kDrive), S(kSpace)}, 0, ChainOp::Add, kSpace, 0, {}, {S(kDrive), S(kSpace)},
         {}, false},
        {"AddIdTwelveDoesNothing", {S(kDrive)}, 0, ChainOp::Add, 12, 0, {}, {S(kDrive)}, {}, false},
        {"AddNegativeIdDoesNothing", {S(kDrive)}, 0, ChainOp::Add, -1, 0, {}, {S(kDrive)}, {}, false},
        {"AddCompactsGaps", {0, S(kSpace), 0, S(kPhone)}, 0, ChainOp::Add, kRider, 0, {},
         {S(kRider), S(kSpace), S(kPhone)}, {{60, S(kRider)}, {62, S(kPhone)}, {63, 0}}, true},
        {"MoveForward", {1, 2, 3, 4}, 0, ChainOp::Move, 0, 2, {}, {2, 3, 1, 4}, {{60, 2}, {61, 3}, {62, 1}}, true},
        {"MoveToNegativeGoesFirst", {1, 2, 3, 4}, 0, ChainOp::Move, 3, -5, {}, {4, 1, 2, 3},
         {{60, 4}, {61, 1}, {62, 2}, {63, 3}}, true},
        {"MovePastEndGoesLast", {1, 2, 3, 4}, 0, ChainOp::Move, 1, 99, {}, {1, 3, 4, 2}, {{61, 3}, {62, 4}, {63, 2}}, true},
        {"MoveOntoItselfDoesNothing", {1, 2, 3, 4}, 0, ChainOp::Move, 2, 2, {}, {1, 2, 3, 4}, {}, false},
        {"MoveFromPastEndDoesNothing", {1, 2, 3, 4}, 0, ChainOp::Move, 7, 0, {}, {1, 2, 3, 4}, {}, false},
        {"RemoveNegativeDoesNothing", {1, 2, 3}, 0, ChainOp::Remove, -1, 0, {}, {1, 2, 3}, {}, false},
        {"RemoveAtSizeDoesNothing", {1, 2, 3}, 0, ChainOp::Remove, 3, 0, {}, {1, 2, 3}, {}, false},
        {"RemoveFirstShiftsTheRest", {1, 2, 3}, 0, ChainOp::Remove, 0, 0, {}, {2, 3}, {{60, 2}, {61, 3}, {62, 0}}, true},
        {"SetSameListWritesNothingButRefreshes", {5, 9}, 0, ChainOp::Set, 0, 0, {4, 8}, {5, 9}, {}, true},
        {"SetEmptyClears", {5, 9}, 0, ChainOp::Set, 0, 0, {}, {}, {{60, 0}, {61, 0}}, true},
        {"SetIgnoresEntriesAfterEighth", {}, 0, ChainOp::Set, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8},
         {{60, 1}, {61, 2}, {62, 3}, {63, 4}, {64, 5}, {65, 6}, {66, 7}, {67, 8}}, true},
        {"SortCompactsAndOrders", {0, S(kWater), 0, S(kWidth)}, 0, ChainOp::Sort, 0, 0, {}, {S(kWater), S(kWidth)},
         {{60, S(kWater)}, {61, S(kWidth)}, {63, 0}}, true},
        {"SortKeepsDuplicatesInOrder", {S(kSpace), S(kPhone), S(kSpace)}, 0, ChainOp::Sort, 0, 0, {},
         {S(kPhone), S(kSpace), S(kSpace)}, {{60, S(kPhone)}, {61, S(kSpace)}}, true},
        {"SortedChainWritesNothing", {S(kRider), S(kDrive)}, 0, ChainOp::Sort, 0, 0, {}, {S(kRider), S(kDrive)}, {}, true},
        {"SoloWholeChainWritesZeroAgain", {S(kDrive)}, 0, ChainOp::Solo, -1, 0, {}, {S(kDrive)}, {{kSoloEffect, 0}}, true},
        {"SoloRiderWritesTwelveAgain", {S(kDrive)}, 12, ChainOp::Solo, kRider, 0, {}, {S(kDrive)}, {{kSoloEffect, 12}},
         true},
    };
    return cases;
}

} // namespace plugtest
