// WAV output shared by the command-line tools (32-bit float, libsndfile).
#pragma once

#include <string>
#include <vector>

namespace wavfile {

// Writes two equally long channels; false when the file cannot be written
// or closed.
bool writeStereo(const std::string& path, const std::vector<float>& l, const std::vector<float>& r, int rate);

} // namespace wavfile
