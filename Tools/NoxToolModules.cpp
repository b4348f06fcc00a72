#include "NoxToolModules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#ifndef NOX_TOOL_MODULE_SUBDIR
#define NOX_TOOL_MODULE_SUBDIR "."
#endif

namespace {

// The folder of the running tool, from the system rather than argv[0].
std::string toolFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void* noxToolModuleEntry(const char* file, const char* symbol, std::string& why)
{
    const std::string folder = toolFolder();
    if (folder.empty()) {
        why = "the tool's own folder is unknown";
        return nullptr;
    }
    // Beside the tool in its build folder; in the module folder of an
    // installed one.
    const std::string candidates[] = {folder + "/" + file, folder + "/" NOX_TOOL_MODULE_SUBDIR "/" + file};
    why.clear();
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = dlerror();
            why = e ? e : path + ": cannot be loaded";
            return nullptr;
        }
        if (void* entry = dlsym(module, symbol))
            return entry;
        why = path + " has no " + symbol;
        return nullptr;
    }
    why = std::string(file) + " is neither in " + folder + " nor in " + folder + "/" NOX_TOOL_MODULE_SUBDIR;
    return nullptr;
}
