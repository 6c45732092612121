#include "MakeGraphics.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {

// The bundle's Contents/Resources, found from the path of the module this
// code was loaded from (Contents/x86_64-linux/Name.so); empty when this
// code does not live in a bundle.
std::string bundleResourcePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&MakeGraphics), &info) || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path module = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return {};
    const std::filesystem::path resources = module.parent_path().parent_path() / "Resources";
    return std::filesystem::is_directory(resources, ec) ? resources.string() : std::string();
}

} // namespace

IGraphics* MakeGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale) {
    auto* g = new IGraphics(&delegate, width, height, fps, scale);
    g->SetResourcePath(bundleResourcePath());
    return g;
}

} // namespace iplug::igraphics
