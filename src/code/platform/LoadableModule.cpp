// Modules beside the executable (see LoadableModule.h). The folder comes from
// /proc/self/exe, so a link to the program (qv.cgi) finds the modules of the
// program it names, and no search path or environment variable can put
// another file in their place.
#include "platform/LoadableModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1);
}

} // namespace

void* FindModuleSymbol(const char* moduleFileName, const char* symbol)
{
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return nullptr;
    void* module = dlopen((folder + moduleFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? dlsym(module, symbol) : nullptr;
}
