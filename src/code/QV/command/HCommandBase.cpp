// What every command object shares (see HCommandBase.h).
#include "QV/command/HCommandBase.h"

#include "QV/program/HQVServer.h"
#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptObjectSupport.h"

// Callers need no null check: a request without a part named "File" ends in the exception.
HFileItem* HCommandBase::GetUploadedFile()
{
    HFileItem* file = GetMultiPart().Find("File");
    if (!file)
        throw HServerException(10302, nullptr, __LINE__);
    return file;
}

// Takes every part in request order, whatever its name. The pointers are borrowed from the
// request's multipart data, and the list is empty when nothing was uploaded.
std::vector<HUploadedFile*> HCommandBase::GetUploadedFiles()
{
    std::vector<HUploadedFile*> files;
    HMultiPart& parts = GetMultiPart();
    for (auto position = parts.GetHeadPosition(); position; position = position->pNext)
        files.push_back(HMultiPart::ItemAt(position));
    return files;
}

namespace {

// The cast is kept for the object it was made for: a process has one of
// each, but a test may make several in turn.
template <class Product, class General>
Product* CheckedProductObject(General* current)
{
    // Each pair of template types has its own two statics, so the server and the system do not
    // displace each other.
    static General* checked = nullptr;
    static Product* product = nullptr;
    if (current != checked) {
        product = dynamic_cast<Product*>(current);
        if (!product)
            throw HServerException(101, nullptr, __LINE__);
        checked = current;
    }
    return product;
}

} // namespace

HQVServer* GetQVServer()
{
    return CheckedProductObject<HQVServer>(GetServer());
}

HQVSystem* GetQVSystem()
{
    return CheckedProductObject<HQVSystem>(&HSystem::GetInstance());
}

namespace {

// Method names are short; a longer one is no name of any table.
constexpr size_t kLongestName = 63;

// Independent of the locale; bytes outside A to Z pass unchanged. The index and Find must fold
// names in the same way, or lookups would miss.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// A row is the name's position in the given list, so Find's answer can index the table the names
// came from.
HCommandNameIndex::HCommandNameIndex(const std::vector<const char*>& names)
{
    m_names.reserve(names.size());
    for (const char* name : names) {
        std::string lower(name);
        for (char& c : lower)
            c = LowerAscii(c);
        m_names.push_back(std::move(lower));
    }
    // Keys point into m_names, which no longer grows; the first row of a
    // name wins.
    for (size_t row = 0; row < m_names.size(); ++row)
        m_rows.emplace(m_names[row], static_cast<int>(row));
}

// Answers the row, or -1 for an unknown name. A null name is looked up as the empty one.
int HCommandNameIndex::Find(const char* name) const
{
    char lower[kLongestName + 1];
    size_t length = 0;
    for (const char* p = name ? name : ""; *p; ++p) {
        // Tested before the write, so the 64th character ends the search and the buffer is never
        // overrun.
        if (length == kLongestName)
            return -1;
        lower[length++] = LowerAscii(*p);
    }
    // The view carries its length, so the buffer needs no terminating zero.
    const auto found = m_rows.find(std::string_view(lower, length));
    return found == m_rows.end() ? -1 : found->second;
}

namespace {

// Each thread has its own innermost lookup.
thread_local HCommandLookup* currentLookup = nullptr;

} // namespace

// Lookups form a stack through m_outer: the newest is current, and its destructor brings back the
// one before. They must end in reverse order of creation, on the thread that made them, as local
// objects do.
HCommandLookup::HCommandLookup() : m_outer(currentLookup)
{
    currentLookup = this;
}

HCommandLookup::~HCommandLookup()
{
    currentLookup = m_outer;
}

// Null while no lookup is alive on this thread.
HCommandLookup* HCommandLookup::Current()
{
    return currentLookup;
}

// An index out of range gives the shared null value, so the typed helpers below can convert
// without checking the argument count.
const HValue& CommandArg(HArgs& args, int index)
{
    if (index < 0 || index >= args.GetCount())
        return HValue::GetNullValue();
    return *args.GetAt(index);
}

HBasicString<> CommandArgText(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    // Empty values and objects give empty text here, without being asked for a string.
    if (value.GetTag() == HValue::kEmpty || value.GetTag() == HValue::kObject)
        return HBasicString<>();
    return HBasicString<>(value.GetString());
}

int32_t CommandArgInt(HArgs& args, int index)
{
    return CommandArg(args, index).GetInt();
}

uint32_t CommandArgID(HArgs& args, int index)
{
    return CommandArg(args, index).GetDWord();
}

double CommandArgDouble(HArgs& args, int index)
{
    return CommandArg(args, index).GetDouble();
}

bool CommandArgIsEmpty(HArgs& args, int index)
{
    return CommandArg(args, index).IsEmpty();
}

HObject* CommandArgObject(HArgs& args, int index)
{
    return CommandArg(args, index).GetObject();
}

// An object that does not offer interface 1 is treated like a missing argument: both give null.
HObject* CommandArgStoredObject(HArgs& args, int index)
{
    HObject* object = CommandArgObject(args, index);
    return object && object->GetInterface(1) ? object : nullptr;
}

// Strict about the type: text or a date with time gives null. CommandArgAnyDate instead takes
// whatever date the value converts to. The time and date-time versions below are as strict.
const HDate* CommandArgDate(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    return value.GetTag() == HValue::kDate ? value.GetDate() : nullptr;
}

const HTime* CommandArgTime(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    return value.GetTag() == HValue::kTime ? value.GetTime() : nullptr;
}

const HDateTime* CommandArgDateTime(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    return value.GetTag() == HValue::kDateTime ? value.GetDateTime() : nullptr;
}

HDate CommandArgAnyDate(HArgs& args, int index)
{
    return *CommandArg(args, index).GetDate();
}

bool MakeCheckedDate(int64_t year, int64_t month, int64_t day, HDate& out)
{
    // The ranges are tested in 64 bits before the casts, since a month of 4294967297 would
    // otherwise narrow to 1. Day 31 passes for every month here; Set has the last word on the
    // combination. Out of range, the output stays untouched.
    if (year <= HDate::kNoYear || year > 32767 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return out.Set(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

const HValue& RequestParameter(const char* name)
{
    return GetRequestArgs().GetValue(name);
}

uint32_t RequestParameterID(const char* name)
{
    return RequestParameter(name).GetDWord();
}

int32_t RequestParameterInt(const char* name)
{
    return RequestParameter(name).GetInt();
}

std::string RequestParameterText(const char* name)
{
    const char* text = RequestParameter(name).GetString();
    // A std::string must not be built from a null pointer, so null becomes empty text.
    return text ? text : "";
}

// Keeps the order and any duplicates that GetArgumentIDs delivers.
std::vector<uint32_t> RequestParameterIDs(const char* name)
{
    HDWordArray ids;
    GetArgumentIDs(name, GetRequestArgs(), ids);
    std::vector<uint32_t> list;
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        list.push_back(ids.GetAt(i));
    return list;
}

std::vector<std::string> RequestParameterTexts(const char* name)
{
    std::vector<std::string> texts;
    for (const HValue& value : RequestParameterValues(name))
        texts.emplace_back(value.GetString());
    return texts;
}

std::vector<HValue> RequestParameterValues(const char* name)
{
    std::vector<HValue> values;
    HCGIArgs& parameters = GetRequestArgs();
    // The search position lives in the shared request arguments, so no other named search may run
    // inside this loop. The values are copied out, which leaves callers free to start their own.
    parameters.SetFindName(name);
    while (parameters.FindNextNamed())
        values.push_back(parameters.GetNextNamed()->GetValue());
    return values;
}

const HValue* CommandNull()
{
    return &HValue::GetNullValue();
}

const HValue* CommandTrue()
{
    return &GetTrueValue();
}

const HValue* CommandFalse()
{
    return &GetFalseValue();
}

// Answers true or null, never false; CommandBoolean is the one that answers a real false.
const HValue* CommandTruth(bool condition)
{
    return condition ? CommandTrue() : CommandNull();
}

const HValue* CommandBoolean(bool condition)
{
    return condition ? CommandTrue() : CommandFalse();
}

// The number is written into the value GetScriptResult() provides, as in the helpers below. A
// later call that sets a result may replace it, so the pointer is meant to be returned at once.
const HValue* CommandInt(int32_t number)
{
    return &GetScriptResult().SetInt(number);
}

const HValue* CommandText(const char* text)
{
    return &GetScriptResult().SetString(text ? text : "");
}

const HValue* CommandText(const HBasicString<>& text)
{
    return &GetScriptResult().SetString(text.GetText(), -1);
}

const HValue* CommandDate(const HDate& date)
{
    return &GetScriptResult().SetDate(date);
}

const HValue* CommandTime(const HTime& time)
{
    return &GetScriptResult().SetTime(time);
}

const HValue* CommandDateTime(const HDateTime& dateTime)
{
    return &GetScriptResult().SetDateTime(dateTime);
}

const HValue* CommandObject(HObject* object)
{
    HValue& result = GetScriptResult();
    // A null object is stored as the null value, so the script sees null and not an object value
    // without an object.
    if (!object)
        return &(result = HValue::GetNullValue());
    return &result.SetObject(object);
}
