// Runs an in-place stereo processor over whole buffers in blocks: of a fixed
// size, or of seeded random sizes 1..4096, so that tests can show a module's
// output does not depend on how the host slices the audio.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace inplace {

// Block size 0 means random sizes 1..4096 drawn from one fixed seed.
inline constexpr int kRandomBlocks = 0;
inline constexpr int kMaxRandomBlock = 4096;

// proc(float* left, float* right, int n) is called once per block.
template <class Proc>
void run(std::vector<float>& left, std::vector<float>& right, int blockSize, Proc&& proc) {
    uint32_t seed = 0x9e3779b9u;
    const int total = static_cast<int>(std::min(left.size(), right.size()));
    for (int pos = 0; pos < total;) {
        int n = blockSize;
        if (n == kRandomBlocks) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            n = 1 + static_cast<int>(seed % kMaxRandomBlock);
        }
        n = std::min(n, total - pos);
        proc(left.data() + pos, right.data() + pos, n);
        pos += n;
    }
}

} // namespace inplace
