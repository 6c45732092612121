// The host's byte stream, used for state.
#pragma once

#include "funknown.h"

namespace Steinberg {

// A separate interface, not derived from IBStream, so a caller reaches it from the stream with
// queryInterface; through it the stream's total size can be read or changed.
class IBStream : public FUnknown {
public:
    // Each seek mode measures pos from a different origin: the start, the current position or the
    // end.
    enum IStreamSeekMode { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // numBytesRead receives the count actually read, which can be less than numBytes near the end
    // of the stream.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    // result receives the position after the seek.
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
    static constexpr FUID iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
};

class ISizeableStream : public FUnknown {
public:
    virtual tresult getStreamSize(int64& size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;
    static constexpr FUID iid{0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F};
};

} // namespace Steinberg
