/*
 * Writes two float channels to a 32-bit float stereo WAV through libsndfile, and reports failure
 * if opening, writing every frame or closing fails.
 */
#include "WavFile.h"

#include <sndfile.h>

namespace wavfile {

bool writeStereo(const std::string& path, const std::vector<float>& l, const std::vector<float>& r, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // Interleaves left then right for each frame; the frame count comes from l alone, so r must
    // hold at least as many samples.
    std::vector<float> inter(l.size() * 2);
    for (size_t i = 0; i < l.size(); ++i) {
        inter[2 * i] = l[i];
        inter[2 * i + 1] = r[i];
    }
    const bool ok = sf_writef_float(f, inter.data(), static_cast<sf_count_t>(l.size())) ==
                    static_cast<sf_count_t>(l.size());
    // The file is closed even after a short write, and the result is true only if both the write
    // and the close succeed.
    return sf_close(f) == 0 && ok;
}

} // namespace wavfile
