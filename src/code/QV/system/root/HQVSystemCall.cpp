// The script methods of the product's root object (see HQVSystem.h): stored
// files sent as the whole response, edits of the request parameters, the
// order of stored lists, the holiday file and the record iterator. Names
// compare without regard to ASCII case; a method not here goes to the data
// layer. Methods that change stored lists check the user themselves, since
// page templates are data that an installation may change.
#include "QV/system/root/HQVSystem.h"

#include <unistd.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/common/FormPost.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kGuestRefused = 10102;
constexpr int kNoAccess = 10103;

const HValue& Argument(HArgs& args, int index)
{
    return index < args.GetCount() ? *args.GetAt(index) : HValue::GetNullValue();
}

HBasicString<> Text(HArgs& args, int index)
{
    return Argument(args, index).GetString();
}

HObject* ObjectArgument(HArgs& args, int index)
{
    const HValue& value = Argument(args, index);
    return value.GetTag() == HValue::kObject ? value.GetObject() : nullptr;
}

enum class Direction { kNone, kUp, kDown, kTop, kBottom };

// The first non-empty of the four direction values.
Direction FirstDirection(const HValue& up, const HValue& down, const HValue& top, const HValue& bottom)
{
    if (!up.IsEmpty())
        return Direction::kUp;
    if (!down.IsEmpty())
        return Direction::kDown;
    if (!top.IsEmpty())
        return Direction::kTop;
    if (!bottom.IsEmpty())
        return Direction::kBottom;
    return Direction::kNone;
}

void Move(HCollection& list, uint32_t id, Direction direction)
{
    switch (direction) {
    case Direction::kUp:
        list.MoveUp(id);
        break;
    case Direction::kDown:
        list.MoveDown(id);
        break;
    case Direction::kTop:
        list.MoveToHead(id);
        break;
    case Direction::kBottom:
        list.MoveToTail(id);
        break;
    case Direction::kNone:
        break;
    }
}

// Calls visit with the value of every request parameter of that name (ASCII
// case ignored), in the order of the parameter list.
template <class Visit>
void ForEachParameter(const char* name, Visit visit)
{
    HCGIArgs& parameters = GetRequestArgs();
    parameters.SetFindName(name);
    while (parameters.FindNextNamed())
        visit(parameters.GetNextNamed()->GetValue());
}

} // namespace

const HQVSystem::MethodEntry HQVSystem::kMethods[] = {
    {"FileDownload", &HQVSystem::CallFileDownload},
    {"ImageDownload", &HQVSystem::CallImageDownload},
    {"InitFileDownloadHeader", &HQVSystem::CallInitFileDownloadHeader},
    {"AddParameter", &HQVSystem::CallAddParameter},
    {"RemoveParameter", &HQVSystem::CallRemoveParameter},
    {"ChangeOrder", &HQVSystem::CallChangeOrder},
    {"ChangeOrderAll", &HQVSystem::CallChangeOrderAll},
    {"SaveHolidays", &HQVSystem::CallSaveHolidays},
    {"GetHolidays", &HQVSystem::CallGetHolidays},
    {"HasHolidaysFile", &HQVSystem::CallHasHolidaysFile},
    {"QueryShowHoliday", &HQVSystem::CallQueryShowHoliday},
    {"QueryHoliday", &HQVSystem::CallQueryHoliday},
    {"GetPasswordPeriod", &HQVSystem::CallGetPasswordPeriod},
    {"GetPasswordStatus", &HQVSystem::CallGetPasswordStatus},
    {"GetRecordIterator", &HQVSystem::CallGetRecordIterator},
    {"GetPVConnectJsonpKey", &HQVSystem::CallGetPVConnectJsonpKey},
};

const HValue* HQVSystem::Call(const char* method, HArgs& args)
{
    for (const MethodEntry& entry : kMethods) {
        if (StrICmp(method, entry.name) == 0)
            return (this->*entry.method)(args);
    }
    return HQVDataSystemLayer::Call(method, args);
}


// The file's area decides who may read it, while the user and the stores
// the rule may ask are still there; then the stores close before the file
// goes out, so that a long download holds no store.
void HQVSystem::PrepareDownload(const HStringArray& parts)
{
    if (!IsLoggedIn())
        HTHROW(HServerException, kGuestRefused);
    if (!MayReadStoredFile(parts))
        HTHROW(HServerException, kNoAccess);
    Close();
    CloseMainStoreForRequest();
}

const HValue* HQVSystem::CallFileDownload(HArgs& args)
{
    if (args.GetCount() < 4)
        return &HValue::GetNullValue();
    HStringArray parts;
    StoredFileParts(args, 2, parts);
    PrepareDownload(parts);
    SendStoredFile(Text(args, 0).GetText(), Text(args, 1).GetText(), parts, Text(args, 5).GetText(),
                   Text(args, 6).GetText(), Argument(args, 7).GetInt());
    return &HValue::GetNullValue();
}

const HValue* HQVSystem::CallImageDownload(HArgs& args)
{
    if (args.GetCount() < 4)
        return &HValue::GetNullValue();
    HStringArray parts;
    StoredFileParts(args, 2, parts);
    PrepareDownload(parts);
    SendImage(Text(args, 0).GetText(), Text(args, 1).GetText(), parts, Text(args, 5).GetText(),
              Text(args, 6).GetText(), Argument(args, 7).GetInt(), Argument(args, 8).GetInt(),
              Argument(args, 9).GetInt());
    return &HValue::GetNullValue();
}

const HValue* HQVSystem::CallInitFileDownloadHeader(HArgs&)
{
    Server().MarkCacheHeadersWritten();
    return &HValue::GetNullValue();
}

const HValue* HQVSystem::CallAddParameter(HArgs& args)
{
    if (args.GetCount() >= 2)
        GetRequestArgs().Add(Text(args, 0).GetText())->GetValue() = Argument(args, 1);
    return &HValue::GetNullValue();
}

const HValue* HQVSystem::CallRemoveParameter(HArgs& args)
{
    const HBasicString<> name = Text(args, 0);
    if (!name.IsEmpty()) {
        while (GetRequestArgs().Remove(name.GetText()))
            ;
    }
    return &HValue::GetNullValue();
}

void HQVSystem::RequireListAccess(HObject* list)
{
    if (!IsLoggedIn())
        HTHROW(HServerException, kGuestRefused);
    if (!IsReadable(list))
        HTHROW(HServerException, kNoAccess);
}

const HValue* HQVSystem::CallChangeOrder(HArgs& args)
{
    HObject* object = ObjectArgument(args, 0);
    HCollection* list = InterfaceOf<HCollection>(object);
    const uint32_t id = Argument(args, 1).GetDWord();
    if (args.GetCount() < 2 || !list || id == 0)
        return &HValue::GetNullValue();
    RequireListAccess(object);
    Direction direction = Direction::kNone;
    if (args.GetCount() < 3) {
        direction = FirstDirection(LookupValue("Up"), LookupValue("Down"), LookupValue("Top"), LookupValue("Bottom"));
    } else {
        direction = FirstDirection(Argument(args, 2), Argument(args, 3), Argument(args, 4), Argument(args, 5));
    }
    Move(*list, id, direction);
    return &HValue::GetNullValue();
}

const HValue* HQVSystem::CallChangeOrderAll(HArgs& args)
{
    HObject* object = ObjectArgument(args, 0);
    const HBasicString<> name = Text(args, 1);
    if (!object || args.GetCount() < 2)
        return &HValue::GetNullValue();
    if (HVector* vector = InterfaceOf<HVector>(object)) {
        RequireListAccess(object);
        int32_t position = 0;
        ForEachParameter(name.GetText(), [&](const HValue& value) {
            const int32_t found = vector->IndexOf(value);
            if (found >= 0)
                vector->RemoveAt(found);
            if (position < vector->GetCount())
                vector->InsertAt(position, value);
            else
                vector->Add(value);
            ++position;
        });
    } else if (HCollection* list = InterfaceOf<HCollection>(object)) {
        RequireListAccess(object);
        ForEachParameter(name.GetText(), [&](const HValue& value) { list->MoveToTail(value.GetDWord()); });
    }
    return &HValue::GetNullValue();
}

bool HQVSystem::GetHolidayFilePath(HBasicString<>& path)
{
    return MakeDatabasePath(path, "holidays", 0, "txt");
}

bool HQVSystem::LoadHolidays()
{
    HBasicString<> path;
    return GetHolidayFilePath(path) && m_holidays.Load(path.GetText(), CurrentYear());
}

// The holiday file is the installation's: only the administrator writes it.
const HValue* HQVSystem::CallSaveHolidays(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    if (!IsLoggedIn())
        HTHROW(HServerException, kGuestRefused);
    RequireAdmin();
    RequireFormPost();
    return RebuildHolidayList(Argument(args, 0).GetInt() > 0, InterfaceOf<HMap>(ObjectArgument(args, 1)))
               ? &GetTrueValue()
               : &HValue::GetNullValue();
}

bool HQVSystem::RebuildHolidayList(bool show, HMap* holidays)
{
    HBasicString<> path;
    return GetHolidayFilePath(path) && m_holidays.Save(path.GetText(), CurrentYear(), show, holidays);
}

const HValue* HQVSystem::CallGetHolidays(HArgs& args)
{
    if (args.GetCount() < 1 || !LoadHolidays())
        return &HValue::GetNullValue();
    const HBasicString<>* line = m_holidays.GetLine(Argument(args, 0).GetInt());
    return line ? &Result().SetString(*line) : &HValue::GetNullValue();
}

const HValue* HQVSystem::CallHasHolidaysFile(HArgs&)
{
    HBasicString<> path;
    const bool readable = m_holidays.IsLoaded() || (GetHolidayFilePath(path) && access(path.GetText(), R_OK) == 0);
    return readable ? &GetTrueValue() : &GetFalseValue();
}

const HValue* HQVSystem::CallQueryShowHoliday(HArgs&)
{
    return LoadHolidays() && m_holidays.IsShown() ? &GetTrueValue() : &HValue::GetNullValue();
}

const HValue* HQVSystem::CallQueryHoliday(HArgs& args)
{
    const HValue& value = Argument(args, 0);
    const HDate* date = value.GetTag() == HValue::kDateTime ? &value.GetDateTime()->date : value.GetDate();
    if (!date || !LoadHolidays())
        return &HValue::GetNullValue();
    return m_holidays.IsHoliday(*date) ? &GetTrueValue() : &HValue::GetNullValue();
}

// The iterator reads no more than the record that the page holds already.
const HValue* HQVSystem::CallGetRecordIterator(HArgs& args)
{
    HRecord* record = InterfaceOf<HRecord>(ObjectArgument(args, 0));
    if (!record)
        return &HValue::GetNullValue();
    m_recordIterator.SetRecord(record);
    return &Result().SetObject(&m_recordIterator);
}
