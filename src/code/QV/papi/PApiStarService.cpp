// The Star service's actions (see PApiStarService.h). A star is a mark in
// one of the login user's mark lists, one list per kind of item; its id is
// the star id of the API. Each item is found through its own application's
// lookup, never as a bare object id of a store, so that an id of some other
// object never passes for a starred item.
#include "QV/papi/PApiStarService.h"

#include <cstdio>
#include <memory>
#include <string>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiStarParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/HXmlRpcValue.h"

namespace {

enum Kind { kMessage, kMail, kBulletin, kFile, kReport, kProjectTask, kProjectDoc, kKinds };

constexpr struct {
    const char* moduleID;
    const char* listName;
} kStarKinds[kKinds] = {
    {"wst.message", "Message"}, {"wst.mail", "Mail"},           {"wst.bulletin", "Bulletin"},
    {"wst.cabinet", "File"},    {"wst.report", "Report"},       {"qd.project.task", "ProjectTask"},
    {"qd.project.bulletin", "ProjectDoc"},
};

bool IsProjectKind(int kind)
{
    return kind == kProjectTask || kind == kProjectDoc;
}

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

[[noreturn]] void Refuse(int code)
{
    HTHROW(HQVException, code);
}


int32_t CountOf(HPApiParamsFinder& finder)
{
    int32_t count = 0;
    finder.CountItems(count, nullptr);
    return count;
}

// The key of a mark: the starred item's id and, for project items, the
// project's.
struct MarkKey {
    uint32_t dataID = 0;
    uint32_t subID = 0;
};

bool ParsePair(const char* text, uint32_t& first, uint32_t& second)
{
    unsigned long a = 0, b = 0;
    if (std::sscanf(text, "%lu-%lu", &a, &b) != 2)
        return false;
    first = static_cast<uint32_t>(a);
    second = static_cast<uint32_t>(b);
    return true;
}

// The starred item if the login user may read it, with its project for
// the project kinds; otherwise the kind's refusal.
struct StarredItem {
    HObject* item = nullptr;
    HObject* project = nullptr;
};

HCollection* ProjectSet(HObject* project, int kind)
{
    return project ? InterfaceOf<HCollection>(project->GetObject(kind == kProjectTask ? "TaskSet" : "DocSet"))
                   : nullptr;
}

StarredItem RequireReadable(int kind, const MarkKey& key)
{
    StarredItem found;
    const uint32_t id = key.dataID;
    switch (kind) {
    case kMessage: {
        HTarget* element = id ? FindMyFolderElement(id) : nullptr;
        if (!element || !IsMessageElement(element) || IsMyFolderElementInTrash(element))
            Refuse(14808);
        found.item = element;
        break;
    }
    case kMail: {
        HTarget* element = id ? FindMailElement(id) : nullptr;
        if (!element || !(IsMailElement(element) || IsSentMailElement(element)) || IsMailElementInTrash(element))
            Refuse(14708);
        found.item = element;
        break;
    }
    case kBulletin: {
        HObject* topic = id ? FindStoreMessage(id, false) : nullptr;
        if (!topic)
            Refuse(14815);
        if (!GetThreadBox(topic))
            Refuse(14814);
        if (IsBoxReadDenied(topic))
            Refuse(14811);
        found.item = topic;
        break;
    }
    case kFile: {
        HTarget* file = id ? HCabinetLogic::FindFile(id) : nullptr;
        if (!file)
            Refuse(14913);
        if (!HCabinetLogic::GetFileFolder(file))
            Refuse(14907);
        if (!HCabinetLogic::IsFileReadable(file))
            Refuse(14908);
        found.item = file;
        break;
    }
    case kReport: {
        HObject* report = id ? FindReport(id) : nullptr;
        if (!report)
            Refuse(16706);
        if (!HQVModules().IsAvailable("Report"))
            Refuse(papi::kModuleOff);
        if (!IsReadable(id))
            Refuse(16702);
        found.item = report;
        break;
    }
    default: {
        HObject* project = key.subID ? HProjectLogic::FindProject(key.subID) : nullptr;
        HCollection* set = ProjectSet(project, kind);
        HObject* item = set && id ? set->GetByID(id) : nullptr;
        if (!item)
            Refuse(kind == kProjectTask ? 16216 : 16217);
        if (!HProjectLogic::IsAccessible(key.subID))
            Refuse(16201);
        found.item = item;
        found.project = project;
        break;
    }
    }
    return found;
}

// The same as a test: false on any refusal.
bool IsReadableStar(int kind, const MarkKey& key, StarredItem& found)
{
    try {
        found = RequireReadable(kind, key);
        return true;
    } catch (const HException&) {
        return false;
    }
}

int FindKind(const char* moduleID)
{
    for (int kind = 0; kind < kKinds; ++kind) {
        if (StrICmp(moduleID, kStarKinds[kind].moduleID) == 0)
            return kind;
    }
    Refuse(papi::kBadHeader);
}

// The item text of a request as a mark key, once the item passed the
// kind's read rule.
MarkKey ReadMarkKey(int kind, const char* text)
{
    MarkKey key;
    if (kind == kMessage) {
        uint32_t dbid = 0, messageID = 0;
        if (ParsePair(text, dbid, messageID))
            key.dataID = GetElementID(0, static_cast<int32_t>(dbid), messageID);
    } else if (IsProjectKind(kind)) {
        ParsePair(text, key.subID, key.dataID);
    } else {
        ParseParamULong(text, key.dataID);
    }
    RequireReadable(kind, key);
    return key;
}

struct StarItem {
    int kind = 0;
    MarkKey key;
};

StarItem ReadStarItem(HPApiStarParamsFinder& finder, int32_t i)
{
    HBasicString<> moduleID, item;
    if (!finder.GetStarItemModuleId(i, moduleID))
        PAPI_PARAMETER_ERROR("module_id", papi::kMissingParameter);
    if (!finder.GetStarItemItem(i, item))
        PAPI_PARAMETER_ERROR("item", papi::kMissingParameter);
    StarItem star;
    star.kind = FindKind(moduleID.GetText());
    star.key = ReadMarkKey(star.kind, item.GetText());
    return star;
}

HCollection* FindMarkList(HObject* marks, int kind)
{
    return marks ? InterfaceOf<HCollection>(marks->GetObject(kStarKinds[kind].listName)) : nullptr;
}

// The login user's "Marks", or null when he has none (nothing is made).
HObject* FindMarks()
{
    return HPersonalLogic::GetPersonalRoot()->GetObject("Marks");
}

uint32_t MarkVersion(HObject* mark)
{
    const HValue* version = mark->GetProperty("Version");
    return version->IsEmpty() ? 0 : version->GetDWord();
}

MarkKey KeyOf(HObject* mark)
{
    return {mark->GetProperty("DataID")->GetDWord(), mark->GetProperty("SubID")->GetDWord()};
}

// The star struct of the mark, or null when the star names nothing the
// user may read.
std::unique_ptr<HXmlRpcValue> DescribeStar(uint32_t starID)
{
    HObject* marks = FindMarks();
    int kind = 0;
    HObject* mark = nullptr;
    for (; kind < kKinds && !mark; ++kind) {
        HCollection* list = FindMarkList(marks, kind);
        mark = list && list->GetCount() > 0 ? list->GetByID(starID) : nullptr;
    }
    if (!mark)
        return nullptr;
    --kind;
    const MarkKey key = KeyOf(mark);
    StarredItem found;
    if (!IsReadableStar(kind, key, found))
        return nullptr;
    char item[32];
    if (kind == kMessage)
        std::snprintf(item, sizeof item, "%lu-%lu",
                      static_cast<unsigned long>(found.item->GetProperty("DBID")->GetDWord()),
                      static_cast<unsigned long>(found.item->GetProperty("EID")->GetDWord()));
    else if (IsProjectKind(kind))
        std::snprintf(item, sizeof item, "%lu-%lu", static_cast<unsigned long>(key.subID),
                      static_cast<unsigned long>(key.dataID));
    else
        std::snprintf(item, sizeof item, "%lu", static_cast<unsigned long>(key.dataID));
    std::string subject;
    if (IsProjectKind(kind)) {
        subject = std::string(found.project->GetProperty("Name")->GetString()) + " - " +
                  found.item->GetProperty("Name")->GetString();
    } else {
        subject = found.item->GetProperty("Subject")->GetString();
        if (subject.empty() && kind == kFile)
            subject = found.item->GetProperty("FileName")->GetString();
    }
    auto star = std::make_unique<HXmlRpcValue>();
    if (!star->AddIntMember("ID", static_cast<int32_t>(starID)) ||
        !star->AddStringMember("ModuleID", kStarKinds[kind].moduleID) || !star->AddStringMember("Item", item) ||
        !star->AddStringMember("Subject", HBasicString<>(subject.c_str(), static_cast<int>(subject.size()))) ||
        !star->AddIntMember("Version", static_cast<int32_t>(MarkVersion(mark))))
        HTHROW(HBadAllocException);
    return star;
}

void Append(HXmlRpcValue& result, std::unique_ptr<HXmlRpcValue> star)
{
    if (!result.AddArrayItem(star.get()))
        HTHROW(HBadAllocException);
    star.release();
}

}  // namespace

const HValue* StarAddStars(HPApiCommand& command)
{
    HPApiStarParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder);
    for (int32_t i = 1; i <= count; ++i) {
        const StarItem star = ReadStarItem(finder, i);
        const uint32_t id =
            HPersonalLogic::AddMark(kStarKinds[star.kind].listName, star.key.dataID, star.key.subID, HValue());
        if (id == 0)
            Refuse(papi::kBadHeader);
        std::unique_ptr<HXmlRpcValue> described = DescribeStar(id);
        if (!described)
            Refuse(papi::kBadHeader);
        Append(*result, std::move(described));
    }
    return Answer(result);
}

const HValue* StarRemoveStars(HPApiCommand& command)
{
    HPApiStarParamsFinder finder(command.GetDocument());
    const int32_t count = CountOf(finder);
    for (int32_t i = 1; i <= count; ++i) {
        const StarItem star = ReadStarItem(finder, i);
        HPersonalLogic::RemoveMark(kStarKinds[star.kind].listName, star.key.dataID, star.key.subID);
    }
    return &HValue::GetNullValue();
}

const HValue* StarGetStarsById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder);
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong("star_id", i, id))
            PAPI_PARAMETER_ERROR("star_id", papi::kMissingParameter);
        if (std::unique_ptr<HXmlRpcValue> star = DescribeStar(id))
            Append(*result, std::move(star));
    }
    return Answer(result);
}

const HValue* StarGetStarVersions(HPApiCommand& command)
{
    HObject* marks = FindMarks();
    if (!marks)
        return &HValue::GetNullValue();
    HPApiVersionMap stored;
    for (int kind = 0; kind < kKinds; ++kind) {
        HCollection* list = FindMarkList(marks, kind);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* mark = it->GetNext();
            StarredItem found;
            if (mark && IsReadableStar(kind, KeyOf(mark), found))
                stored.Insert(HValue().SetInt(static_cast<int32_t>(mark->GetID())), MarkVersion(mark));
        }
    }
    HPApiParamsFinder finder(command.GetDocument());
    HPApiVersionMap sent;
    ReadItemIdVersions(finder, "star_item", sent, true);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

const HValue* StarGetProfiles(HPApiCommand& command)
{
    HXmlRpcValue* result = command.NewResult();
    if (!result->AddIntMember("NumAllow", 2147483647))
        HTHROW(HBadAllocException);
    return Answer(result);
}
