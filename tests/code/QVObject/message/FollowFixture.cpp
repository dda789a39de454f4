// Test fixture for follows (see FollowFixture.h).
#include "FollowFixture.h"

#include <filesystem>
#include <fstream>

#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

std::vector<std::string> FollowTest::calls;

namespace {

std::string IdText(const uint32_t* ids, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text;
}

void RecordEveryService()
{
    MessageFollowHooks& hooks = GetMessageFollowHooks();
    hooks.removeHiddenCabinetFile = [](uint32_t file, bool administrator) {
        FollowTest::calls.push_back("remove file " + std::to_string(file) + (administrator ? " as administrator" : ""));
        return true;
    };
    hooks.withdrawMentions = [](const char* key, uint32_t follow, const uint32_t* ids, int32_t count) {
        FollowTest::calls.push_back("withdraw mentions " + std::string(key) + " follow " + std::to_string(follow) +
                                    " users " + IdText(ids, count));
    };
    hooks.refileBulletinThread = [](HObject* thread) {
        FollowTest::calls.push_back("refile " + std::to_string(thread->GetID()));
    };
    hooks.setCategoryMembers = [](HObject* category, const HProperties&) {
        FollowTest::calls.push_back("members of " + std::to_string(category->GetID()));
    };
    GetMessageHooks().queueMessageEvent = [](int kind, int subType, HObject* message, const uint32_t* ids,
                                             int32_t count) {
        FollowTest::calls.push_back("notice " + std::to_string(kind) + "." + std::to_string(subType) + " of " +
                                    std::to_string(message->GetID()) + (count ? " to " + IdText(ids, count) : ""));
    };
}

} // namespace

FollowTest::FollowTest()
{
    calls.clear();
    RecordEveryService();
}

FollowTest::~FollowTest()
{
    GetMessageFollowHooks() = MessageFollowHooks();
    GetMessageHooks() = MessageHooks();
}

HObject* FollowTest::StoreMessage(bool isPrivate, const char* creator, const std::vector<const char*>& receivers)
{
    HObject* tree = GetMessageTree(isPrivate);
    HPersist* message = CreateObjectByClassName("Message", tree);
    InterfaceOf<HCollection>(tree)->Add(message);
    message->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(creator))));
    message->SetProperty("Creator", creator);
    message->SetProperty("CTime", HValue().SetTimeStamp(system->requestTime - 1000));
    message->SetProperty("MTime", HValue().SetTimeStamp(system->requestTime - 1000));
    auto* ids = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    for (const char* name : receivers)
        ids->Add(HValue().SetInt(static_cast<int32_t>(UserID(name))));
    return message;
}

HObject* FollowTest::RawFollow(HObject* message, const char* writer, int32_t time)
{
    HObject* follows = GetChildObject(message, "Follows", IFACE_COLLECTION, "TreeSet");
    HPersist* follow = CreateObjectByClassName("Object", follows);
    InterfaceOf<HCollection>(follows)->Add(follow);
    follow->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(UserID(writer))));
    follow->SetProperty("Creator", writer);
    follow->SetProperty("Group", (std::string(writer) + "'s group").c_str());
    follow->SetProperty("CTime", HValue().SetTimeStamp(time));
    return follow;
}

std::vector<uint32_t> FollowTest::FollowIDs(HObject* message)
{
    std::vector<uint32_t> ids;
    auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
    for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext();)
        if (HObject* follow = walk->GetNext())
            ids.push_back(follow->GetID());
    return ids;
}

std::string FollowTest::Snapshot(HObject* message)
{
    std::string text;
    for (const char* name : {"Version", "MTime", "MID", "Modifier", "MaxFollowNum", "TimeStamp"})
        text += std::string(name) + "=" + PropertyText(message, name) + ";";
    for (uint32_t id : FollowIDs(message))
        text += std::to_string(id) + ",";
    auto* last = InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"));
    text += ";last=" + std::to_string(last ? last->GetValueCount() : 0);
    return text + ";calls=" + std::to_string(calls.size());
}

uint32_t FollowTest::DraftFile(const char* fileName, size_t bytes)
{
    HObject* draft = GetChildObject(system->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
    HObject* files = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
    HPersist* entry = CreateObjectByClassName("Object", files);
    InterfaceOf<HCollection>(files)->AddTail(entry);
    entry->SetProperty("FileName", fileName);
    const std::string folder = system->fileDirectory + "/Personal/" + std::to_string(system->user->GetID());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + std::to_string(entry->GetID())) << std::string(bytes, 'x');
    return entry->GetID();
}

HObject* FollowTest::DraftEntry(uint32_t draftID)
{
    HObject* draft = system->GetObject("Personal")->GetObject("Draft");
    auto* files = draft ? InterfaceOf<HCollection>(draft->GetObject("Files")) : nullptr;
    return files ? files->GetByID(draftID) : nullptr;
}

std::vector<uint32_t> FollowTest::FileIDs(HObject* owner)
{
    std::vector<uint32_t> ids;
    auto* list = InterfaceOf<HVector>(owner->GetObject("FileIDs"));
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

void FollowTest::AddFileIDs(HObject* owner, const std::vector<uint32_t>& ids)
{
    auto* list = InterfaceOf<HVector>(GetIdList(owner, "FileIDs"));
    for (uint32_t id : ids)
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

void FollowTest::RecordKeptFiles()
{
    GetMessageFollowHooks().addCabinetFile = [](const CabinetFileSource& source) {
        std::string access;
        for (size_t i = 0; i < source.users.size(); ++i)
            access += " " + std::to_string(source.users[i]) + ":" + std::to_string(source.levels[i]);
        calls.push_back("keep " + source.fileName + access + (source.folder ? " in the box folder" : ""));
        return static_cast<uint32_t>(700 + calls.size());
    };
}
