// Our declarations of the VST 3 binary interface: basic types, result codes,
// interface identifiers and the root interface. Layouts follow the Itanium
// ABI on Linux x86_64; interfaces carry no destructor, so their slot order is
// exactly their declaration order.
#pragma once

#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = char;
using uint8 = unsigned char;
using uchar = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using tresult = int32;
// Hosts may pass any non-zero byte for true, so this is never a C++ bool.
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using FIDString = const char8*;
using TUID = char[16];

enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6
};

// A class or interface ID: four words, each stored most significant byte
// first (the non-COM order used on Linux).
class FUID {
public:
    constexpr FUID() = default;
    constexpr FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
        const uint32 w[4] = {w1, w2, w3, w4};
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b) data[i * 4 + b] = static_cast<char>((w[i] >> (24 - 8 * b)) & 0xFF);
    }
    const char* toTUID() const { return data; }
    void toTUID(TUID out) const { std::memcpy(out, data, 16); }
    // Arguments typed as IDs are 16 raw bytes, never NUL-terminated strings.
    bool matches(const void* id) const { return id && std::memcmp(data, id, 16) == 0; }
    bool operator==(const FUID& other) const { return std::memcmp(data, other.data, 16) == 0; }

    char data[16] = {};
};
static_assert(sizeof(FUID) == 16);

class FUnknown {
public:
    virtual tresult queryInterface(const char* iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
    static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

static_assert(sizeof(FUnknown) == sizeof(void*));
static_assert(sizeof(IPluginBase) == sizeof(void*));

} // namespace Steinberg
