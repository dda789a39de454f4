// Ini files as users edit them, in either charset: whatever loads can be
// saved (no loaded text holds a line feed, the one thing Save refuses), and
// once saved must read back as saved, so saving what was read back writes
// the same bytes again and keeps the same sections.
#include <cstdint>
#include <string>

#include <unistd.h>

#include "FuzzSupport.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/process/HException.h"

namespace {

// Loads from, saves to; the saved bytes.
std::string LoadAndSave(HConfigFile& config, const std::string& from, const std::string& to)
{
    config.Load(from.c_str());
    HFileException error;
    FUZZ_CHECK(config.Save(to.c_str(), &error) == 1);
    return ReadWholeFile(to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = ScratchFolder();
    const std::string original = folder + "/original.ini";
    const std::string first = folder + "/first.ini";
    const std::string second = folder + "/second.ini";
    WriteWholeFile(original, data, size);
    unlink(first.c_str());
    unlink(second.c_str());

    HConfigFile config;
    std::string saved;
    try {
        saved = LoadAndSave(config, original, first);
    } catch (const HInvalidArgumentException&) {
        FuzzFailure(__FILE__, __LINE__, "Save refused a text that loaded");
    }
    const int sections = config.GetSectionCount();
    HConfigFile reread;
    const std::string savedAgain = LoadAndSave(reread, first, second);
    FUZZ_CHECK(reread.GetSectionCount() == sections);
    FUZZ_CHECK(savedAgain == saved);
    return 0;
}
