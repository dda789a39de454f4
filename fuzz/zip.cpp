// Uploaded ZIP archives: whatever the archive holds, extraction writes
// nothing outside the target folder and leaves no link behind, in both
// extraction modes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/ZipExtractor.h"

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

// The folder must hold exactly the named entries.
void CheckOnly(const fs::path& folder, const char* first, const char* second)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == first || name == second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool withoutPaths = data[0] & 1;
    // scratch/archive.zip and scratch/outer/target: an escape by ".." lands in
    // outer or in scratch, which hold nothing else.
    const fs::path scratch = ScratchFolder();
    const fs::path outer = scratch / "outer";
    const fs::path target = outer / "target";
    EmptyFolder(scratch.string());
    const std::string archive = (scratch / "archive.zip").string();
    WriteWholeFile(archive, data + 1, size - 1);
    fs::create_directories(target);

    if (data[0] & 2) {
        UnzipToDirectory(archive.c_str(), target.c_str());
    } else {
        const fs::path previous = fs::current_path();
        fs::current_path(target);
        ExtractZipArchive(archive.c_str(), withoutPaths);
        fs::current_path(previous);
    }
    CheckOnly(scratch, "archive.zip", "outer");
    CheckOnly(outer, "target", "target");
    CheckNoLinks(target);
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(archive)));
    return 0;
}
