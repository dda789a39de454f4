// Status file names as a listing finds them in a message's status folder.
// The user-id test agrees with an independent reading of the digits; a name
// the rule accepts has a canonical name that reads back to the same user and
// time; a name joined below the file folder never leads out of it; and a
// file of any name that the join admits is listed as it is and removed by
// that name.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/common/HStatusFileManager.h"
#include "QVObject/notify/HMessageStatusFileManager.h"

namespace {

// An optional "-" without a leading zero after it, then digits, within the
// signed 32-bit range.
bool FitsInt32(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10 || (negative && digits[0] == '0'))
        return false;
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return negative ? -value >= INT32_MIN : value <= INT32_MAX;
}

bool IsFileName(const std::string& name)
{
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string name = input.TakeRest();

    FUZZ_CHECK(HStatusFileManager::IsInt32Text(name.data(), static_cast<int32_t>(name.size())) == FitsInt32(name));

    HStatusFileName parsed;
    if (name.find('\0') == std::string::npos && parsed.Parse(name.c_str()) && parsed.userID > 0) {
        const uint32_t user = static_cast<uint32_t>(parsed.userID);
        const std::string canonical =
            parsed.hasTime ? HMessageStatusFileManager::MakeTimeName(user, parsed.time) : std::to_string(user);
        HStatusFileName back;
        FUZZ_CHECK(back.Parse(canonical.c_str()));
        FUZZ_CHECK(back.userID == parsed.userID && back.hasTime == parsed.hasTime && back.time == parsed.time);
    }

    const HServerFileItem file = HServerFileItem("Message", 5, "").AddText(name.c_str());
    std::string path;
    const bool joinable = file.MakeFilePath("/files", path, false);
    if (joinable) {
        const std::string normal = std::filesystem::path(path).lexically_normal().string() + "/";
        FUZZ_CHECK(normal.rfind("/files/Message/5/", 0) == 0);
    }

    if (joinable && IsFileName(name)) {
        const std::string files = ScratchFolder();
        EmptyFolder(files);
        HStatusFileManager manager;
        manager.SetFileFolder(files.c_str());
        std::filesystem::create_directories(files + "/Message/5");
        std::ofstream(files + "/Message/5/" + name).close();
        FUZZ_CHECK(manager.LoadFolder(HServerFileItem("Message", 5, "0")));
        FUZZ_CHECK(manager.GetListing().size() == 1 && manager.GetListing()[0].name == name);
        manager.AddRemoveFile(HServerFileItem("Message", 5, name.c_str()));
        manager.Flush();
        FUZZ_CHECK(!std::filesystem::exists(files + "/Message/5/" + name));
    }
    return 0;
}
