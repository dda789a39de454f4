// Operation-log lines of hostile values: the input names the logged-in
// user, the saved query, form view, view, feed and field, the search,
// sort, replace and file-name texts and the record-title template, and
// every writer composes its line from them. Each line must read back under
// an RFC 4180 reader written here as exactly eight fields, the writer's
// values with a leading "=", "+", "-" or "@" behind a "'", and end in its
// one CR LF: no value adds a field or a line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DBFuzzDatabase.h"
#include "FuzzSupport.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "TXTools/process/HException.h"

namespace {

// RFC 4180: fields separated by ",", a record ended by CR LF; a quoted
// field holds anything, a quote doubled; an unquoted field holds no quote,
// comma, CR or LF. False for text that is not one record.
bool ReadRecord(const std::string& text, std::vector<std::string>& fields)
{
    fields.clear();
    size_t at = 0;
    // Each pass reads one field and then either steps over a comma or ends the record. A comma
    // right before the line end therefore yields a last, empty field: a,CR LF reads as two fields,
    // "a" and "". Empty text gives one empty field and then false, as no CR LF follows.
    for (;;) {
        std::string field;
        if (at < text.size() && text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size())
                    return false;
                if (text[at] != '"') {
                    field += text[at];
                    continue;
                }
                // A doubled quote stands for one. This step and the loop's own step together pass
                // both, so "a""b" reads as a"b.
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    field += '"';
                    ++at;
                    continue;
                }
                // Leaves the position just behind the closing quote, where only a comma or the
                // final CR LF is accepted; "a"b fails in the return below.
                ++at;
                break;
            }
        } else {
            for (; at < text.size() && text[at] != ',' && text[at] != '\r'; ++at) {
                if (text[at] == '"' || text[at] == '\n')
                    return false;
                field += text[at];
            }
        }
        fields.push_back(field);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        // The CR LF must be the last two bytes. A value that broke out into a second line would
        // leave bytes behind the first line end, and the size test would refuse it.
        return at + 2 == text.size() && text.compare(at, 2, "\r\n") == 0;
    }
}

// Only the first character counts: =1+1 becomes '=1+1, while 1=1 and an empty value stay as they
// are.
std::string Neutralised(const std::string& value)
{
    return !value.empty() && std::string("=+-@").find(value[0]) != std::string::npos ? "'" + value : value;
}

// One fixture serves all runs, so whatever a run sets on it lasts into the next. Each input
// therefore overwrites every name, the field value and "Extend" before a writer is built.
struct Database : DBFuzzDatabase {
    HObject* query = nullptr;
    HObject* formView = nullptr;
    HObject* view = nullptr;
    HObject* feed = nullptr;
    HDBField* field = nullptr;

    Database()
    {
        field = AddField("String");
        AddRecord(1, "owner");
        query = Member("Queries");
        formView = Member("FormViews");
        view = Member("Views");
        feed = Member("Feeds");
        // Creates the settings that each run later looks up with FindLibraryLogConf and uses
        // without a null test.
        HDBLibraryLogConf* settings = GetOrCreateLibraryLogConf(inner);
        for (const char* key : HDBLibraryLogConf::kOperationKeys)
            settings->SetProperty(key, 1);
    }
    // Adds a new plain object to the named list on every call, so the constructor calls it once
    // per list and keeps the pointer.
    HObject* Member(const char* list)
    {
        auto* members = InterfaceOf<HCollection>(GetChildObject(inner, list, IFACE_COLLECTION, "List"));
        HObject* member = own.CreateObject("Object");
        members->Add(member);
        return member;
    }
    static Database& Get()
    {
        static Database database;
        return database;
    }
};

// The getters are called once and their results both formatted and compared, so a clock tick
// between two calls cannot cause a mismatch. The order of the values is the order of the fields in
// the line.
void CheckLine(const HDBLibraryLogWriter& writer)
{
    const std::vector<std::string> values = {writer.GetDate(),       writer.GetTime(),       writer.GetClientAddress(),
                                             writer.GetUserId(),     writer.GetUserName(),   writer.GetOperationName(),
                                             writer.GetDetails(),    writer.GetRecordTitle()};
    std::vector<std::string> read;
    FUZZ_CHECK(ReadRecord(FormatLibraryLogLine(values), read));
    // Must come before the loop, which indexes the fields read by the position of the values.
    FUZZ_CHECK(read.size() == values.size());
    for (size_t i = 0; i < values.size(); ++i)
        FUZZ_CHECK(read[i] == Neutralised(values[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Database& database = Database::Get();
    FuzzInput input(data, size);
    // Passed as a C string, so a zero byte in the piece would end the name there; the search text
    // and file name go to the writers as whole strings.
    database.user->SetProperty("Name", input.TakePart().c_str());
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (HObject* named : {database.query, database.formView, database.view, database.feed,
                           static_cast<HObject*>(database.field)})
        named->SetProperty("Name", input.TakePart().c_str());
    // The order of these calls decides which piece of an input feeds which text; changing it gives
    // saved inputs another meaning.
    const std::string search = input.TakePart();
    const std::string sortKey = input.TakePart();
    const std::string before = input.TakePart();
    const std::string after = input.TakePart();
    const std::string fileName = input.TakePart();
    const std::string extend = input.TakePart();
    // Takes all that is left, so it has to follow every TakePart. The record is number 1, the one
    // the writers below are given.
    database.records[0]->SetValue(database.field->GetID(), HValue().SetString(input.TakeRest().c_str()));
    FindLibraryLogConf(database.inner)->SetProperty("Extend", extend.c_str());
    const uint32_t queryID = database.query->GetID();

    std::vector<std::unique_ptr<HDBLibraryLogWriter>> writers;
    writers.push_back(std::make_unique<HDBAddRecordLogWriter>(database.did, 1, database.formView->GetID()));
    writers.push_back(std::make_unique<HDBEditRecordLogWriter>(database.did, 1, database.formView->GetID()));
    auto list = std::make_unique<HDBRecordListLogWriter>(database.did, database.view->GetID());
    list->SetQueryID(queryID);
    list->SetSearchText(search);
    // The flag comes from the key's length and costs no input byte: a three-byte key passes true,
    // a four-byte or empty one false.
    list->SetSort(sortKey, sortKey.size() % 2 != 0);
    writers.push_back(std::move(list));
    auto replace = std::make_unique<HDBReplaceLogWriter>(database.did, database.field->GetID());
    replace->SetTexts(before, after);
    replace->SetSearchText(search);
    writers.push_back(std::move(replace));
    auto deleteAll = std::make_unique<HDBDeleteAllLogWriter>(database.did);
    deleteAll->SetSearchText(search);
    writers.push_back(std::move(deleteAll));
    auto relookup = std::make_unique<HDBReLookupLogWriter>(database.did, 0);
    relookup->SetQueryID(queryID);
    writers.push_back(std::move(relookup));
    writers.push_back(std::make_unique<HDBFileDownloadLogWriter>(database.did, 1, database.field->GetID(), fileName));
    writers.push_back(std::make_unique<HDBAddRecordCommentLogWriter>(database.did, 1, 2));
    writers.push_back(std::make_unique<HDBExportRSSLogWriter>(database.did, database.feed->GetID()));
    auto csv = std::make_unique<HDBExportCSVLogWriter>(database.did);
    csv->SetSearchText(search);
    writers.push_back(std::move(csv));
    writers.push_back(std::make_unique<HDBLibraryLogConfLogWriter>(database.did));
    for (const auto& writer : writers)
        CheckLine(*writer);
    return 0;
}
