// Fuzzes the state reader with arbitrary bytes, both directly and through the
// host's setState with a stream that hands the bytes over in short reads.
// Whatever the bytes, reading must stay inside the chunk, return -1 or a
// position within it, and leave every member and parameter in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Zarvelo.h"
#include "ZvHost.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void checkInvariants(Zarvelo& z) {
    check(z.focusedModule >= 0 && z.focusedModule < fxp::kNumModules);
    for (int i = 0; i < kNumParams; ++i) {
        const iplug::IParam* p = z.GetParam(i);
        const double v = p->Value();
        check(std::isfinite(v) && v >= p->GetMin() && v <= p->GetMax());
        if (p->IsStepped()) check(v == std::round(v));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Zarvelo* z = new Zarvelo(iplug::InstanceInfo{});
    iplug::IByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    const int pos = z->UnserializeState(chunk, 0);
    check(pos == -1 || (pos >= 0 && pos <= chunk.Size()));
    check(z->presetName.size() <= size);
    checkInvariants(*z);

    // The same bytes from odd start positions and through the VST 3 path.
    if (size > 0) check(z->UnserializeState(chunk, static_cast<int>(data[0] % (size + 1))) >= -1);
    zvhost::MemoryStream stream(std::vector<uint8_t>(data, data + size), 1 + (size % 13));
    z->setState(&stream);
    checkInvariants(*z);
    zvhost::MemoryStream out;
    check(z->getState(&out) == Steinberg::kResultOk);
    return 0;
}
