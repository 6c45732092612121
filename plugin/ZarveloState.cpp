// The state chunk: version, preset index, focused module, the by-hand mark of
// the key, the preset name and then every parameter value.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Zarvelo.h"

bool Zarvelo::SerializeState(iplug::IByteChunk& chunk) const {
    const int32_t version = kStateVersion;
    const int32_t index = presetIndex.load(std::memory_order_acquire);
    const int32_t focus = focusedModule;
    const int32_t byHand = keySetByHand ? 1 : 0;
    const int32_t nameLen = static_cast<int32_t>(std::strlen(presetName.c_str()));
    chunk.Put(&version);
    chunk.Put(&index);
    chunk.Put(&focus);
    chunk.Put(&byHand);
    chunk.Put(&nameLen);
    chunk.PutBytes(presetName.data(), nameLen);
    return SerializeParams(chunk);
}

int Zarvelo::UnserializeState(const iplug::IByteChunk& chunk, int pos) {
    const int64_t size = chunk.Size();
    int32_t version = 0, index = 0, focus = 0, byHand = 0;
    std::string name;
    int valuePos = -1;

    if (pos >= 0 && static_cast<int64_t>(pos) + 4 <= size) {
        chunk.Get(&version, pos);
        // Each header field is read only while it fits; the first that does
        // not, and all after it, stay 0. The last field ends at most 12 bytes
        // after the version, so nothing here can overflow once it fits.
        const bool headerFits = static_cast<int64_t>(pos) + 16 <= size;
        if (static_cast<int64_t>(pos) + 8 <= size) chunk.Get(&index, pos + 4);
        if (static_cast<int64_t>(pos) + 12 <= size) chunk.Get(&focus, pos + 8);
        if (headerFits) chunk.Get(&byHand, pos + 12);
        valuePos = headerFits ? pos + 16 : -1;

        if (version >= 2 && valuePos >= 0) {
            int32_t n = 0;
            const int afterLen = chunk.Get(&n, valuePos);
            if (afterLen < 0) {
                valuePos = -1;
            } else if (n < 0 || static_cast<int64_t>(afterLen) + n > size) {
                // A length that would move the values backwards or past the
                // end cannot be trusted: no name, and no values from it.
                valuePos = -1;
            } else {
                if (n > 0) {
                    const char* bytes = reinterpret_cast<const char*>(chunk.GetData()) + afterLen;
                    name.assign(bytes, static_cast<size_t>(std::find(bytes, bytes + n, '\0') - bytes));
                }
                valuePos = afterLen + n;
            }
        }
    }

    presetName = name;
    presetIndex.store(index, std::memory_order_release);
    focusedModule = std::clamp<int32_t>(focus, 0, fxp::kNumModules - 1);
    keySetByHand = byHand != 0;
    return UnserializeParams(chunk, valuePos);
}
