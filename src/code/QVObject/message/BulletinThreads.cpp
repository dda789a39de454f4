// Bulletin threads (see BulletinThreads.h).
#include "QVObject/message/BulletinThreads.h"

#include <cstring>
#include <limits>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageModify.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListFailure = 101;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kNoBox = 14814;
constexpr int kNotAllowedToModify = 14823;
constexpr int kModifyingOff = 14824;
constexpr int kThreadLimit = 14835;
constexpr const char* kDefaultSimpleReplyName = "いいね！";

HGeneralSystem* System()
{
    return GetGeneralSystem();
}

int32_t RequestTime()
{
    return System()->GetRequestTime();
}

HTarget* TargetOf(HObject* object)
{
    return InterfaceOf<HTarget>(object);
}

const HValue& Argument(const HProperties& args, const char* name)
{
    const HProperty* found = args.Find(name);
    return found ? found->GetValue() : HValue::GetNullValue();
}

bool HasText(const HValue& value)
{
    return !value.IsEmpty() && *value.GetString() != '\0';
}

bool IsSet(const HProperties& args, const char* name)
{
    return Argument(args, name).GetInt() != 0;
}

bool BoxAnswers(HObject* box, const char* condition)
{
    HObject* access = box->GetObject("Access");
    return access && access->GetProperty(condition)->GetInt() != 0;
}

// A neighbour that is not bound must not turn into a silent loss: a request
// that needs it is refused before anything is written.
void RequireServicesFor(const HProperties& args)
{
    BulletinThreadHooks& hooks = GetBulletinThreadHooks();
    if (!hooks.applyTerm && (IsSet(args, "SetPublish") || IsSet(args, "SetFinish")))
        HTHROW(HServerException, kListFailure);
    if (!hooks.attachFiles && args.Find("File"))
        HTHROW(HServerException, kListFailure);
}

HObject* ForumList(const char* name, const char* key, const char* className)
{
    return GetRelationObject(GetForumRoot(), name, RELATION_MAP, key, className);
}

void AddUnder(HObject* list, const HValue& key, HObject* thread)
{
    auto* map = InterfaceOf<HMap>(list);
    if (!map || !map->Add(key, thread))
        HTHROW(HServerException, kListFailure);
}

void FileIn(HObject* owner, const char* name, const char* key, int32_t time, HObject* thread)
{
    AddUnder(GetRelationObject(owner, name, RELATION_MAP, key, "TimeStampRelation"), HValue().SetTimeStamp(time),
             thread);
}

// Reaction settings from the form; a new thread without the form gets them
// off under the configured label, a changed one keeps its own.
void ApplySimpleReplySettings(HObject* thread, const HProperties& args, bool initialise)
{
    const bool shown = HasText(Argument(args, "SimpleReplyConfig"));
    if (!shown && !initialise)
        return;
    const bool enabled = shown && IsSet(args, "SimpleReplyEnable");
    thread->SetProperty("DisableSimpleReply", enabled ? 0 : 1);
    if (enabled) {
        const HValue& selected = Argument(args, "SimpleReplyNameSelect");
        thread->SetProperty("SimpleReplyName", HasText(selected) ? selected : Argument(args, "SimpleReplyNameDirect"));
    } else if (initialise) {
        thread->SetProperty("SimpleReplyName", GetBulletinSimpleReplyName());
    }
}

void CopyTexts(HObject* thread, const HProperties& args)
{
    for (const char* name : {"Subject", "Data", "HtmlData"}) {
        const HValue& value = Argument(args, name);
        if (HasText(value))
            thread->SetProperty(name, value);
    }
}

// The thread object of a new bulletin: texts, reactions, creator, term. It
// enters the store only once all of them are set, so a term that is refused
// leaves nothing behind, even when the request goes on (an import).
HObject* CreateThreadObject(const HProperties& args)
{
    HObject* tree = GetMessageTree(false);
    HObject* thread = CreateObjectByClassName(HMessage::kClassName, tree);
    CopyTexts(thread, args);
    thread->SetProperty("MaxFollowNum", 0);
    thread->SetProperty("DisableFollow", Argument(args, "CanFollow").GetInt() == 0 ? 1 : 0);
    ApplySimpleReplySettings(thread, args, true);
    if (HasText(Argument(args, "URL")))
        thread->SetProperty("URL", Argument(args, "URL"));
    SetCreatorInfo(thread, Argument(args, "Group").GetString());
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        thread->SetProperty(name, HValue().SetTimeStamp(RequestTime()));
    if (GetBulletinThreadHooks().applyTerm)
        GetBulletinThreadHooks().applyTerm(thread, args, true);
    thread->SetProperty("EditableByReceivers", IsSet(args, "EditableByReceivers") ? 1 : 0);
    if (!InterfaceOf<HCollection>(tree)->Add(thread))
        HTHROW(HServerException, kListFailure);
    return thread;
}

void CheckBulletinThreadLimit()
{
    auto* threads = InterfaceOf<HCollection>(GetMessageTree(false));
    if (threads->GetCount() >= GetGeneralServer()->GetBulletinCountLimit())
        HTHROW(HQVException, kThreadLimit);
}

void FileWaitingThread(HObject* thread)
{
    int32_t publish = 0;
    if (IsMessageWaiting(thread, false) && GetPublishTime(thread, publish))
        FileIn(GetForumRoot(), "Waiting", "TopWaiting", publish, thread);
}

// Every waiting thread whose publish time has come leaves "Waiting".
void ReleaseWaitingThreads()
{
    std::vector<uint32_t> due;
    WalkBulletinMap(TargetOf(GetForumRoot())->GetRelation("Waiting", RELATION_MAP, nullptr), false,
                    [&](HObject* thread) {
                        int32_t publish = 0;
                        if (GetPublishTime(thread, publish) && publish >= RequestTime())
                            return false;
                        due.push_back(thread->GetID());
                        return true;
                    });
    for (uint32_t id : due)
        TargetOf(GetStoreMessage(id, false))->RemoveRelation("TopWaiting");
}

HObject* ThreadBox(HObject* thread)
{
    return TargetOf(thread)->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr);
}

HObject* ForumUserObject(uint32_t userID)
{
    return GetStoreUserObject(userID, false);
}

void AddToSent(HObject* thread)
{
    HObject* user = ForumUserObject(System()->GetLoginUser()->GetID());
    auto* sent = InterfaceOf<HCollection>(GetRelationObject(user, "Sent", RELATION_LIST, "User", "Relation"));
    if (!sent || !sent->Add(thread))
        HTHROW(HServerException, kListFailure);
}

std::vector<uint32_t> FileIDs(HObject* object)
{
    return GetVectorIds(object->GetObject("FileIDs"));
}

// The files of the thread and of its follows go with it to the new box's
// folder.
void MoveThreadFiles(HObject* thread, HObject* box, bool skipCheck)
{
    std::vector<uint32_t> ids = FileIDs(thread);
    WalkBulletinMap(TargetOf(thread)->GetRelation("FollowNumbers", RELATION_MAP, nullptr), false, [&](HObject* follow) {
        const std::vector<uint32_t> more = FileIDs(follow);
        ids.insert(ids.end(), more.begin(), more.end());
        return true;
    });
    if (ids.empty())
        return;
    auto move = GetBulletinThreadHooks().moveFileToBox;
    if (!move)
        HTHROW(HServerException, kListFailure);
    for (uint32_t id : ids)
        move(id, box, skipCheck);
}

// The last index handed out; HServerException 101 when no further one is
// left.
int32_t LastUpdateIndex()
{
    const int32_t last = GetForumRoot()->GetProperty("UpdateIndex")->GetInt();
    if (last == std::numeric_limits<int32_t>::max())
        HTHROW(HServerException, kListFailure);
    return last;
}

HObject* RequireThread(uint32_t threadID)
{
    HObject* thread = TargetOf(FindStoreMessage(threadID, false));
    if (!thread)
        HTHROW(HServerException, kNotFound);
    return thread;
}

} // namespace

HBasicString<> GetBulletinSimpleReplyName()
{
    HObject* config = System()->GetObject("Config");
    const char* name = config ? config->GetProperty("SimpleReplyName")->GetString() : "";
    return *name ? name : kDefaultSimpleReplyName;
}

BulletinThreadHooks& GetBulletinThreadHooks()
{
    static BulletinThreadHooks hooks;
    return hooks;
}

uint32_t CreateBulletinThread(const HProperties& args, uint32_t groupID, uint32_t categoryID)
{
    RequireLoginUser();
    HObject* box = GetBulletinBox(groupID, categoryID);
    if (BoxAnswers(box, "DenyCreate"))
        HTHROW(HServerException, kNoRight);
    RequireServicesFor(args);
    CheckBulletinThreadLimit();
    LastUpdateIndex();
    HObject* thread = CreateThreadObject(args);
    if (GetBulletinThreadHooks().attachFiles && args.Find("File"))
        GetBulletinThreadHooks().attachFiles(thread, box, args);
    GetRelationObject(thread, "FollowNumbers", RELATION_MAP, "Messages", "DWordRelation");
    BumpUpdateIndex(thread);
    FileIn(box, "Messages", "BoxMessages", RequestTime(), thread);
    AddToSent(thread);
    FileWaitingThread(thread);
    ReleaseWaitingThreads();
    TouchBulletinThread(thread, RequestTime());
    return thread->GetID();
}

uint32_t ModifyBulletinThread(const HProperties& args, uint32_t threadID)
{
    const HValue* canModify = GetForumRoot()->GetProperty("CanModify");
    if (!canModify->IsEmpty() && canModify->GetInt() == 0)
        HTHROW(HQVException, kModifyingOff);
    RequireLoginUser();
    HObject* thread = RequireThread(threadID);
    HObject* linked = ThreadBox(thread);
    if (!linked)
        HTHROW(HQVException, kNoBox);
    HObject* box = GetBulletinBox(linked->GetProperty("GID")->GetDWord(), linked->GetProperty("CID")->GetDWord());
    const uint32_t userID = System()->GetLoginUser()->GetID();
    if (!System()->IsAdmin() && (BoxAnswers(box, "DenyCreate") || thread->GetProperty("UID")->GetDWord() != userID))
        HTHROW(HQVException, kNotAllowedToModify);
    RequireServicesFor(args);
    for (const char* name : {"Subject", "Data", "HtmlData"})
        thread->SetProperty(name, Argument(args, name));
    ApplySimpleReplySettings(thread, args, false);
    if (GetBulletinThreadHooks().attachFiles)
        GetBulletinThreadHooks().attachFiles(thread, box, args);
    SetModifierInfo(thread, Argument(args, "Group").GetString());
    thread->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    thread->SetProperty("Version", HValue().SetTimeStamp(RequestTime()));
    if (GetBulletinThreadHooks().applyTerm)
        GetBulletinThreadHooks().applyTerm(thread, args, false);
    SetContentsModifier(thread, RequestTime(), Argument(args, "Group").GetString());
    BumpUpdateIndex(thread);
    ClearTopWaiting(thread);
    UpdateBulletinAccessTime(threadID);
    TouchBulletinThread(thread, RequestTime());
    return threadID;
}

int MoveBulletinThread(uint32_t threadID, uint32_t groupID, uint32_t categoryID, bool skipCheck)
{
    RequireBulletinAdministrator();
    HTarget* thread = TargetOf(RequireThread(threadID));
    // The new box first: a box that cannot be had must not leave the thread
    // without any.
    HObject* box = GetBulletinBox(groupID, categoryID);
    if (thread->GetRelation("BoxMessages") && !thread->GetRelation("BoxWhatsNew"))
        HTHROW(HServerException, kNotFound);
    // A thread that lost its box may still hold a what's-new entry of it,
    // which would keep the name from the new box's entry.
    thread->RemoveRelation("BoxMessages");
    thread->RemoveRelation("BoxWhatsNew");
    const int32_t modified = thread->GetProperty("MTime")->GetInt();
    FileIn(box, "Messages", "BoxMessages", modified, thread);
    FileIn(box, "WhatsNew", "BoxWhatsNew", modified, thread);
    MoveThreadFiles(thread, box, skipCheck);
    return 1;
}

int MoveBulletinThreads(uint32_t groupID, uint32_t categoryID, const uint32_t* ids, int32_t count)
{
    RequireBulletinAdministrator();
    for (int32_t i = 0; i < count; ++i)
        RequireThread(ids[i]);
    for (int32_t i = 0; i < count; ++i) {
        if (MoveBulletinThread(ids[i], groupID, categoryID, true) == 0)
            return 0;
    }
    return 1;
}

void TouchBulletinThread(HObject* thread, int32_t time)
{
    int32_t publish = 0;
    if (IsMessageWaiting(thread, false) && GetPublishTime(thread, publish))
        time = publish;
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        thread->SetProperty(name, HValue().SetTimeStamp(time));
    UpdateThreadWhatsNew(thread, time, false);
}

void UpdateThreadWhatsNew(HObject* thread, int32_t time, bool boxOnly)
{
    HObject* box = ThreadBox(thread);
    if (!box)
        HTHROW(HServerException, kListFailure);
    TargetOf(thread)->RemoveRelation("BoxWhatsNew");
    FileIn(box, "WhatsNew", "BoxWhatsNew", time, thread);
    if (boxOnly)
        return;
    TargetOf(thread)->RemoveRelation("TopWhatsNew");
    FileIn(GetForumRoot(), "PublicWhatsNew", "TopWhatsNew", time, thread);
}

void BumpUpdateIndex(HObject* thread)
{
    HObject* root = GetForumRoot();
    const int32_t last = LastUpdateIndex();
    thread->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    thread->SetProperty("Version", HValue().SetTimeStamp(RequestTime()));
    TargetOf(thread)->RemoveRelation("Top");
    AddUnder(GetBulletinUpdateList(), HValue().SetInt(last + 1), thread);
    root->SetProperty("UpdateIndex", last + 1);
}

void ClearTopWaiting(HObject* thread)
{
    TargetOf(thread)->RemoveRelation("TopWaiting");
    FileWaitingThread(thread);
}

HObject* GetBulletinUpdateList()
{
    return ForumList("Update", "Top", "DWordRelation");
}
