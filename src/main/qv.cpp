// Program entry of qv: the CGI program and the command-line maintenance tool.
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kBuildNumber = "10851";
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
        std::printf("%s\n", kBuildNumber);
        return 0;
    }
    std::fprintf(stderr, "qv: the server is not built yet; only -v is available\n");
    return 1;
}
