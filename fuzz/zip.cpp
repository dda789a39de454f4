// Uploaded ZIP archives: whatever the archive holds, extraction writes
// nothing outside the target folder and leaves no link behind, in both
// extraction modes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "TXTools/formats/ZipExtractor.h"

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

// The folder must hold nothing but the named entries.
void CheckOnly(const fs::path& folder, std::initializer_list<std::string_view> names)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(std::find(names.begin(), names.end(), name) != names.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool withoutPaths = data[0] & 1;
    // The target lies six levels below the scratch folder, and every level
    // holds only the next: an escape by ".." lands in one of them.
    const fs::path scratch = ScratchFolder();
    const char* const kLevels[] = {"1", "2", "3", "4", "5", "target"};
    EmptyFolder(scratch.string());
    const std::string archive = (scratch / "archive.zip").string();
    WriteWholeFile(archive, data + 1, size - 1);
    fs::path target = scratch;
    for (const char* level : kLevels)
        target /= level;
    fs::create_directories(target);

    if (data[0] & 2) {
        UnzipToDirectory(archive.c_str(), target.c_str());
    } else {
        const fs::path previous = fs::current_path();
        fs::current_path(target);
        ExtractZipArchive(archive.c_str(), withoutPaths);
        fs::current_path(previous);
    }
    CheckOnly(scratch, {"archive.zip", kLevels[0]});
    fs::path level = scratch;
    for (size_t i = 0; i + 1 < std::size(kLevels); ++i) {
        level /= kLevels[i];
        CheckOnly(level, {kLevels[i + 1]});
    }
    CheckNoLinks(target);
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(archive)));
    return 0;
}
