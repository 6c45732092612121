// Shared fixtures for the plug-in tests: the built bundle loaded through our
// host code, and the same plug-in linked into the test for the places where
// a test must look behind the VST 3 interface.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Zarvelo.h"
#include "ZvHost.h"
#include "vst3/pluginfactory.h"

namespace ptest {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

inline std::string bundlePath() { return ZARVELO_BUNDLE_PATH; }
inline std::string soPath() { return bundlePath() + "/Contents/x86_64-linux/Zarvelo.so"; }

// The bundle, loaded once for the whole test program.
inline zvhost::Module& bundle() {
    static zvhost::Module* m = [] {
        auto* mod = new zvhost::Module;
        std::string error;
        if (!mod->load(bundlePath(), error)) ADD_FAILURE() << error;
        return mod;
    }();
    return *m;
}

// The factory of the plug-in linked into this test program.
inline sb::IPluginFactory* linkedFactory() {
    static sb::IPluginFactory* f = GetPluginFactory();
    return f;
}

// One instance with its host objects; from the bundle unless linked is set.
struct Instance {
    explicit Instance(bool linked = false, bool offerRunLoop = true) : host(offerRunLoop) {
        std::string error;
        ok = plug.create(linked ? linkedFactory() : bundle().factory(), &host, error);
        EXPECT_TRUE(ok) << error;
    }
    // The object behind the interfaces; only for instances of the linked plug-in.
    Zarvelo& z() { return *dynamic_cast<Zarvelo*>(plug.component); }

    zvhost::HostContext host;
    zvhost::Plugin plug;
    bool ok = false;
};

inline std::vector<float> noise(int n, uint32_t seed, float amp = 0.3f) {
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t s = seed ? seed : 1;
    for (float& x : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = amp * (static_cast<float>(s) / 4294967296.0f * 2.0f - 1.0f);
    }
    return v;
}

inline bool allFinite(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

} // namespace ptest
