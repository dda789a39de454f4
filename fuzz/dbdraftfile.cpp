// Draft files under a key from the "SSID" request text, written by one actor
// and then found changed in any way (cut, replaced by other bytes, a link, a
// folder, a pipe): the owner reads back exactly what was written, or exactly
// what is now there within the limit, or is refused; another actor is always
// refused and never overwrites; and nothing is ever made outside the slot
// folders, nor below a key's own name.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "NoFileActions.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"

namespace {

class FuzzUser : public HObject {
public:
    explicit FuzzUser(uint32_t id) : m_id(id) {}
    uint32_t GetID() const override { return m_id; }

private:
    uint32_t m_id;
};

// A request at midnight UTC (slot 1) by the user set, or a guest.
class DraftFileFuzzSystem : public HGeneralSystem {
public:
    explicit DraftFileFuzzSystem(std::string files) : m_files(std::move(files)) { SetSystem(this); }
    ~DraftFileFuzzSystem() override { SetSystem(nullptr); }
    void ActAs(HObject* user) { m_user = user; }
    int IsLoggedIn() override { return m_user != nullptr; }
    HObject* GetLoginUser() override { return m_user; }
    int32_t GetRequestTime() override { return 1797724800; }
    const char* GetFileDirectory() override { return m_files.c_str(); }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char*) override { return nullptr; }

private:
    std::string m_files;
    HObject* m_user = nullptr;
    NoFileActions m_actions;
};

// Whether the write went through: refused keys give 101; the file system
// refuses only a name longer than it allows.
bool Writes(const HDBDraftKey& key, const std::string& bytes)
{
    try {
        WriteDraftFile(key, bytes);
        return true;
    } catch (const HServerException& e) {
        FUZZ_CHECK(e.GetCode() == 101);
    } catch (const HFileException&) {
        FUZZ_CHECK(key.GetText().GetLength() > NAME_MAX);
    }
    return false;
}

// Everything below the file folder is a slot folder or a file directly in one.
void CheckOnlySlotFiles(const std::string& files)
{
    const std::filesystem::path slots = std::filesystem::path(files) / "DB" / "File";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files)) {
        const std::filesystem::path relative = entry.path().lexically_relative(slots);
        const std::string first = relative.begin() == relative.end() ? "" : relative.begin()->string();
        const bool isRootOrAbove = entry.path() == slots || entry.path() == slots.parent_path();
        FUZZ_CHECK(isRootOrAbove || first == "1" || first == "2" || first == "3");
        FUZZ_CHECK(std::distance(relative.begin(), relative.end()) <= 2 || isRootOrAbove);
    }
}

// The draft's place after the damage the mode asks for.
void Damage(const std::string& path, uint8_t mode, const std::string& bytes, size_t cut)
{
    switch (mode % 5) {
    case 0:
        break;
    case 1:
        FUZZ_CHECK(truncate(path.c_str(), static_cast<off_t>(cut % (bytes.size() + 1))) == 0);
        break;
    case 2:
        WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data() + cut % (bytes.size() + 1)),
                       bytes.size() - cut % (bytes.size() + 1));
        break;
    case 3:
        unlink(path.c_str());
        FUZZ_CHECK(symlink("/etc/hostname", path.c_str()) == 0);
        break;
    default:
        unlink(path.c_str());
        FUZZ_CHECK(mode % 2 ? mkdir(path.c_str(), 0700) == 0 : mkfifo(path.c_str(), 0600) == 0);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t actor = input.TakeByte() % 4;
    const uint8_t mode = input.TakeByte();
    const size_t cut = input.TakeByte();
    const size_t limit = static_cast<size_t>(input.TakeByte()) * 16;
    const std::string text = input.TakePart();
    const std::string bytes = input.TakeSized();

    const std::string files = ScratchFolder() + "/files";
    EmptyFolder(ScratchFolder());
    std::filesystem::create_directory(files);
    DraftFileFuzzSystem system(files);
    GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    FuzzUser owner(5 + actor);
    FuzzUser other(15 + actor);
    system.ActAs(actor == 0 ? nullptr : &owner);

    const HDBDraftKey key(text.c_str());
    HBasicString<> path;
    const bool given = key.GetFilePath(path) != 0;
    const bool written = Writes(key, bytes);
    FUZZ_CHECK(written == given || (given && key.GetText().GetLength() > NAME_MAX));
    CheckOnlySlotFiles(files);
    std::string read;
    if (!written) {
        FUZZ_CHECK(!ReadDraftFile(key, read, SIZE_MAX) && read.empty());
        return 0;
    }
    FUZZ_CHECK(ReadDraftFile(key, read, SIZE_MAX) && read == bytes);

    Damage(path.GetText(), mode, bytes, cut);
    struct stat status {};
    const bool plain = lstat(path.GetText(), &status) == 0 && S_ISREG(status.st_mode);
    const bool accepted = ReadDraftFile(key, read, limit);
    FUZZ_CHECK(accepted == (plain && static_cast<size_t>(status.st_size) <= limit));
    if (accepted)
        FUZZ_CHECK(read == ReadWholeFile(path.GetText()));
    else
        FUZZ_CHECK(read.empty());

    if (actor != 0) {
        system.ActAs(&other);
        const HDBDraftKey taken(text.c_str());
        FUZZ_CHECK(!ReadDraftFile(taken, read, SIZE_MAX));
        FUZZ_CHECK(!Writes(taken, "other"));
        system.ActAs(&owner);
    }
    if (plain) {
        const std::string before = ReadWholeFile(path.GetText());
        FUZZ_CHECK(ReadDraftFile(key, read, SIZE_MAX) && read == before);
    }
    CheckOnlySlotFiles(files);
    return 0;
}
