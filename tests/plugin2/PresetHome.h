// A throw-away home folder for preset tests: HOME points into a fresh
// temporary folder while the fixture lives, and the working folder moves
// there too so that an unset HOME cannot reach the real one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace plugtest {

class PresetHome {
public:
    PresetHome() {
        char tmpl[] = "/tmp/zarvelo-home-XXXXXX";
        root = ::mkdtemp(tmpl);
        if (const char* h = std::getenv("HOME")) {
            oldHome = h;
            hadHome = true;
        }
        oldCwd = std::filesystem::current_path();
        ::setenv("HOME", root.c_str(), 1);
        std::filesystem::current_path(root);
    }
    ~PresetHome() {
        std::filesystem::current_path(oldCwd);
        if (hadHome) {
            ::setenv("HOME", oldHome.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    PresetHome(const PresetHome&) = delete;
    PresetHome& operator=(const PresetHome&) = delete;

    std::string Folder() const { return root.string() + "/Library/Audio/Presets/Norvask/Zarvelo"; }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path root;

private:
    std::string oldHome;
    bool hadHome = false;
    std::filesystem::path oldCwd;
};

} // namespace plugtest
