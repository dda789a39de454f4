// The mbox import end to end: the input becomes a user's uploaded mbox file
// and is imported into his Inbox under a limit of 1 MB, nearly all of which
// his stored mail takes already (the first two bytes say how much room is
// left). Whatever the bytes, the import ends with a stored total within the
// limit; a message that fits is stored and one that would pass the limit
// is named and stores nothing, in the file's order, as a plain model of the
// limit over the file's messages says. After the commit's file moves each
// stored mail has its file of its own size, and no temporary text is left.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailMbox.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mailformat/HMbox.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "RecordedFileActions.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr uint32_t kUser = 2;
constexpr uint64_t kLimitBytes = 1048576;  // the user's limit of 1 MB
constexpr int kEmptyMbox = 11131;

class ImportUser : public HObject {
public:
    uint32_t GetID() const override { return kUser; }
};

class ImportServer : public HGeneralServer {};

class ImportSystem : public HGeneralSystem {
public:
    explicit ImportSystem(MemoryStore& store) : m_store(store) { SetSystem(this); }
    ~ImportSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return ScratchFolder().c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override { return m_store.GetRoot()->GetObject(name); }

    RecordedFileActions actions;

private:
    MemoryStore& m_store;
    ImportUser m_user;
};

// The messages' lengths as the import's reader finds them in the file.
std::vector<size_t> MessageLengths(const std::string& path)
{
    std::vector<size_t> lengths;
    FILE* file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file);
    int state = 0;
    MboxBytes message;
    while (ReadMboxMessage(file, state, message))
        lengths.push_back(static_cast<size_t>(message.GetLength()));
    std::fclose(file);
    return lengths;
}

// The commit's file moves, as the shell runs them.
void RunMoves(RecordedFileActions& recorded)
{
    for (const std::string& action : recorded.actions) {
        if (action.rfind("move ", 0) != 0)
            continue;
        const size_t arrow = action.find(" -> ");
        FUZZ_CHECK(std::rename(action.substr(5, arrow - 5).c_str(), action.substr(arrow + 4).c_str()) == 0);
    }
}

bool HasTemporaryTexts(const std::string& folder)
{
    bool found = false;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            found = found || std::strstr(entry->d_name, ".import") != nullptr;
        closedir(dir);
    }
    return found;
}

off_t FileSize(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterBTreeApplicationClasses(), RegisterMyFolderClasses(),
                                    RegisterMailClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const uint64_t room = (static_cast<uint64_t>(input.TakeByte()) << 8 | input.TakeByte()) * 2;
    const std::string mbox = input.TakeRest();

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    ImportSystem system(store);
    ImportServer server;
    SetServer(&server);
    ArgumentsHost host;
    auto* root = static_cast<HTarget*>(store.GetRoot());
    root->SetObject("Personal", store.CreateObject("Object"));
    HTarget* config = static_cast<HTarget*>(store.CreateObject("Object"));
    root->SetObject("Config", config);
    HTarget* mailConfig = static_cast<HTarget*>(store.CreateObject("Object"));
    config->SetObject("Mail", mailConfig);
    mailConfig->SetProperty("UserLimit", HValue().SetInt(1));
    const uint64_t used = kLimitBytes - std::min(room, kLimitBytes);
    AdjustMailSize(true, false, false, false, used);

    EmptyFolder(ScratchFolder());
    mkdir((ScratchFolder() + "/Mail").c_str(), 0700);
    const std::string upload = GetUploadedMboxPath(kUser);
    WriteWholeFile(upload, reinterpret_cast<const uint8_t*>(mbox.data()), mbox.size());

    // The model: in the file's order, a message is stored while the total
    // with it stays within the limit.
    const std::vector<size_t> lengths = MessageLengths(upload);
    std::vector<size_t> expectStored;
    std::string expectRefused;
    uint64_t total = used;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (total + lengths[i] <= kLimitBytes) {
            total += lengths[i];
            expectStored.push_back(lengths[i]);
        } else {
            expectRefused += (expectRefused.empty() ? "" : ",") + std::to_string(i + 1);
        }
    }

    int32_t stored = -1;
    int code = 0;
    try {
        stored = ImportMbox(0, 5, HValue());
    } catch (const HToolsException& error) {
        code = error.GetCode();
    }
    HTimeStampMap* elements = GetMailElementMap();
    if (lengths.empty()) {
        FUZZ_CHECK(code == kEmptyMbox);
        FUZZ_CHECK(elements->GetEntryCount() == 0);
        FUZZ_CHECK(FileSize(upload) < 0);
        store.Close(nullptr);
        SetServer(nullptr);
        return 0;
    }
    FUZZ_CHECK(code == 0);
    FUZZ_CHECK(stored == static_cast<int32_t>(expectStored.size()));
    FUZZ_CHECK(elements->GetEntryCount() == stored);
    const HProperty* refused = host.parameters.Find("RefusedMails");
    FUZZ_CHECK((refused ? std::string(refused->GetValue().GetString()) : std::string()) == expectRefused);
    FUZZ_CHECK(GetReceptSize() == total);
    FUZZ_CHECK(GetTotalMailSize() <= kLimitBytes);

    RunMoves(system.actions);
    std::vector<size_t> sizes;
    WalkMailsAscending(elements, false, [&](HPersist* mail) {
        FUZZ_CHECK(mail);
        const size_t bytes = mail->GetProperty("Size")->GetDWord();
        HBasicString<> path;
        FUZZ_CHECK(MakeFilePath(path, "Personal", kUser, mail->GetID()));
        FUZZ_CHECK(FileSize(path.GetText()) == static_cast<off_t>(bytes));
        sizes.push_back(bytes);
    });
    std::sort(sizes.begin(), sizes.end());
    std::sort(expectStored.begin(), expectStored.end());
    FUZZ_CHECK(sizes == expectStored);
    HBasicString<> folder;
    FUZZ_CHECK(MakeFilePath(folder, "Personal", kUser, std::string_view("receive")));
    FUZZ_CHECK(!HasTemporaryTexts(std::string(folder.GetText(), folder.ReverseFindChar('/'))));
    store.Close(nullptr);
    SetServer(nullptr);
    return 0;
}
