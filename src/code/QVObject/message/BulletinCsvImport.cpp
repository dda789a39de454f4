// Bulletin threads from CSV rows (see BulletinCsvImport.h).
#include "QVObject/message/BulletinCsvImport.h"

#include <string>

#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadCreationTime = 10401;
constexpr int kNoBox = 14805;
constexpr int kNoGroup = 14814;
constexpr int kBadPublish = 14825;
constexpr int kBadFinish = 14826;
constexpr int kPublishBeforeCreation = 14828;
constexpr int kFinishBeforeCreation = 14830;
constexpr int kPublishAfterFinish = 14831;
constexpr int kThreadLimit = 14835;
constexpr const char* kImporterName = "システム管理者";

enum Column { kCreated, kCreator, kGroup, kPublish, kFinish, kSubject, kText };

const std::string& ColumnOf(const HCsvRow& row, Column column)
{
    static const std::string kEmpty;
    return static_cast<size_t>(column) < row.size() ? row[column] : kEmpty;
}

// An empty column is no moment; otherwise a date, a blank and a time.
bool ReadMoment(const std::string& text, BulletinRowMoment& moment)
{
    moment.given = !text.empty();
    if (!moment.given)
        return true;
    const HDateTime& v = moment.value;
    return ParseDateTime(text.c_str(), moment.value) && MakeTimeT(moment.seconds, v.date.year, v.date.month, v.date.day,
                                                                  v.time.hour, v.time.minute, v.time.second) != 0;
}

void SetArgument(HProperties& args, const char* name, const HValue& value)
{
    HProperty* slot = args.Find(name);
    (slot ? slot : args.Add(name))->GetValue() = value;
}

// Follows and reactions as the store allows them, the reaction label as
// configured.
void PrepareCreationArguments(HProperties& args)
{
    const HValue* stored = GetForumRoot()->GetProperty("CanFollow");
    const int32_t canFollow = stored->IsEmpty() || stored->GetInt() == 1 ? 1 : 0;
    SetArgument(args, "CanFollow", HValue().SetInt(canFollow));
    SetArgument(args, "SimpleReplyConfig", HValue().SetInt(1));
    SetArgument(args, "SimpleReplyEnable", HValue().SetInt(canFollow));
    SetArgument(args, "SimpleReplyNameSelect", HValue().SetString(GetBulletinSimpleReplyName()));
}

void FillImportedThread(HObject* thread, const HCsvRow& row, const BulletinRowTimes& times)
{
    const BulletinRowMoment& publish = times.publish;
    const BulletinRowMoment& finish = times.finish;
    thread->RemoveProperty("UID");
    thread->SetProperty("Subject", ColumnOf(row, kSubject).c_str());
    thread->SetProperty("Data", ColumnOf(row, kText).c_str());
    thread->SetProperty("CTime", HValue().SetTimeStamp(times.created.seconds));
    thread->SetProperty("Creator", ColumnOf(row, kCreator).c_str());
    thread->SetProperty("Group", ColumnOf(row, kGroup).c_str());
    thread->SetProperty("ContentsMTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    thread->SetProperty("Modifier", kImporterName);
    thread->SetProperty("ContentsModifier", kImporterName);
    thread->SetProperty("EnableTerm", publish.given || finish.given ? 1 : 0);
    if (publish.given)
        thread->SetProperty("PublishDateTime", publish.value);
    if (finish.given)
        thread->SetProperty("FinishDateTime", finish.value);
}

} // namespace

int CheckBulletinRowTimes(const HCsvRow& row, BulletinRowTimes& times)
{
    const std::string& created = ColumnOf(row, kCreated);
    if (created.empty() || !ReadMoment(created, times.created))
        return kBadCreationTime;
    if (!ReadMoment(ColumnOf(row, kPublish), times.publish))
        return kBadPublish;
    if (times.publish.given && times.publish.seconds < times.created.seconds)
        return kPublishBeforeCreation;
    if (!ReadMoment(ColumnOf(row, kFinish), times.finish))
        return kBadFinish;
    if (times.finish.given && times.finish.seconds < times.created.seconds)
        return kFinishBeforeCreation;
    if (times.publish.given && times.finish.given && times.publish.seconds > times.finish.seconds)
        return kPublishAfterFinish;
    return 0;
}

int ImportBulletinThreadRow(HProperties& args, const HCsvRow& row)
{
    RequireBulletinAdministrator();
    const HValue& group = args.Find("GID") ? args.Find("GID")->GetValue() : HValue::GetNullValue();
    const HValue& category = args.Find("CID") ? args.Find("CID")->GetValue() : HValue::GetNullValue();
    if (group.IsEmpty() && category.IsEmpty())
        return kNoBox;
    const uint32_t groupID = group.GetDWord();
    if (groupID != 0 && !IsExistingGroup(groupID))
        return kNoGroup;
    BulletinRowTimes times;
    if (const int fault = CheckBulletinRowTimes(row, times))
        return fault;
    PrepareCreationArguments(args);
    uint32_t threadID = 0;
    try {
        threadID = CreateBulletinThread(args, groupID, category.GetDWord());
    } catch (const HServerException& e) {
        if (e.GetCode() == kThreadLimit)
            throw;
        return e.GetCode();
    }
    HObject* thread = GetItemByID(GetMessageTree(false), threadID, IFACE_TARGET);
    FillImportedThread(thread, row, times);
    // The term arrived after creation filed the thread: file it now.
    ClearTopWaiting(thread);
    TouchBulletinThread(thread, GetGeneralSystem()->GetRequestTime());
    return 0;
}

std::vector<HCsvRowFailure> ImportBulletinCsv(const char* path, const char* encoding, bool skipHeader,
                                              HProperties& args)
{
    RequireBulletinAdministrator();
    bool full = false;
    std::vector<HCsvRowFailure> failures = ImportCsvRows(path, encoding, skipHeader, [&](const HCsvRow& row) {
        if (full)
            return kThreadLimit;
        try {
            return ImportBulletinThreadRow(args, row);
        } catch (const HServerException& e) {
            full = e.GetCode() == kThreadLimit;
            throw;
        }
    });
    if (full)
        HTHROW(HQVException, kThreadLimit);
    return failures;
}
