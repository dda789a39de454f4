// Template archives and template stores as the online catalogue hands them
// over: any bytes as a zip archive are either refused whole, with nothing
// extracted, or extracted into their folder only, as plain files and
// folders; and any bytes as a store file either pass the template store
// check or are refused with its two codes, the file left as it was.
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/db/templates/DBTemplateArchive.h"
#include "QVObject/db/templates/DBTemplateStoreCheck.h"
#include "TXTools/process/HException.h"

namespace {

namespace fs = std::filesystem;

// Every entry below root must be a plain file or folder.
void CheckNoLinks(const fs::path& root)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
        const auto status = entry.symlink_status(ignored);
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
    }
}

bool IsEmptyOrMissing(const fs::path& folder)
{
    std::error_code ignored;
    return !fs::exists(folder, ignored) || fs::is_empty(folder, ignored);
}

// The folder must hold nothing but the one entry.
void CheckOnly(const fs::path& folder, const std::string& name)
{
    for (const auto& entry : fs::directory_iterator(folder))
        FUZZ_CHECK(entry.path().filename().string() == name);
}

void CheckArchive(const uint8_t* data, size_t size)
{
    // The target lies five levels below the scratch folder, and every level
    // holds only the next: an escape by ".." lands in one of them.
    const fs::path scratch = ScratchFolder();
    EmptyFolder(scratch.string());
    const fs::path levels = scratch / "archives";
    const std::string archive = (levels / "metadata.zip").string();
    const char* const kLevels[] = {"1", "2", "3", "4", "work"};
    fs::path target = levels;
    for (const char* level : kLevels)
        target /= level;
    fs::create_directories(target.parent_path());
    WriteWholeFile(archive, data, size);
    const bool safe = AreTemplateArchiveEntriesSafe(archive.c_str());
    const bool extracted = ExtractTemplateArchive(archive.c_str(), (target / "metadata").c_str());
    FUZZ_CHECK(!extracted || safe);
    if (!safe)
        FUZZ_CHECK(IsEmptyOrMissing(target / "metadata"));
    for (const auto& entry : fs::directory_iterator(levels)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "metadata.zip" || name == kLevels[0]);
    }
    fs::path level = levels;
    for (size_t i = 0; i + 1 < std::size(kLevels); ++i) {
        level /= kLevels[i];
        CheckOnly(level, kLevels[i + 1]);
    }
    if (fs::exists(target))
        CheckOnly(target, "metadata");
    CheckNoLinks(target.parent_path());
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(archive)));
}

void CheckStore(const uint8_t* data, size_t size)
{
    const fs::path scratch = ScratchFolder();
    EmptyFolder(scratch.string());
    const std::string path = (scratch / "template.dbmx").string();
    WriteWholeFile(path, data, size);
    try {
        CheckTemplateStoreFile(path.c_str());
    } catch (const HServerException& e) {
        FUZZ_CHECK(e.GetCode() == 401 || e.GetCode() == 501);
    }
    FUZZ_CHECK(ReadWholeFile(path) == std::string(reinterpret_cast<const char*>(data), size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        CheckStore(data + 1, size - 1);
    else
        CheckArchive(data + 1, size - 1);
    return 0;
}
