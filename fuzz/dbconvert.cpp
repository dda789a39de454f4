// A database store of an older release as a damaged or hostile file hands
// it over: the inner object read from the input, stamped with one of the
// versions the chain knows (the first input byte picks it), then converted
// through the chain's last step as the upgrade and the import do. The
// conversion either finishes, leaving the store at the groupware's layout
// (or, from a release the chain need not touch, as it was), or is refused
// with an exception of the system; its children are ids into the store,
// which may name anything.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/convert/HDBVanto80ToQuaden90.h"
#include "TXTools/process/HException.h"

namespace {

const char* const kClassNames[] = {"Object"};
const char* const kVersions[] = {nullptr, "2.0", "3", "4", "5", "5.1", "5.5", "6", "6.1", "7", "8", "9.0", "10.8", "11"};

struct Database : DBFuzzDatabase {
    Database()
    {
        for (const char* type : {"String", "Number", "Date", "User", "Boolean"})
            AddField(type);
        OwnEveryObject();
        GetDBShellHooks().isCommandLine = [] { return true; };
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

std::string VersionOf(HObject* inner)
{
    const char* text = inner->GetProperty("Version")->GetString();
    return text ? text : "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    const std::unique_ptr<HPersist> read = database.ReadPickedRecord(kClassNames, data, size);
    auto* inner = dynamic_cast<HObject*>(read.get());
    if (!inner)
        return 0;
    // The class pick has one choice, so the first byte is free for this.
    const char* version = kVersions[size ? data[0] % std::size(kVersions) : 0];
    if (version)
        inner->SetProperty("Version", version);
    else
        inner->RemoveProperty("Version");
    try {
        GetVanto80ToQuaden90().ConvertApplication(inner);
        const std::string after = VersionOf(inner);
        const bool untouched = version && (std::strcmp(version, "9.0") == 0 || std::strcmp(version, "10.8") == 0);
        FUZZ_CHECK(untouched ? after == version : after == "9.0");
    } catch (const HToolsException&) {
        // A child that is not what its name says is refused.
    } catch (int) {
    }
    return 0;
}
