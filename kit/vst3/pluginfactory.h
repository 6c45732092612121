// The module's factory object and the entry points every Linux VST 3
// module exports.
#pragma once

#include <atomic>
#include <vector>

#include "factory.h"

namespace Steinberg {

using CreateInstanceFunc = FUnknown* (*)(void* context);

class CPluginFactory : public IPluginFactory3 {
public:
    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    bool registerClass(const PClassInfo2* info, CreateInstanceFunc createFunc, void* context = nullptr);

    tresult queryInterface(const char* iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

    // The context last given by the host, or null; holds a reference.
    FUnknown* hostContext() const { return mHostContext; }

private:
    struct Entry {
        PClassInfo2 info;
        CreateInstanceFunc create;
        void* context;
    };
    PFactoryInfo mInfo;
    std::vector<Entry> mClasses;
    std::atomic<uint32> mRefCount{1};
    FUnknown* mHostContext = nullptr;
};

// The module's one factory; set by GetPluginFactory, cleared when the last
// reference goes.
extern IPluginFactory* gPluginFactory;

// Serialises GetPluginFactory against the factory's own final release.
void lockFactory();
void unlockFactory();

} // namespace Steinberg

// Defined by the plug-in: load and unload hooks of the module.
bool InitModule();
bool DeinitModule();

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

ZV_EXPORT Steinberg::IPluginFactory* GetPluginFactory();
ZV_EXPORT bool ModuleEntry(void* sharedLibraryHandle);
ZV_EXPORT bool ModuleExit();
