// The command object "Message": bulletin boxes and categories,
// subscriptions and access times, paging in the public what's-new list,
// the clean-up of old messages, the store settings, the lists of waiting
// and published messages, publishing times and the CSV import of threads
// (see HMessageCommand.h).
#include "QV/command/HMessageCommand.h"

#include <memory>
#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/command/MessageCommandRequest.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinCategories.h"
#include "QVObject/message/BulletinCsvImport.h"
#include "QVObject/message/BulletinWhatsNew.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessageSearch.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessagePublicationCollections.h"
#include "QVObject/message/OldMessageDeletion.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HTimeStampItem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptNames.h"
#include "script/ScriptObjectSupport.h"

using namespace message_command;

namespace {

constexpr int kNoBox = 14805;
constexpr int kUnknownGroup = 14814;
constexpr int kNotFound = 501;
constexpr int kBadInput = 10204;
constexpr int kNoRight = 10103;
constexpr int kInvalidDate = 10401;
constexpr int kMaxImportRows = 100000;

// The start of the page's "DeleteDate": the limit of the clean-up.
int32_t DeleteLimit()
{
    const HValue value = LookupValue("DeleteDate");
    const HDate* date = value.GetDate();
    if (!date || !date->IsValid())
        HTHROW(HServerException, kInvalidDate);
    HDateTime start = HDateTime::None();
    start.Set(date->year, date->month, date->day, 0, 0, 0, 0);
    const int32_t limit = start.GetTimeT();
    if (limit < 0)
        HTHROW(HServerException, kInvalidDate);
    return limit;
}

// The old messages before "DeleteDate": counted, or deleted (a bounded
// portion per request). The administrator's, checked before any argument.
int32_t OldMessages(bool deleting, const char* moreName)
{
    RequireAdministratorID();
    if (!RequestFlag("BC")) {
        const int32_t limit = DeleteLimit();
        bool more = false;
        const int32_t done = DeleteOldPrivateMessages(limit, deleting, more);
        if (deleting && moreName && *moreName)
            GetRequestArgs().FindOrAdd(moreName)->GetValue() = more ? GetTrueValue() : GetFalseValue();
        return done;
    }
    const std::string box = RequestText("GID");
    if (box.empty())
        HTHROW(HQVException, kNoBox);
    const int32_t limit = DeleteLimit();
    BulletinBoxName name;
    if (!ParseBulletinBoxName(box.c_str(), name))
        return 0;
    if (name.namedGroup && !IsExistingGroup(name.groupID))
        HTHROW(HQVException, kUnknownGroup);
    return DeleteOldBulletinThreads(name.kind, name.groupID, name.categoryID, limit, deleting);
}

// The time part of a date without one ("no time", all bytes 255) counts
// from the day's start.
HDateTime FixedUpPublishTime(HArgs& args)
{
    const HDateTime* given = CommandArgDateTime(args, 0);
    HDateTime result = given ? *given : HDateTime::None();
    const HTime none = HTime::None();
    if (result.time.hour == none.hour && result.time.minute == none.minute && result.time.second == none.second &&
        result.time.hundredths == none.hundredths)
        result.time.Set(0, 0, 0, 0);
    return result;
}

HBTreeMap<HTimeStampItem>* TimeRelation(HArgs& args)
{
    return dynamic_cast<HBTreeMap<HTimeStampItem>*>(CommandArgObject(args, 0));
}

// The row sets a page asks for live as long as the process: the page may
// hold them until it ends.
HObject* KeepRowSet(std::unique_ptr<HObject> rowSet)
{
    static std::vector<std::unique_ptr<HObject>> rowSets;
    rowSets.push_back(std::move(rowSet));
    return rowSets.back().get();
}

} // namespace

const HValue* HMessageCommand::GetMessageTop(HArgs& args)
{
    // The root holds every user's messages; like any object of the store
    // other than a message, it is the administrator's.
    RequireAdministratorID();
    const int32_t dbid = static_cast<int32_t>(CommandArgID(args, 0));
    return CommandObject(dbid == 0 ? GetMessageStore(true) : FindMessageDatabase(dbid));
}

const HValue* HMessageCommand::GetMessageBox(HArgs& args)
{
    RequireLoginUserID();
    HObject* box = GetBulletinBox(CommandArgID(args, 0), CommandArgID(args, 1));
    // The box lists its threads: one closed to the user's reading is not
    // handed out (the administrator keeps every box).
    HObject* access = box ? box->GetObject("Access") : nullptr;
    if (access && access->GetProperty("DenyRead")->GetInt() != 0 && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNoRight);
    return CommandObject(box);
}

const HValue* HMessageCommand::CreateCategory(HArgs& args)
{
    RequireAdministratorPost();
    const HBasicString<> name = CommandArgText(args, 0);
    if (name.GetLength() == 0)
        HTHROW(HServerException, kBadInput);
    return CommandObject(CreateBulletinCategory(name.GetText(), GetRequestArgs()));
}

const HValue* HMessageCommand::ModifyCategory(HArgs& args)
{
    ModifyBulletinCategory(static_cast<uint32_t>(CommandArgInt(args, 0)), GetRequestArgs());
    return CommandTrue();
}

const HValue* HMessageCommand::IsCategoryMember(HArgs& args)
{
    const uint32_t me = LoginUserID();
    return CommandTruth(me != 0 && IsUserInBulletinCategory(static_cast<uint32_t>(CommandArgInt(args, 0)), me));
}

const HValue* HMessageCommand::DeleteCategory(HArgs& args)
{
    DeleteBulletinCategory(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HMessageCommand::Subscribe(HArgs&)
{
    RequireLoginUserID();
    const bool bulletin = RequestFlag("BC");
    if (!bulletin && RequestID("EID") != 0) {
        UnsubscribeMyFolderElement(RequestID("EID"));
        return CommandNull();
    }
    if (bulletin && RequestID("BID") != 0) {
        SubscribeBulletinThread(RequestID("BID"));
        return CommandNull();
    }
    const std::vector<uint32_t> groups = RequestParameterIDs("Group");
    const std::vector<uint32_t> categories = RequestParameterIDs("Category");
    SetSubscribedGroups(groups.data(), static_cast<int32_t>(groups.size()));
    SetSubscribedCategories(categories.data(), static_cast<int32_t>(categories.size()));
    return CommandNull();
}

const HValue* HMessageCommand::Unsubscribe(HArgs&)
{
    RequireLoginUserID();
    const bool bulletin = RequestFlag("BC");
    if (!bulletin && RequestID("EID") != 0)
        MarkMyFolderElementUnsubscribed(RequestID("EID"));
    else if (bulletin && RequestID("BID") != 0)
        UnsubscribeBulletinThread(RequestID("BID"));
    return CommandNull();
}

const HValue* HMessageCommand::SetFolderAccess(HArgs&)
{
    SetBulletinBoxAccess(RequestID("GID"), RequestID("CID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HMessageCommand::UpdateAccessTime(HArgs&)
{
    RequireLoginUserID();
    UpdateBulletinAccessTime(RequestID("BID"));
    return CommandNull();
}

const HValue* HMessageCommand::GetListIndex(HArgs& args)
{
    if (args.GetCount() < 4)
        HTHROW(HServerException, kNotFound);
    BulletinPageFilter filter;
    filter.login = args.GetCount() < 5 || CommandArgInt(args, 4) != 0;
    filter.classifiedOnly = CommandArgInt(args, 5) != 0;
    filter.publishingOnly = CommandArgInt(args, 6) != 0;
    int32_t previous = -1;
    int32_t next = -1;
    const int listed = ::GetListIndex(CommandArgInt(args, 0), CommandArgInt(args, 1), previous, next, filter);
    SetRequestInt(CommandArgText(args, 2).GetText(), previous);
    SetRequestInt(CommandArgText(args, 3).GetText(), next);
    return CommandBoolean(listed != 0);
}

const HValue* HMessageCommand::GetPublicWhatsNewAroundMessageID(HArgs& args)
{
    RequireLoginUserID();
    if (args.GetCount() < 3)
        return CommandFalse();
    int32_t previous = -1;
    int32_t next = -1;
    const int listed = ::GetPublicWhatsNewAroundMessageID(CommandArgID(args, 0), previous, next, 0);
    if (previous > 0)
        SetRequestInt(CommandArgText(args, 1).GetText(), previous);
    if (next > 0)
        SetRequestInt(CommandArgText(args, 2).GetText(), next);
    return CommandBoolean(listed != 0);
}

const HValue* HMessageCommand::GetSearch(HArgs&)
{
    return CommandObject(&GetMessageSearch());
}

const HValue* HMessageCommand::DeleteAll(HArgs& args)
{
    const HBasicString<> moreName = CommandArgText(args, 0);
    return CommandInt(OldMessages(true, moreName.GetText()));
}

const HValue* HMessageCommand::GetDeleteCount(HArgs&)
{
    return CommandInt(OldMessages(false, nullptr));
}

const HValue* HMessageCommand::GetDeleteMax(HArgs&)
{
    return CommandInt(::GetDeleteMax(RequestFlag("BC")));
}

const HValue* HMessageCommand::GetMessageConfig(HArgs&)
{
    RequireLoginUserID();
    return CommandObject(::GetMessageConfig());
}

const HValue* HMessageCommand::UnclassifiedMessagesExist(HArgs&)
{
    return CommandBoolean(::UnclassifiedMessagesExist());
}

const HValue* HMessageCommand::GetDatabaseMax(HArgs&)
{
    RequireAdministratorID();
    return CommandInt(RequestInt("DBID") != 0 ? GetMessageDatabaseMax() : 1);
}

const HValue* HMessageCommand::SetDatabaseMax(HArgs& args)
{
    RequireAdministratorID();
    if (RequestInt("DBID") != 0 && args.GetCount() >= 1)
        SetMessageDatabaseMax(CommandArgInt(args, 0));
    return CommandNull();
}

const HValue* HMessageCommand::GetPublishingMessageRowSet(HArgs& args)
{
    HBTreeMap<HTimeStampItem>* relation = TimeRelation(args);
    if (!relation)
        return CommandNull();
    return CommandObject(KeepRowSet(std::make_unique<HPublishingMessageCollection>(relation, CommandArgInt(args, 1))));
}

const HValue* HMessageCommand::GetMyWaitingMessageRowSet(HArgs& args)
{
    HBTreeMap<HTimeStampItem>* relation = TimeRelation(args);
    if (!relation)
        return CommandNull();
    return CommandObject(KeepRowSet(std::make_unique<HMyWaitingMessageCollection>(relation)));
}

const HValue* HMessageCommand::FixUpPublishDateTime(HArgs& args)
{
    return CommandDateTime(FixedUpPublishTime(args));
}

const HValue* HMessageCommand::GetPublishingTimeStamp(HArgs& args)
{
    const int32_t seconds = FixedUpPublishTime(args).GetTimeT();
    return &GetScriptResult().SetTimeStamp(seconds);
}

const HValue* HMessageCommand::ImportBulletinCSV(HArgs&)
{
    RequireAdministratorPost();
    HProperties& request = GetRequestArgs();
    const int rejected =
        ImportCSVFile("Forum", "Forum", "Bulletin", RequestText("fencoding").c_str(), RequestFlag("ItemName"),
                      [&request](const HCsvRow& row) { return ImportBulletinThreadRow(request, row); },
                      kMaxImportRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotFound);
    return CommandInt(rejected);
}
