// A growable byte buffer for state: values are appended in little-endian
// order without padding; every read is bounds-checked and returns the next
// position, or -1 when the value does not lie wholly inside the buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

static_assert(std::endian::native == std::endian::little, "state chunks are stored in the host's byte order");

class IByteChunk {
public:
    // Returns the new size.
    int PutBytes(const void* data, int size) {
        if (size > 0 && data) {
            const auto* p = static_cast<const uint8_t*>(data);
            mBytes.insert(mBytes.end(), p, p + size);
        }
        return Size();
    }

    template <class T>
    int Put(const T* value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return PutBytes(value, static_cast<int>(sizeof(T)));
    }

    // Copies size bytes from startPos; returns startPos + size, or -1 (and
    // copies nothing) when startPos is negative or the bytes run past the end.
    int GetBytes(void* out, int size, int startPos) const {
        if (startPos < 0 || size < 0) return -1;
        const int64_t end = static_cast<int64_t>(startPos) + size;
        if (end > static_cast<int64_t>(mBytes.size())) return -1;
        if (size > 0) std::memcpy(out, mBytes.data() + startPos, static_cast<size_t>(size));
        return static_cast<int>(end);
    }

    template <class T>
    int Get(T* value, int startPos) const {
        static_assert(std::is_trivially_copyable_v<T>);
        return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
    }

    int Size() const { return static_cast<int>(mBytes.size()); }
    void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }
    void Clear() { mBytes.clear(); }
    uint8_t* GetData() { return mBytes.data(); }
    const uint8_t* GetData() const { return mBytes.data(); }

private:
    std::vector<uint8_t> mBytes;
};

} // namespace iplug
