// A module's switch file holds its settings as key=value lines, edited by
// administrators and by hand: any bytes read as settings or not at all, a
// key found is read back with the same value in any letter case, and the
// module stays switched on.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/common/HQVModules.h"
#include "TXTools/values/HValue.h"
#include "TXTools/files/UserDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string key = input.TakePart();
    const std::string folder = ScratchFolder() + "/tx5/module";
    std::filesystem::create_directories(folder);
    const std::string file = input.TakeRest();
    WriteWholeFile(folder + "/Mail", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    SetUserDirectory(ScratchFolder().c_str());
    HQVModules modules;
    HObject* mail = modules.GetObject("mail");
    FUZZ_CHECK(mail && modules.IsAvailable("Mail"));
    const HValue* value = mail->GetProperty(key.c_str());
    if (value != &HValue::GetNullValue()) {
        const std::string text = value->GetString();
        std::string upper = key;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        FUZZ_CHECK(text == mail->GetProperty(upper.c_str())->GetString());
    }
    FUZZ_CHECK(mail->GetProperty("Available") != &HValue::GetNullValue());
    return 0;
}
