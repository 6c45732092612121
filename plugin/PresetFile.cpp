#include "PresetFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Identity.h"
#include "ParamIds.h"

namespace fxplug {

namespace {

constexpr std::string_view kFolderBelowHome[] = {".vst3", "presets", kZarveloVendor, kZarveloName};
// Only this much of the header line is examined; the version digit is not.
constexpr std::string_view kHeaderPrefix = "Zarvelo preset";
// The first line is read as if into a 64-byte buffer: at most 63 bytes, up to
// and including the line feed. A longer line's rest is read as pairs.
constexpr size_t kHeaderReadBytes = 63;

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) {
        ++p;
    }
    return p;
}

// A scanf-style number: white space, an optional sign, then what from_chars
// accepts (which takes a '-' itself, but not a '+'). Returns nullptr when no
// number starts here.
template <typename T>
const char* ParseNumber(const char* p, const char* end, T& out) {
    p = SkipSpace(p, end);
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') {
            return nullptr;
        }
    }
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = std::from_chars(p, end, out, std::chars_format::general);
    } else {
        r = std::from_chars(p, end, out);
    }
    return r.ec == std::errc() ? r.ptr : nullptr;
}

// strcasecmp folds by the process locale, which in a single-byte locale
// folds letters beyond ASCII too; only A..Z and a..z are equal here.
int CompareAsciiNoCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) -> unsigned char {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// getpwuid_r rather than getpwuid: a host may look up users on other threads.
std::string UserDatabaseHome() {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    return (found != nullptr && found->pw_dir != nullptr) ? std::string(found->pw_dir) : std::string();
}

} // namespace

std::string PresetFolderBelowHome() {
    std::string dir;
    for (std::string_view level : kFolderBelowHome) {
        if (!dir.empty()) dir += '/';
        dir += level;
    }
    return dir;
}

std::string ChooseHomeFolder(const char* homeVariable, const char* userDatabaseHome) {
    if (homeVariable != nullptr && homeVariable[0] != '\0') return homeVariable;
    if (userDatabaseHome != nullptr && userDatabaseHome[0] != '\0') return userDatabaseHome;
    return ".";
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    const bool usable = home != nullptr && home[0] != '\0';
    // The user database is asked only when HOME will not do.
    return ChooseHomeFolder(home, usable ? nullptr : UserDatabaseHome().c_str());
}

std::string UserPresetFolder() {
    std::string dir = HomeFolder();
    for (std::string_view level : kFolderBelowHome) {
        dir += '/';
        dir += level;
        ::mkdir(dir.c_str(), 0755);
    }
    return dir;
}

std::vector<std::string> ListPresetNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view file(entry->d_name);
        if (file.size() > kPresetSuffix.size() && file.ends_with(kPresetSuffix)) {
            names.emplace_back(file.substr(0, file.size() - kPresetSuffix.size()));
        }
    }
    ::closedir(d);
    // Names equal but for case fall back to byte order, so the menu never
    // reorders itself between two listings.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareAsciiNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

std::string CleanPresetName(std::string_view name) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) {
        if (IsControl(c) || c == '/' || c == ':' || c == '\\') {
            continue;
        }
        clean += c;
    }
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = clean.find_last_not_of(' ');
    clean = clean.substr(first, last - first + 1);
    // The cut follows the trimming and counts bytes: a blank it leaves at
    // the end stays, and a multi-byte letter may be split.
    if (clean.size() > kMaxPresetNameBytes) {
        clean.resize(kMaxPresetNameBytes);
    }
    return clean;
}

bool IsSafePresetName(std::string_view name) {
    if (name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c) || c == '/' || c == '\\'; });
}

std::string FormatPresetText(const ParamPort& params) {
    std::string text;
    text.reserve(kPresetParamCount * 16 + kPresetHeader.size() + 1);
    text += kPresetHeader;
    text += '\n';
    char buf[64];
    for (int i = 0; i < kPresetParamCount; ++i) {
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        *r.ptr++ = ' ';
        r = std::to_chars(r.ptr, buf + sizeof buf - 1, params.Value(i), std::chars_format::fixed, 6);
        *r.ptr++ = '\n';
        text.append(buf, r.ptr);
    }
    return text;
}

bool WritePresetFile(const std::string& folder, const std::string& name, std::string_view text) {
    const std::string path = folder + "/" + name + std::string(kPresetSuffix);
    // A hidden name that does not end with the suffix, so that a listing made
    // while the file is being written never shows it.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + name + std::string(kPresetSuffix) + "." + std::to_string(::getpid()) + "." +
               std::to_string(++counter) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

bool ApplyPresetText(std::string_view text, ParamPort& params) {
    if (text.empty()) {
        return false;
    }
    size_t headerLen = std::min(text.size(), kHeaderReadBytes);
    const size_t lf = text.substr(0, headerLen).find('\n');
    if (lf != std::string_view::npos) {
        headerLen = lf + 1;
    }
    if (!text.substr(0, headerLen).starts_with(kHeaderPrefix)) {
        return false;
    }
    const char* p = text.data() + headerLen;
    const char* end = text.data() + text.size();
    for (;;) {
        int index = 0;
        double value = 0;
        const char* q = ParseNumber(p, end, index);
        if (q == nullptr) {
            break;
        }
        q = ParseNumber(q, end, value);
        if (q == nullptr || !std::isfinite(value)) {
            break;
        }
        p = q;
        if (static_cast<unsigned>(index) < static_cast<unsigned>(kPresetParamCount)) {
            params.Write(index, value);
        }
    }
    params.Write(kSoloEffect, 0);
    return true;
}

bool ApplyPresetFile(const std::string& path, ParamPort& params) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ApplyPresetText(text.view(), params);
}

} // namespace fxplug
