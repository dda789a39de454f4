// Program entry of Quillon, the console tool that checks an installation
// against the rules of the hosted edition.
#include "cloud/migration/HCommandServer.h"
#include "cloud/migration/HQuillonBatchCommand.h"

int main(int argc, char** argv)
{
    return RunTool(
        argc, argv,
        [](const char* name, int wait) -> std::unique_ptr<migration::HBatchCommandBase> {
            return std::make_unique<HQuillonBatchCommand>(name, wait);
        },
        true);
}
