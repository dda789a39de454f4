// Program entry of Ravlet, the console tool that deletes every user's
// stored mails before an installation moves to the hosted edition.
#include "cloud/migration/HCommandServer.h"
#include "cloud/migration/HRavletBatchCommand.h"

int main(int argc, char** argv)
{
    return RunTool(
        argc, argv,
        [](const char* name, int wait) -> std::unique_ptr<migration::HBatchCommandBase> {
            return std::make_unique<HRavletBatchCommand>(name, wait);
        },
        false);
}
