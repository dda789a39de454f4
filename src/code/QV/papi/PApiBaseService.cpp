// The Base service's actions (see PApiBaseService.h). Users and
// organizations are the system's collections, personal groups the
// logged-in user's own; an id the caller names is answered only when it
// names such an object.
#include "QV/papi/PApiBaseService.h"

#include <string>

#include "QV/papi/HPApiBaseParamsFinder.h"
#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/HQVModules.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HServerServices.h"
#include "script/HXmlRpcValue.h"

namespace {

// Answers a client's sync and lookup requests with collections reached from the one system object.
// The version actions choose a collection and a version source, then share Versions, which
// compares what the client sent with what is stored. The id actions share ById, which confirms the
// ids against the collection. Results are built in the command's own result object and handed back
// through the shared return value, so an answer must be used before the next call overwrites it.
// Parameter errors leave by exception, and no partial list is returned.
HQVSystem& System()
{
    return dynamic_cast<HQVSystem&>(HSystem::GetInstance());
}

// The shared return value refers to the command's result here, so the returned pointer is the same
// for successive calls and its content changes with them.
const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

HCollection* Users()
{
    return InterfaceOf<HCollection>(System().GetUsers());
}

HCollection* Groups()
{
    return InterfaceOf<HCollection>(System().GetObject("Groups"));
}

// Null when nobody is logged in or the user has no "MyGroups" object. The callers accept that:
// Versions treats it as an empty collection, and ById refuses the ids asked for.
HCollection* MyGroups()
{
    HObject* user = System().GetLoginUser();
    HObject* groups = user ? user->GetObject("MyGroups") : nullptr;
    return groups ? InterfaceOf<HCollection>(groups) : nullptr;
}

// Where an object's version number comes from: the store's modification time for users, the
// object's own "Version" property for both kinds of group and for PApiCollectionVersions.
enum class VersionOf { kModifiedTime, kVersionProperty };

uint32_t VersionOfObject(HObject* object, VersionOf kind)
{
    if (kind == VersionOf::kModifiedTime)
        return static_cast<uint32_t>(HGeneralSystemLayer::GetModifiedTime(object));
    return static_cast<uint32_t>(object->GetProperty("Version")->GetInt());
}

// The version pattern: the stored map from the collection, the request's
// map from its items (every child but the token), and their difference.
const HValue* Versions(HPApiCommand& command, HCollection* collection, VersionOf kind, const char* item)
{
    HPApiVersionMap stored, sent;
    // A null collection gives a null iterator and the loop is skipped, so the client's items are
    // then compared with an empty map.
    for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* object = it->GetNext();
        // Null entries from the iterator are passed over. The id is the key and the version the
        // value, the pairing the client's items are read into as well.
        if (object)
            stored.Insert(HValue().SetInt(static_cast<int32_t>(object->GetID())), VersionOfObject(object, kind));
    }
    HPApiParamsFinder finder(command.GetDocument());
    ReadItemIdVersions(finder, item, sent, true);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

// The ById pattern: each id read and confirmed in the collection.
const HValue* ById(HPApiCommand& command, HCollection* collection, const char* parameter)
{
    HXmlRpcValue* result = command.NewResult();
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(parameter, papi::kMissingParameter);
    // Request items are numbered from 1, so the loop runs to count inclusive. The first unreadable
    // or unknown id throws and ends the whole request; an id sent twice is answered twice.
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong(parameter, i, id))
            PAPI_PARAMETER_ERROR(parameter, papi::kMissingParameter);
        // Id 0 is refused without a lookup, and a null collection must be tested before GetByID is
        // called on it. Failures here report a bad parameter, while an unreadable id above reports
        // a missing one.
        if (!collection || id == 0 || !collection->GetByID(id))
            PAPI_PARAMETER_ERROR(parameter, papi::kBadParameter);
        auto item = std::make_unique<HXmlRpcValue>();
        // AddArrayItem comes last in the condition, so an item is added only once its member is in
        // place. Until release the unique_ptr owns the item and frees it when the throw leaves the
        // loop; after success the result owns it, and dropping the release would free it twice.
        if (!item->AddIntMember("ID", static_cast<int32_t>(id)) || !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
    return Answer(result);
}

}  // namespace

// The way in for other services: it passes their collection to the shared version pattern with the
// "Version" property as source.
const HValue* PApiCollectionVersions(HPApiCommand& command, HCollection* collection, const char* item)
{
    return Versions(command, collection, VersionOf::kVersionProperty, item);
}

const HValue* BaseGetUserVersions(HPApiCommand& command)
{
    return Versions(command, Users(), VersionOf::kModifiedTime, "user_item");
}

const HValue* BaseGetOrganizationVersions(HPApiCommand& command)
{
    return Versions(command, Groups(), VersionOf::kVersionProperty, "organization_item");
}

const HValue* BaseGetMyGroupVersions(HPApiCommand& command)
{
    return Versions(command, MyGroups(), VersionOf::kVersionProperty, "my_group_item");
}

const HValue* BaseGetUsersById(HPApiCommand& command)
{
    return ById(command, Users(), "user_id");
}

const HValue* BaseGetOrganizationsById(HPApiCommand& command)
{
    return ById(command, Groups(), "organization_id");
}

const HValue* BaseGetMyGroupsById(HPApiCommand& command)
{
    return ById(command, MyGroups(), "my_group_id");
}

// Turns login names into user ids by matching the "Account" property, and answers in request
// order. One unknown name fails the whole request.
const HValue* BaseGetUsersByLoginName(HPApiCommand& command)
{
    HXmlRpcValue* result = command.NewResult();
    HPApiBaseParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("login_name", papi::kMissingParameter);
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> name;
        if (!finder.GetLoginName(i, name))
            PAPI_PARAMETER_ERROR("login_name", papi::kMissingParameter);
        // An empty name skips the search and counts as not found, so it cannot match a user whose
        // account is empty.
        HObject* user = name.IsEmpty() ? nullptr : FindItemByProperty(System().GetUsers(), name.GetText(), "Account", 0);
        if (!user)
            PAPI_PARAMETER_ERROR("login_name", papi::kBadParameter);
        auto item = std::make_unique<HXmlRpcValue>();
        if (!item->AddIntMember("ID", static_cast<int32_t>(user->GetID())) || !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
    return Answer(result);
}

const HValue* BaseGetApplicationInformation(HPApiCommand& command)
{
    // The answer lists the applications in this order. The switchedBy name is what decides
    // availability, and it can differ from the other names in the row: "wst.message" depends on
    // "MyFolder".
    static const struct {
        const char* id;
        const char* name;
        const char* module;
        const char* query;
        int32_t feature;
        const char* switchedBy;  // null: always available
    } kApplications[] = {
        {"wst.address", "アドレス帳", "Address", "page=AddressIndex", 2, "Address"},
        {"wst.mail", "メール", "Mail", "page=MailIndex", 2, "Mail"},
        {"wst.message", "メッセージ", "Message", "page=MyFolderIndex", 2, "MyFolder"},
        {"wst.schedule", "スケジュール", "Schedule", "page=ScheduleIndex", 2, "Schedule"},
        {"wst.workflow", "ワークフロー", "WorkFlow", "page=WorkFlowIndex", 2, "WorkFlow"},
        {"qd.customapp", "カスタムアプリ", "Library", "page=TouchDBIndex", 3, "Library"},
        {"wst.bulletin", "掲示板", "Bulletin", "page=mobile-bulletin", 3, "Bulletin"},
        {"wst.notification", "通知一覧", "Notification", nullptr, 2, nullptr},
    };
    HServer& server = dynamic_cast<HServer&>(*GetServer());
    HBasicString<> base;
    server.GetBaseURL(base);
    HQVModules modules;
    HXmlRpcValue* result = command.NewResult();
    for (const auto& row : kApplications) {
        HBasicString<> url;
        // The URL is base, program file name, "?" and query, so the mail row ends in
        // "?page=MailIndex". A row without a query keeps an empty URL, and the member is still
        // written.
        if (row.query)
            url.Format("%s%s?%s", base.GetText(), server.GetProgramFileName(), row.query);
        auto item = std::make_unique<HXmlRpcValue>();
        // The null test must come first, since a row without a switch has no name to ask about. An
        // application that is off stays in the list with AvailSystem 0.
        const bool on = !row.switchedBy || modules.IsAvailable(row.switchedBy);
        if (!item->AddStringMember("ModuleID", row.id) || !item->AddStringMember("ModuleName", row.name) ||
            !item->AddStringMember("URL", url) || !item->AddIntMember("AvailableFeature", row.feature) ||
            !item->AddIntMember("AvailSystem", on ? 1 : 0) || !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
    return Answer(result);
}

const HValue* BaseFileDownload(HPApiCommand& command)
{
    HPApiBaseParamsFinder finder(command.GetDocument());
    int32_t id = 0;
    if (!finder.GetFileId(id))
        PAPI_PARAMETER_ERROR("file_id", papi::kMissingParameter);
    HQVSystem& system = System();
    // Someone who is not the administrator gets the same error as for an id of zero or below, and
    // as for a file that cannot be opened, so the answer does not tell these cases apart.
    if (!system.IsAdmin() || id <= 0)
        HTHROW(HServerException, 10103);
    HBasicString<> path;
    // The path takes nothing from the request but a positive number, so request text cannot steer
    // it to another folder. Id 42 gives "Quaden/42" below the file directory.
    path.Format("%s/%s/%lu", system.GetFileDirectory(), "Quaden", static_cast<unsigned long>(id));
    return AnswerFileInBase64(command, path.GetText());
}

const HValue* PApiNoWork(HPApiCommand&)
{
    return &HValue::GetNullValue();
}
