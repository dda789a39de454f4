// The operation log's line, file and fragments (see HDBLibraryLogWriter.h).
#include "QVObject/db/logs/HDBLibraryLogWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/logs/HLog.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "platform/DescriptorIO.h"
#include "platform/DirectoryEntries.h"
#include "platform/RangeLock.h"
#include "platform/ShareMode.h"

namespace {

constexpr int kOpenAttempts = 10;
constexpr int kOpenWaitMs = 100;
constexpr size_t kTitleCharacters = 20;

// Taken from the request, not from the clock, so the date column, the time column and the day in
// the file name agree even when the work runs past midnight. Without a system object it stays
// HDateTime::None().
HDateTime RequestDateTime()
{
    HDateTime now = HDateTime::None();
    if (HGeneralSystem* system = GetGeneralSystem())
        now.SetTimeT(system->GetRequestTime());
    return now;
}

HObject* LoginUser()
{
    HGeneralSystem* system = GetGeneralSystem();
    // Null stands both for no system object and for nobody logged in; the two user columns are
    // then empty.
    return system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
}

std::string FileDirectory()
{
    HGeneralSystem* system = GetGeneralSystem();
    const char* folder = system ? system->GetFileDirectory() : nullptr;
    return folder ? folder : "";
}

std::string Labelled(const char* label, const std::string& value) { return std::string(label) + "=" + value; }

std::string Number(unsigned long value) { return std::to_string(value); }

// Every line break as one blank, a "\r\n" pair too.
std::string OnOneLine(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Steps over the "\r" of a pair so that only its "\n" gives a blank: "a\r\nb" becomes "a
        // b", while "a\n\nb" keeps two blanks.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return out;
}

// The first 20 UTF-8 characters and "..." for a longer text.
std::string CutForTitle(const std::string& text)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // just before a lead byte and never splits a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // Tested before counting: the lead byte of the 21st character triggers the cut, and a text
        // of exactly 20 characters comes back whole, without "...".
        if (characters == kTitleCharacters)
            return text.substr(0, i) + "...";
        ++characters;
    }
    return text;
}

std::string FieldText(HObject* inner, HObject* record, HDBField* field)
{
    // A hook that has been set replaces the whole lookup below, the fallback included.
    if (auto text = GetDBOperationLogHooks().recordValueText)
        return text(inner, record, field);
    HDBFieldValueGetter getter(field);
    const HValue& plain = getter.GetPlainText(record);
    // The plain text is preferred; the field's value is the fallback when there is none.
    const HValue& value = plain.IsEmpty() ? getter.GetValue(record) : plain;
    const char* text = value.IsEmpty() ? nullptr : value.GetString();
    return text ? text : "";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a value that contains the placeholder itself
    // is not replaced again and the loop ends: "%3F" replaced by "a%3F" resumes at offset 4.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A spreadsheet takes a cell that begins with one of these as a formula.
bool IsFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// One attempt: the file open for appending, locked against the other
// writers; -1 when it cannot be opened or another writer holds it.
int OpenLocked(const std::string& path)
{
    // DenyNone lets the download read the file while a line is being added; O_APPEND puts each
    // write at the current end of the file.
    const int fd = OpenWithShareMode(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, ShareMode::DenyNone, 0666);
    if (fd < 0)
        return -1;
    if (LockFileRange(fd, 0, kShareModeLockStart) != 0) {
        // Closed before reporting failure, so the repeated attempts of AppendLibraryLogLine do not
        // pile up open descriptors.
        CloseKeepingError(fd);
        return -1;
    }
    return fd;
}

} // namespace

HDBOperationLogHooks& GetDBOperationLogHooks()
{
    // One instance for the process, made on the first call; what is set through the reference
    // holds for later callers.
    static HDBOperationLogHooks hooks;
    return hooks;
}

// Quotes each field, doubles the quotes inside it and puts an apostrophe before a formula start.
// The fields =1 and a"b give "'=1","a""b" and a CR LF.
std::string FormatLibraryLogLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields) {
        // An empty first field has already left its two quotes in the line, so this test is true
        // for the first field only.
        if (!line.empty())
            line += ',';
        line += '"';
        if (!field.empty() && IsFormulaStart(field[0]))
            line += '\'';
        for (char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

bool AppendLibraryLogLine(const std::string& path, const std::string& line)
{
    HBasicString<> text(line.c_str());
    HBasicString<0, char> bytes;
    // Encoded before the file is opened, so the lock is held just for the write and the close.
    text.EncodeShiftJIS(bytes, true, nullptr);
    int fd = -1;
    // The lambda stores the descriptor outside itself, so the one from the successful attempt is
    // still at hand for the write.
    if (!RetryWithWait(kOpenAttempts, kOpenWaitMs, [&] { return (fd = OpenLocked(path)) >= 0; }))
        return false;
    const bool written = WriteAll(fd, bytes.GetText(), static_cast<size_t>(bytes.GetLength())) == 0;
    // close stands first so that it runs even after a failed write; it also gives up the lock.
    // True needs both to succeed.
    return close(fd) == 0 && written;
}

void JoinLogDetail(std::string& details, const std::string& part)
{
    // Empty parts are dropped, so callers can pass fragments that may be empty: "", "a", "", "b"
    // give "a,b" with no stray comma.
    if (part.empty())
        return;
    if (!details.empty())
        details += ',';
    details += part;
}

std::string HDBLibraryLogName::GetDirectory(uint32_t did)
{
    return FileDirectory() + "/DB/logs/" + Number(did);
}

std::string HDBLibraryLogName::FormatPath(uint32_t did, const HDate& date)
{
    char name[40];
    // Database 12 on 5 January 2024 gives "/DB/logs/12/log20240105.csv" below the file directory.
    // ParseDate counts on the zero padding, as it reads the digits by position.
    std::snprintf(name, sizeof name, "/log%04d%02d%02d.csv", static_cast<int>(date.year), static_cast<int>(date.month),
                  static_cast<int>(date.day));
    return GetDirectory(did) + name;
}

// Reads the date back from the eight characters before the first dot: in "log20240105.csv" the dot
// is at 11, so the year starts at 3, the month at 7 and the day at 9. Only length and dot position
// are tested, not the prefix or the digits, so true does not prove a log file's name. On false the
// date is untouched.
bool HDBLibraryLogName::ParseDate(const std::string& name, HDate& date)
{
    const size_t dot = name.find('.');
    if (name.size() < 15 || dot == std::string::npos || dot < 11)
        return false;
    auto number = [&](size_t from, size_t length) { return std::atoi(name.substr(from, length).c_str()); };
    date.year = static_cast<int16_t>(number(dot - 8, 4));
    date.month = static_cast<uint8_t>(number(dot - 4, 2));
    date.day = static_cast<uint8_t>(number(dot - 2, 2));
    return true;
}

// Goes through the virtual GetApp, not m_did, so the second line of a record copy looks up names
// in the destination database.
HObject* HDBLibraryLogWriter::Inner() const { return GetDatabaseInner(GetApp(), 0); }

// Id 0, a missing collection, an unknown id and an empty name all give the empty text; the callers
// choose what to put in its place.
std::string HDBLibraryLogWriter::MemberName(const char* list, uint32_t id) const
{
    auto* members = id ? InterfaceOf<HCollection>(Inner()->GetObject(list)) : nullptr;
    HObject* member = members ? members->GetByID(id) : nullptr;
    const HValue* name = member ? member->GetProperty("Name") : nullptr;
    const char* text = name && !name->IsEmpty() ? name->GetString() : nullptr;
    return text ? text : "";
}

// Returns 1 for a line written and also for an operation that is switched off, so 0 means a real
// failure to write.
int HDBLibraryLogWriter::Write()
{
    if (IsDisabled())
        return 1;
    // The order here is the column order of the file. The virtual getters let each writer fill in
    // its operation, details and title.
    const std::string line =
        FormatLibraryLogLine({GetDate(), GetTime(), GetClientAddress(), GetUserId(), GetUserName(),
                              GetOperationName(), GetDetails(), GetRecordTitle()});
    if (!EnsureLogDirectory())
        return 0;
    // Directory and path both come from GetApp, so a writer that overrides it moves its whole line
    // to the other database's log.
    return AppendLibraryLogLine(HDBLibraryLogName::FormatPath(GetApp(), RequestDateTime().date), line) ? 1 : 0;
}

std::string HDBLibraryLogWriter::GetDate() const
{
    const HDate date = RequestDateTime().date;
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", static_cast<int>(date.year), static_cast<int>(date.month),
                  static_cast<int>(date.day));
    return text;
}

std::string HDBLibraryLogWriter::GetTime() const
{
    const HTime time = RequestDateTime().time;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(time.hour), static_cast<int>(time.minute),
                  static_cast<int>(time.second));
    return text;
}

std::string HDBLibraryLogWriter::GetClientAddress() const
{
    HBasicString<> address;
    HLog::GetRemoteAddress(address);
    return address.GetText() ? address.GetText() : "";
}

std::string HDBLibraryLogWriter::GetUserId() const
{
    HObject* user = LoginUser();
    return user ? Number(user->GetID()) : "";
}

std::string HDBLibraryLogWriter::GetUserName() const
{
    HObject* user = LoginUser();
    const HValue* name = user ? user->GetProperty("Name") : nullptr;
    const char* text = name && !name->IsEmpty() ? name->GetString() : nullptr;
    return text ? text : "";
}

std::string HDBLibraryLogWriter::FormatQueryDetail(uint32_t queryID) const
{
    const std::string name = MemberName("Queries", queryID);
    // Id 0 and a query without a findable name both read as the text for all, so this fragment is
    // never empty.
    return Labelled("絞り込み", name.empty() ? GetAllText() : name);
}

std::string HDBLibraryLogWriter::FormatSimpleSearchDetail(const std::string& text) const
{
    return text.empty() ? "" : Labelled("簡易検索", text);
}

std::string HDBLibraryLogWriter::FormatRecordIdDetail(uint32_t number) const
{
    // Number 0 gives no fragment, which JoinLogDetail then leaves out.
    return number ? Labelled("レコードID", Number(number)) : "";
}

std::string HDBLibraryLogWriter::FormatFieldIdDetail(uint32_t fieldID) const
{
    return fieldID ? Labelled("項目ID", Number(fieldID)) : "";
}

std::string HDBLibraryLogWriter::FormatViewDetail(uint32_t formViewID) const
{
    const std::string name = MemberName("FormViews", formViewID);
    return Labelled("ビュー", name.empty() ? GetAllText() : name);
}

std::string HDBLibraryLogWriter::FormatRecordCountDetail(uint32_t count) const
{
    return count ? Labelled("レコード数", Number(count)) : "";
}

// Graphs are searched before totalings, so an id present in both is logged as a graph. A graph
// "Sales" with id 5 gives "集計=Sales(GRID:5)". Being found decides, not the name: a nameless one
// still gives "集計=(GRID:5)". An id in neither list gives the empty text.
std::string HDBLibraryLogWriter::FormatTotalingDetail(uint32_t id) const
{
    if (!id)
        return "";
    auto* graphs = InterfaceOf<HCollection>(Inner()->GetObject("Graphs"));
    if (graphs && graphs->GetByID(id))
        return Labelled("集計", MemberName("Graphs", id) + "(GRID:" + Number(id) + ")");
    auto* totalings = InterfaceOf<HCollection>(Inner()->GetObject("Totalings"));
    if (totalings && totalings->GetByID(id))
        return Labelled("集計", MemberName("Totalings", id) + "(TID:" + Number(id) + ")");
    return "";
}

std::string HDBLibraryLogWriter::FormatCommentNumberDetail(int32_t number) const
{
    // Unlike the record number and the count, 0 is written out here.
    return Labelled("コメント番号", std::to_string(number));
}

std::string HDBLibraryLogWriter::FormatFileNameDetail(const std::string& name) const
{
    return name.empty() ? "" : Labelled("ファイル名", name);
}

// Fills the "Extend" template: each "%<field id>F" becomes that field's text from the record.
// Without settings or with an empty template the column stays empty. Placeholders of ids that no
// field has stay in the title as they are.
std::string HDBLibraryLogWriter::GetRecordTitleText(int32_t number) const
{
    HObject* inner = Inner();
    HDBLibraryLogConf* settings = FindLibraryLogConf(inner);
    const HValue* extend = settings ? settings->GetProperty("Extend") : nullptr;
    const char* pattern = extend && !extend->IsEmpty() ? extend->GetString() : nullptr;
    if (!pattern || !*pattern)
        return "";
    std::string title = pattern;
    // May be null; the placeholders then become empty while the rest of the template is kept.
    HObject* record = FindRecordByNumber(inner, number);
    auto* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    for (HIterator* walk = fields ? fields->GetIterator() : nullptr; walk && walk->HasNext();) {
        auto* field = dynamic_cast<HDBField*>(walk->GetNext());
        if (!field)
            continue;
        // The closing "F" ends the number, so "%1F" is not found inside "%12F".
        const std::string placeholder = "%" + Number(field->GetID()) + "F";
        // Fields the template does not name are skipped before their value is read.
        if (title.find(placeholder) == std::string::npos)
            continue;
        // Line breaks go before the cut, so a "\r\n" counts as one of the 20 characters.
        const std::string value = record ? CutForTitle(OnOneLine(FieldText(inner, record, field))) : "";
        ReplaceAll(title, placeholder, value);
    }
    return title;
}

bool HDBLibraryLogWriter::EnsureLogDirectory() const
{
    // Needed before an append because opening with O_CREAT makes the file but not its directory.
    return CreateDirectoryPath(HDBLibraryLogName::GetDirectory(GetApp()).c_str(), true) == 1;
}

bool HDBLibraryLogWriter::DeleteLogFile(const HDate& date) const
{
    return RemoveFile(HDBLibraryLogName::FormatPath(GetApp(), date).c_str()) == 0;
}

// Removes the files of all days up to and including last and returns how many went; -1 means the
// directory could not be made or listed, 0 that nothing was removed.
int HDBLibraryLogWriter::DeleteLibraryLogFiles(const HDate& last) const
{
    if (!EnsureLogDirectory())
        return -1;
    // The listing is complete before the first removal, so deleting does not disturb it.
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(HDBLibraryLogName::GetDirectory(GetApp()).c_str(), "*", entries) != 0)
        return -1;
    int removed = 0;
    for (const DirectoryEntry& entry : entries) {
        // Set anew for each entry, so no date carries over from the name before.
        HDate date = HDate::None();
        if (entry.isDirectory || !HDBLibraryLogName::ParseDate(entry.name, date) || date.Compare(last) > 0)
            continue;
        // Only a name that is the date's own file name goes: another name of
        // the same date ("x-log20240101.csv") is not a log file.
        if (HDBLibraryLogName::FormatPath(GetApp(), date) != HDBLibraryLogName::GetDirectory(GetApp()) + "/" + entry.name)
            continue;
        // A file that cannot be removed is just not counted, and the loop goes on to the others.
        if (DeleteLogFile(date))
            ++removed;
    }
    return removed;
}
