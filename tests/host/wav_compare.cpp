// Compares two WAV files sample by sample over a window, for the host tests:
//   zarvelo-wav-compare A.wav B.wav [--skip-start FRAMES] [--skip-end FRAMES] [--max-db DB]
// Prints the largest difference and the difference's RMS relative to B's RMS,
// and exits 1 when that relative RMS is above --max-db (default -80 dB), or
// when the files differ in channel count or length.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readWav(const char* path, std::vector<float>& data, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) return false;
    data.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    return got == info.frames;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zarvelo-wav-compare A.wav B.wav [--skip-start N] [--skip-end N] [--max-db DB]\n");
        return 2;
    }
    long skipStart = 0, skipEnd = 0;
    double maxDb = -80.0;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--skip-start")) skipStart = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--skip-end")) skipEnd = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--max-db")) maxDb = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::vector<float> a, b;
    SF_INFO ia, ib;
    if (!readWav(argv[1], a, ia) || !readWav(argv[2], b, ib)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    if (ia.channels != ib.channels || ia.frames != ib.frames) {
        std::fprintf(stderr, "shape differs: %d ch x %ld vs %d ch x %ld\n", ia.channels, static_cast<long>(ia.frames),
                     ib.channels, static_cast<long>(ib.frames));
        return 1;
    }
    const long frames = static_cast<long>(ia.frames), ch = ia.channels;
    const long from = std::min(skipStart, frames), to = std::max(from, frames - skipEnd);
    double maxDiff = 0, sumDiff = 0, sumRef = 0;
    for (long i = from * ch; i < to * ch; ++i) {
        const double d = static_cast<double>(a[static_cast<size_t>(i)]) - b[static_cast<size_t>(i)];
        maxDiff = std::max(maxDiff, std::fabs(d));
        sumDiff += d * d;
        sumRef += static_cast<double>(b[static_cast<size_t>(i)]) * b[static_cast<size_t>(i)];
    }
    const double relDb = sumDiff == 0 ? -300.0 : 10.0 * std::log10(sumDiff / std::max(sumRef, 1e-30));
    std::printf("frames %ld..%ld of %ld, %ld channels: max difference %.3g, difference %.1f dB below the reference\n",
                from, to, frames, ch, maxDiff, -relDb);
    if (sumRef == 0) {
        std::fprintf(stderr, "reference is silent over the window\n");
        return 1;
    }
    return relDb <= maxDb ? 0 : 1;
}
