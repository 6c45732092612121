// A throw-away home folder for preset tests: HOME points into a fresh
// temporary folder while the fixture lives, and the working folder moves
// there too, so that the last fallback of an unset HOME (".") stays inside.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace plugtest {

// Where user presets live below a home folder.
inline constexpr const char* kPresetFolderBelowHome = ".vst3/presets/Norvask/Zarvelo";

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

    std::string Folder() const { return root.string() + "/" + kPresetFolderBelowHome; }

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

// The home that the user database gives this process's user ("." when it
// has none), for tests that unset HOME: the plug-in then saves into the real
// home. The preset files a test names here are removed again when this goes;
// the folder levels stay, as the plug-in itself leaves them (removing them
// could pull them away from a test running beside this one).
class UserDatabaseHome {
public:
    UserDatabaseHome() {
        const passwd* pw = ::getpwuid(::getuid());
        home = (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] != '\0') ? pw->pw_dir : ".";
    }
    ~UserDatabaseHome() {
        std::error_code ec;
        for (const auto& f : files) std::filesystem::remove(f, ec);
    }
    UserDatabaseHome(const UserDatabaseHome&) = delete;
    UserDatabaseHome& operator=(const UserDatabaseHome&) = delete;

    std::string Folder() const { return home + "/" + kPresetFolderBelowHome; }
    bool Writable() const { return ::access(home.c_str(), W_OK) == 0; }
    // A preset name no user has, whose file goes when this does.
    std::string TakeName(const std::string& stem) {
        const std::string name = stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(files.size());
        files.push_back(Folder() + "/" + name + ".fxpreset");
        return name;
    }

    std::string home;

private:
    std::vector<std::string> files;
};

} // namespace plugtest
