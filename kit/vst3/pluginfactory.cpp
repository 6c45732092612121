/*
 * Implements the module's class factory: the plug-in registers class descriptions with creation
 * functions, and the host lists them in three formats and creates instances by class ID. The
 * factory counts its own references and deletes itself on the last release, under the module-wide
 * mutex that also guards gPluginFactory, so that the global is cleared before the object goes
 * away. The exported ModuleEntry and ModuleExit count nested entries, so the plug-in's load and
 * unload hooks run only on the outermost pair.
 */
#include "pluginfactory.h"

#include <mutex>
#include <new>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

namespace {
// A function-local static is built on its first call, so the mutex exists whenever lockFactory or
// release runs, whatever the order of static initialisation.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

// Copies at most capacity - 1 bytes and zero-fills the rest, so the result is always terminated;
// with capacity 4 and src "abcdef", dst becomes "abc" plus one zero byte. A null src yields all
// zeros.
void copyString8(char8* dst, int capacity, const char8* src) {
    int i = 0;
    for (; src && src[i] && i < capacity - 1; ++i) dst[i] = src[i];
    for (; i < capacity; ++i) dst[i] = 0;
}

// The class strings are ASCII, so widening byte by byte is exact.
void copyString16(char16* dst, int capacity, const char8* src) {
    int i = 0;
    for (; src && src[i] && i < capacity - 1; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    for (; i < capacity; ++i) dst[i] = 0;
}
} // namespace

void lockFactory() { factoryMutex().lock(); }
void unlockFactory() { factoryMutex().unlock(); }

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mInfo(info) {}

CPluginFactory::~CPluginFactory() {
    if (mHostContext) mHostContext->release();
}

// The class's index for countClasses and getClassInfo is its order of registration. Returns false
// on null arguments or when the vector cannot grow.
bool CPluginFactory::registerClass(const PClassInfo2* info, CreateInstanceFunc createFunc, void* context) {
    if (!info || !createFunc) return false;
    try {
        mClasses.push_back({*info, createFunc, context});
    } catch (...) {
        return false;
    }
    return true;
}

// All four accepted IDs receive the same IPluginFactory3 pointer.
tresult CPluginFactory::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IPluginFactory::iid.matches(iid) || IPluginFactory2::iid.matches(iid) ||
        IPluginFactory3::iid.matches(iid)) {
        // The caller owns the reference added here.
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef() { return ++mRefCount; }

uint32 CPluginFactory::release() {
    // Under the lock, so that GetPluginFactory never hands out a factory whose
    // count has just reached zero.
    std::lock_guard<std::mutex> lock(factoryMutex());
    // The count after the decrement is returned even when the object has just been deleted.
    const uint32 left = --mRefCount;
    if (left == 0) {
        // The global is cleared only if it points at this factory, so another factory's pointer is
        // left alone.
        if (gPluginFactory == this) gPluginFactory = nullptr;
        delete this;
    }
    return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = mInfo;
    return kResultOk;
}

int32 CPluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    // An index from 0 to countClasses() - 1 is the only range accepted.
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    const PClassInfo2& c = mClasses[static_cast<size_t>(index)].info;
    std::memcpy(info->cid, c.cid, 16);
    info->cardinality = c.cardinality;
    // The destinations hold 32 and 64 bytes; longer strings are cut short and still terminated.
    copyString8(info->category, 32, c.category);
    copyString8(info->name, 64, c.name);
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = mClasses[static_cast<size_t>(index)].info;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    const PClassInfo2& c = mClasses[static_cast<size_t>(index)].info;
    std::memcpy(info->cid, c.cid, 16);
    info->cardinality = c.cardinality;
    copyString8(info->category, 32, c.category);
    // Name, vendor and both versions are widened to UTF-16, while category and subcategories stay
    // 8-bit.
    copyString16(info->name, 64, c.name);
    info->classFlags = c.classFlags;
    copyString8(info->subCategories, 128, c.subCategories);
    copyString16(info->vendor, 64, c.vendor);
    copyString16(info->version, 64, c.version);
    copyString16(info->sdkVersion, 64, c.sdkVersion);
    return kResultOk;
}

// *obj is nulled before the argument checks, so every failure after the first check leaves it
// null.
tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const Entry& e : mClasses) {
        // Class IDs are compared as 16 raw bytes; the first registered match wins.
        if (std::memcmp(e.info.cid, cid, 16) != 0) continue;
        FUnknown* instance = nullptr;
        try {
            instance = e.create(e.context);
        } catch (...) {
            instance = nullptr;
        }
        // A null result or an exception thrown by the creation function is reported as
        // kOutOfMemory.
        if (!instance) return kOutOfMemory;
        const tresult r = instance->queryInterface(iid, obj);
        // The reference from the creation function is dropped whether or not the query succeeded,
        // so the caller keeps only what queryInterface gave.
        instance->release();
        return r == kResultOk ? kResultOk : kNoInterface;
    }
    // An unknown class ID is reported as kInvalidArgument.
    return kInvalidArgument;
}

// The new context gets its reference before the old one is released, so passing the current
// context again never drops it to zero in between; null clears it.
tresult CPluginFactory::setHostContext(FUnknown* context) {
    if (context) context->addRef();
    if (mHostContext) mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

} // namespace Steinberg

namespace {
// Counts ModuleEntry calls not yet matched by ModuleExit.
std::atomic<int> gModuleEntries{0};
}

// Hosts may enter a module more than once; only the first entry and the last
// exit reach the plug-in's hooks.
ZV_EXPORT bool ModuleEntry(void*) {
    // fetch_add returns the previous value, so only the entry that raises the count from 0 to 1
    // runs InitModule and returns its result.
    if (gModuleEntries.fetch_add(1) == 0) return InitModule();
    return true;
}

ZV_EXPORT bool ModuleExit() {
    const int before = gModuleEntries.load();
    // An exit with no entry outstanding is refused.
    if (before <= 0) return false;
    // fetch_sub returns the previous value: with two entries, the first exit goes from 2 to 1 and
    // returns true, and the second goes from 1 to 0 and runs DeinitModule.
    if (gModuleEntries.fetch_sub(1) == 1) return DeinitModule();
    return true;
}
