// The bundle as a host finds it: layout, exported symbols, the factory and
// its one class, and instances made from many threads at once.
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "PlugFixture.h"

namespace {

using namespace plugtest;

// The shared object must be a regular file and Contents/Resources a directory.
TEST(PluginBundle, LayoutIsWhatHostsScanFor) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_regular_file(soPath()));
    EXPECT_TRUE(fs::is_directory(bundlePath() + "/Contents/Resources"));
    // Every font the source tree has is shipped with the bundle.
    for (const auto& e : fs::directory_iterator(ZARVELO_FONTS_DIR))
        if (e.path().extension() == ".ttf") {
            // Each .ttf file of the fonts directory must appear under Resources with the same file
            // name.
            EXPECT_TRUE(fs::is_regular_file(bundlePath() + "/Contents/Resources/" + e.path().filename().string()))
                << e.path().filename();
        }
}

TEST(PluginBundle, ExportsExactlyTheThreeEntryPoints) {
    // --defined-only drops imported symbols, so only what the library itself defines is listed.
    const std::string cmd = "nm -D --defined-only " + soPath() + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[400];
        // Lines that do not split into address, type and name are skipped.
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
    }
    // nm must have run and exited with 0.
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(names, std::set<std::string>({"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST(PluginFactory, DescribesOneEffectClass) {
    // The factory held by the bundle fixture, shared by the tests below.
    sb::IPluginFactory* f = bundle().factory();
    ASSERT_NE(f, nullptr);
    sb::PFactoryInfo fi{};
    ASSERT_EQ(f->getFactoryInfo(&fi), sb::kResultOk);
    EXPECT_STREQ(fi.vendor, "Norvask");
    EXPECT_EQ(fi.flags, 16);
    ASSERT_EQ(f->countClasses(), 1);

    void* p = nullptr;
    // queryInterface takes a reference, which the release at the end of the test returns.
    ASSERT_EQ(f->queryInterface(sb::IPluginFactory3::iid.toTUID(), &p), sb::kResultOk);
    auto* f3 = static_cast<sb::IPluginFactory3*>(p);
    sb::PClassInfo2 ci{};
    ASSERT_EQ(f3->getClassInfo2(0, &ci), sb::kResultOk);
    // The expected class id, compared byte for byte in all three class-info forms.
    const unsigned char cid[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                   'N',  'r',  'v',  'k',  'Z',  'v',  '0',  '1'};
    EXPECT_EQ(std::memcmp(ci.cid, cid, 16), 0);
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, "Zarvelo");
    EXPECT_EQ(ci.classFlags, 2u);
    EXPECT_STREQ(ci.subCategories, "Fx");
    EXPECT_STREQ(ci.vendor, "");
    // The project's version, as the top-level CMakeLists.txt gives it.
    EXPECT_STREQ(ci.version, ZARVELO_VERSION);
    // Whatever the build sets, the version must be three dot-separated numbers.
    EXPECT_TRUE(std::regex_match(ci.version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << ci.version;
    EXPECT_STREQ(ci.sdkVersion, "VST 3.8.1");

    sb::PClassInfoW wi{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &wi), sb::kResultOk);
    EXPECT_EQ(std::memcmp(wi.cid, cid, 16), 0);
    EXPECT_EQ(zvhost::toUtf8(wi.name), "Zarvelo");
    EXPECT_EQ(zvhost::toUtf8(wi.sdkVersion), "VST 3.8.1");
    sb::PClassInfo c1{};
    ASSERT_EQ(f->getClassInfo(0, &c1), sb::kResultOk);
    EXPECT_EQ(std::memcmp(c1.cid, cid, 16), 0);
    // Index 1 is past the single class.
    EXPECT_EQ(f->getClassInfo(1, &c1), sb::kInvalidArgument);
    f3->release();

    // obj starts non-null so that the check below proves a failed createInstance clears it.
    void* obj = reinterpret_cast<void*>(1);
    char wrong[16] = {};
    EXPECT_NE(f->createInstance(wrong, vst::IComponent::iid.toTUID(), &obj), sb::kResultOk);
    EXPECT_EQ(obj, nullptr);
}

TEST(PluginFactory, LaterCallsReturnTheSameFactoryWithOneMoreReference) {
    // Calls the entry point again through dlsym, as a host would.
    auto get = reinterpret_cast<sb::IPluginFactory* (*)()>(dlsym(bundle().handle(), "GetPluginFactory"));
    ASSERT_NE(get, nullptr);
    sb::IPluginFactory* held = bundle().factory();
    // addRef returns the new count, so minus one is the count before; the release undoes the extra
    // reference.
    const sb::uint32 before = held->addRef() - 1;
    held->release();
    sb::IPluginFactory* again = get();
    EXPECT_EQ(again, held);
    // get() added one reference and addRef another, giving before + 2; the two releases bring it
    // back to before.
    EXPECT_EQ(again->addRef(), before + 2);
    again->release();
    EXPECT_EQ(again->release(), before);
}

TEST(PluginFactory, ConcurrentCallsShareOneFactory) {
    auto get = reinterpret_cast<sb::IPluginFactory* (*)()>(dlsym(bundle().handle(), "GetPluginFactory"));
    std::array<sb::IPluginFactory*, 16> got{};
    // All 16 threads spin on go so that their calls overlap as closely as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            got[i] = get();
        });
    go = true;
    for (auto& t : threads) t.join();
    for (sb::IPluginFactory* f : got) {
        EXPECT_EQ(f, bundle().factory());
        // Each call added a reference, released here.
        if (f) f->release();
    }
}

TEST(PluginFactory, InstancesBuiltFromSixteenThreadsShareNothing) {
    constexpr int kThreads = 16;
    std::array<vst::IComponent*, kThreads> made{};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    sb::PClassInfo ci{};
    // The class id the instances are made from.
    bundle().factory()->getClassInfo(0, &ci);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            void* obj = nullptr;
            // A thread whose createInstance fails leaves its entry null, which fails the check
            // below.
            if (bundle().factory()->createInstance(ci.cid, vst::IComponent::iid.toTUID(), &obj) == sb::kResultOk)
                made[static_cast<size_t>(i)] = static_cast<vst::IComponent*>(obj);
        });
    go = true;
    for (auto& t : threads) t.join();
    std::set<void*> distinct;
    std::vector<vst::IEditController*> ctl;
    for (vst::IComponent* c : made) {
        ASSERT_NE(c, nullptr);
        distinct.insert(c);
        void* p = nullptr;
        // queryInterface adds a reference, released together with the component at the end.
        ASSERT_EQ(c->queryInterface(vst::IEditController::iid.toTUID(), &p), sb::kResultOk);
        ctl.push_back(static_cast<vst::IEditController*>(p));
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
    // Each instance keeps its own values.
    for (int i = 0; i < kThreads; ++i) ctl[static_cast<size_t>(i)]->setParamNormalized(68, i / 32.0);
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(ctl[static_cast<size_t>(i)]->getParamNormalized(68), i / 32.0);
    for (int i = 0; i < kThreads; ++i) {
        ctl[static_cast<size_t>(i)]->release();
        made[static_cast<size_t>(i)]->release();
    }
}

TEST(PluginInstance, IsComponentProcessorAndControllerInOne) {
    Instance in;
    ASSERT_TRUE(in.ok);
    vst::IComponent* c = in.plug.component;
    char cid[16];
    std::memset(cid, 0x55, sizeof cid);
    // The component is its own controller, the same object as checked below, so there is no
    // separate controller class id to report.
    EXPECT_NE(c->getControllerClassId(cid), sb::kResultOk);
    void* p = reinterpret_cast<void*>(1);
    const sb::FUID connectionPoint(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    // Asking for this interface id must fail with kNoInterface and set the pointer to null.
    EXPECT_EQ(c->queryInterface(connectionPoint.toTUID(), &p), sb::kNoInterface);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(c->queryInterface(vst::IProcessContextRequirements::iid.toTUID(), &p), sb::kResultOk);
    auto* req = static_cast<vst::IProcessContextRequirements*>(p);
    // The instance asks the host for tempo, transport state and chord information.
    EXPECT_EQ(req->getProcessContextRequirements(),
              static_cast<sb::uint32>(vst::IProcessContextRequirements::kNeedTempo |
                                      vst::IProcessContextRequirements::kNeedTransportState |
                                      vst::IProcessContextRequirements::kNeedChord));
    req->release();
    // The editor is an X11 view; no other view exists.
    sb::IPlugView* view = in.plug.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), sb::kResultTrue);
    EXPECT_NE(view->isPlatformTypeSupported("HWND"), sb::kResultTrue);
    view->release();
    // Any view name other than "editor" gives null.
    EXPECT_EQ(in.plug.controller->createView("other"), nullptr);
    // The same object answers every interface.
    EXPECT_EQ(dynamic_cast<void*>(in.plug.controller), dynamic_cast<void*>(c));
    // The idle timer went onto the host's run loop at initialize.
    EXPECT_EQ(in.host.runLoop.timerCount(), 1);
}

TEST(PluginInstance, StartsWithEveryDefaultInTheEngineSnapshot) {
    Instance in(true);
    ASSERT_TRUE(in.ok);
    // The engine's parameter values as they stand before any processing.
    const fxp::Engine& e = in.z().engine;
    EXPECT_EQ(e.param(kMix), 100.0f);
    EXPECT_EQ(e.param(49), 1.0f); // SPACE Style: PLATE
    EXPECT_EQ(e.param(kChainSlot1), 0.0f);
    EXPECT_EQ(e.param(0), 50.0f);
    EXPECT_EQ(e.param(41), 25.0f);
    EXPECT_EQ(in.z().presetIndex.load(), 0);
    // listenStart begins at -10.0.
    EXPECT_EQ(in.z().listenStart, -10.0);
    EXPECT_FALSE(in.z().keySetByHand);
    // No UI is attached yet.
    EXPECT_EQ(in.z().GetUI(), nullptr);
}

} // namespace
