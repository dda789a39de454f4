// Copy runs between two real database stores: what each paired field type
// receives, what unpaired fields get, creators and modifiers, reading only
// what the acting user may read, the batch limits (a page, files, bytes,
// time) with their resume positions, the refusals that change nothing, and
// a copy killed at random points that leaves whole records only, every
// index of the destination in step with its records.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "ChildProcesses.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBIndexEntries.h"
#include "db/StoreIntegrity.h"
#include "db/copy/DBRecordCopyTestSupport.h"
#include "QVObject/db/copy/DBCopierRecordEditor.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateTime.h"

namespace {

HValue DateValue(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

HValue TimeValue(int hour, int minute, int second)
{
    HTime time = HTime::None();
    time.Set(hour, minute, second, 0);
    return HValue().SetTime(time);
}

HValue DateTimeValue(int year, int month, int day, int hour, int minute)
{
    HDateTime dateTime;
    dateTime.Set(year, month, day, hour, minute, 0, 0);
    return HValue().SetDateTime(dateTime);
}

// One pair of the conversion table: the source field's type, its settings
// and value (and hidden value), the destination's type and settings, and
// what the copy holds (the empty value: nothing) with its hidden value.
struct PairCase {
    const char* from;
    std::vector<std::pair<const char*, HValue>> fromSettings;
    HValue value;
    HValue hidden;
    const char* to;
    std::vector<std::pair<const char*, HValue>> toSettings;
    HValue expected;
    HValue expectedHidden;
};

class DBRecordCopyRunTest : public DBRecordCopyTest {};

TEST_F(DBRecordCopyRunTest, EveryPairedTypeReceivesTheSourceValueInItsOwnKind)
{
    const HValue none;
    const PairCase cases[] = {
        {"String", {}, TextValue("abc"), none, "String", {}, TextValue("abc"), none},
        {"String", {}, TextValue("12.5"), none, "Number", {}, RealValue(12.5), none},
        {"String", {}, TextValue("photo.png"), none, "Image", {}, TextValue("photo.png"), none},
        {"Number", {{"Decimal", IntegerValue(2)}}, RealValue(3.5), none, "String", {}, TextValue("3.50"), none},
        {"Number", {}, RealValue(-7), none, "Number", {}, RealValue(-7), none},
        {"Boolean", {}, IntegerValue(1), none, "Boolean", {}, IntegerValue(1), none},
        {"Boolean", {}, none, none, "Boolean", {}, none, none},
        {"Date", {}, DateValue(2024, 2, 9), none, "Date", {}, DateValue(2024, 2, 9), none},
        {"Date", {}, DateValue(2024, 2, 9), none, "String", {}, TextValue("2024/2/9"), none},
        // A date without a year is no date: the copy holds none.
        {"Date", {}, HValue().SetDate(HDate::None()), none, "Date", {}, none, none},
        {"Time", {}, TimeValue(9, 5, 0), none, "Time", {}, TimeValue(9, 5, 0), none},
        {"DateTime", {}, DateTimeValue(2024, 2, 9, 9, 5), none, "DateTime", {}, DateTimeValue(2024, 2, 9, 9, 5), none},
        {"TimeSpan", {}, IntegerValue(5400), none, "TimeSpan", {}, IntegerValue(5400), none},
        {"URL", {}, TextValue("https://example.com/a"), TextValue("Example"), "URL", {},
         TextValue("https://example.com/a"), TextValue("Example")},
        // A scheme the link check refuses is not copied; its alias is.
        {"URL", {}, TextValue("javascript:alert(1)"), TextValue("Click"), "URL", {}, none, TextValue("Click")},
        {"Radio", {}, TextValue("red"), none, "String", {}, TextValue("red"), none},
        {"Select", {}, TextValue("https://example.org/"), none, "URL", {}, TextValue("https://example.org/"), none},
        {"CheckBoxList", {}, TextValue("a,b"), none, "Text", {}, TextValue("a\r\nb"), none},
        {"Text", {}, TextValue("plain"), TextValue("<b>rich</b>"), "Text", {{"RichEdit", IntegerValue(1)}},
         TextValue("plain"), TextValue("<b>rich</b>")},
        // A destination without rich editing keeps no rich text.
        {"Text", {}, TextValue("plain"), TextValue("<b>rich</b>"), "Text", {}, TextValue("plain"), none},
        {"String", {}, TextValue(""), none, "Text", {}, none, none},
    };
    HDBRecordCopier* copier = Copier();
    copier->ClearFieldPairs();
    std::vector<std::pair<uint32_t, HValue>> values;
    std::vector<std::pair<uint32_t, const PairCase*>> destinations;
    std::vector<std::pair<uint32_t, HValue>> hidden;
    for (const PairCase& c : cases) {
        const uint32_t from = SourceField(c.from, c.from);
        for (const auto& [name, setting] : c.fromSettings)
            SourceFieldByID(from)->SetProperty(name, setting);
        const uint32_t to = DestinationField(c.to, c.to);
        for (const auto& [name, setting] : c.toSettings)
            Field(to)->SetProperty(name, setting);
        copier->AddFieldPair(from, to);
        if (!c.value.IsEmpty())
            values.emplace_back(from, c.value);
        if (!c.hidden.IsEmpty())
            hidden.emplace_back(from, c.hidden);
        destinations.emplace_back(to, &c);
    }
    HDBRecord* source = AddSource(second, values);
    for (const auto& [fid, value] : hidden)
        SetHiddenValue(source, fid, value);
    EndRequest();

    EXPECT_EQ(CopyAll(), 1);
    const std::vector<HDBRecord*> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    for (const auto& [to, c] : destinations) {
        const HValue& held = *InterfaceOf<HRecord>(copies[0])->GetValue(to);
        EXPECT_EQ(Shown(held), Shown(c->expected)) << c->from << " to " << c->to << " from " << Shown(c->value);
        EXPECT_EQ(Shown(GetHiddenValue(copies[0], to)), Shown(c->expectedHidden)) << c->from << " to " << c->to;
    }
}

TEST_F(DBRecordCopyRunTest, UnpairedFieldsComputeOrStayEmptyAndTheCopyKeepsItsCreator)
{
    const uint32_t serial = DestinationField("Serial", "Numbering");
    Field(serial)->SetProperty("NextNumber", 41);
    const uint32_t note = DestinationField("Note", "String");
    Field(note)->SetProperty("Default", "from the form");
    AddSources(2);
    EndRequest();
    system.requestTime = 1800000000;
    EXPECT_EQ(CopyAll(), 1);
    const std::vector<HDBRecord*> copies = Copies();
    ASSERT_EQ(copies.size(), 2u);
    const HTarget* creators[] = {second, member};  // the sources' creators: record n by creators[n % 3]
    for (size_t i = 0; i < copies.size(); ++i) {
        HDBRecord* copy = copies[i];
        EXPECT_EQ(TextOf(copy, title), "t" + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(copy->GetValue(amount)->GetDouble(), static_cast<double>(i + 1));
        EXPECT_EQ(TextOf(copy, memo), "m" + std::to_string(i + 1));
        EXPECT_EQ(copy->GetValue(serial)->GetInt(), 41 + static_cast<int>(i)) << "numbering runs on";
        EXPECT_TRUE(copy->GetValue(note)->IsEmpty()) << "an unpaired field takes no default";
        EXPECT_EQ(copy->GetProperty("UID")->GetDWord(), creators[i]->GetID()) << "the creator is the source's";
        EXPECT_EQ(copy->GetProperty("MID")->GetDWord(), owner->GetID()) << "the modifier runs the copy";
        EXPECT_EQ(copy->GetProperty("CTime")->GetInt(), 1800000000);
    }
    ModelFromCopies();
    ExpectIndexes();
}

// Who reads what of the source: its administrator every record, a user
// whom the setting lets read only his own records just those, a user who
// may read none nothing at all.
TEST_F(DBRecordCopyRunTest, ACopyTakesOnlyTheRecordsTheActingUserMayRead)
{
    AddSources(30);
    EndRequest();
    struct {
        HTarget* actor;
        int copied;  // -1: refused
    } cases[] = {{second, 10}, {owner, 30}};
    for (const auto& c : cases) {
        RemoveAllRecords(did, false);
        EndRequest();
        As(c.actor);
        CopyAll();
        std::set<std::string> expected;
        for (int n = 1; n <= 30; ++n) {
            HTarget* creators[] = {owner, second, member};
            if (c.actor == owner || creators[n % 3] == c.actor)
                expected.insert("t" + std::to_string(n));
        }
        std::set<std::string> copied;
        for (HDBRecord* copy : Copies())
            copied.insert(TextOf(copy, title));
        EXPECT_EQ(copied, expected) << "as " << c.actor->GetID();
        EXPECT_EQ(static_cast<int>(copied.size()), c.copied);
    }
    // Reading nothing: no row set, nothing made.
    RemoveAllRecords(did, false);
    EndRequest();
    Grant(SourceInner(), 0)->SetProperty("Creator", 0);
    As(second);
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyAllRecords(next, nextID); }), 501);
    EXPECT_TRUE(Copies().empty());

    // A record handed over directly is checked as well.
    Grant(SourceInner(), 0)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    HObject* others = FindRecordByNumber(SourceInner(), 2);
    ASSERT_EQ(others->GetProperty("UID")->GetDWord(), member->GetID());
    HDBCopierRecordEditor editor(did, Copier());
    EXPECT_EQ(ThrownCode<HToolsException>([&] { editor.AddRecordFromSource(others); }), 13722);
    EXPECT_TRUE(Copies().empty());
}

TEST_F(DBRecordCopyRunTest, ABatchCopiesOnePageAndTheRunResumesAfterIt)
{
    AddSources(2500);
    EndRequest();
    std::vector<std::vector<uint32_t>> notified;
    static std::vector<std::vector<uint32_t>>* s_notified = nullptr;
    s_notified = &notified;
    GetDBRecordCopyHooks().notifyCopied = [](uint32_t to, uint32_t from, uint32_t count) {
        s_notified->push_back({to, from, count});
    };
    uint32_t counter = 0;
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_TRUE(Copier()->CopyAllRecords(next, nextID));
    EXPECT_EQ(next, 1001);
    EXPECT_EQ(nextID, FindRecordByNumber(SourceInner(), 1001)->GetID());
    EndRequest();
    EXPECT_EQ(CopyAll(&counter, next, nextID), 2);
    EXPECT_EQ(counter, 1500u);
    ASSERT_EQ(notified.size(), 1u) << "told once, when the row set is done";
    EXPECT_EQ(notified[0], (std::vector<uint32_t>{did, sourceDID, 1500}));
    const std::vector<HDBRecord*> copies = Copies();
    ASSERT_EQ(copies.size(), 2500u);
    for (size_t i = 0; i < copies.size(); ++i)
        ASSERT_EQ(TextOf(copies[i], title), "t" + std::to_string(i + 1));
    CopyAll();
    EXPECT_EQ(notified.size(), 1u) << "no counter, nobody told";
    ModelFromCopies();
    ExpectIndexes();
}

// A copier whose destination is its own database: the run copies the
// records that were there when it began, each once, over several pages,
// and none of the copies it made; a second run copies all of those.
TEST_F(DBRecordCopyRunTest, ACopyIntoItsOwnDatabaseCopiesEachSourceRecordOnce)
{
    // Records may be made in the source, as a copy into it needs.
    Grant(SourceInner(), HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    const uint32_t copyTitle = SourceField("CopyTitle", "String");
    HDBRecordCopier* copier = GetRecordCopiers(SourceInner())->NewRecordCopier();
    copier->SetName("Self", GetRecordCopiers(SourceInner()));
    copier->SetDID(sourceDID);
    copier->AddFieldPair(sourceTitle, copyTitle);
    const uint32_t selfID = copier->GetID();
    constexpr int kRecords = 2300;
    AddSources(kRecords);
    EndRequest();
    const auto run = [&] {
        int32_t next = 0;
        uint32_t nextID = 0;
        int batches = 0;
        for (bool more = true; more && batches < 20; ++batches) {
            more = FindRecordCopiers(SourceInner())->GetRecordCopier(selfID)->CopyAllRecords(next, nextID);
            EndRequest();
        }
        return batches;
    };
    EXPECT_EQ(run(), 3) << "three pages of the records there at the start";
    std::map<std::string, int> copied;
    int originals = 0;
    for (uint32_t id : RecordsOf(SourceInner()->GetObject("Records"))) {
        int loadedNow = 0;
        int found = 0;
        HObject* record = SourceStore()->LoadObject(id, &loadedNow, &found);
        ASSERT_NE(record, nullptr);
        if (TextOf(record, sourceTitle).empty())
            ++copied[TextOf(record, copyTitle)];
        else
            ++originals;
    }
    EXPECT_EQ(originals, kRecords);
    ASSERT_EQ(copied.size(), static_cast<size_t>(kRecords));
    for (int n = 1; n <= kRecords; ++n)
        EXPECT_EQ(copied["t" + std::to_string(n)], 1) << n;
    EXPECT_TRUE(FindRecordCopiers(SourceInner())->GetRecordCopier(selfID)->GetProperty("RunLastNumber")->IsEmpty())
        << "a finished run keeps no bound";
    EXPECT_EQ(run(), 5) << "the next run starts from what is there then";
    EXPECT_EQ(RecordsOf(SourceInner()->GetObject("Records")).size(), static_cast<size_t>(4 * kRecords));
}

// A record that fails ends the batch with its error; the copies made
// before it stay although the failed request keeps nothing else, the
// position names it, and the resume copies every record once.
TEST_F(DBRecordCopyRunTest, AFailureInABatchKeepsTheCopiesMadeBeforeIt)
{
    constexpr int kRecords = 40;
    constexpr int kBad = 17;
    // Record 17's title is held already by a unique destination field.
    Field(title)->SetProperty("NotDuplicate", 1);
    Insert(owner, TextValue("t17"), HValue().SetReal(99));
    AddSources(kRecords);
    EndRequest();
    const auto titles = [&] {
        std::vector<std::string> all;
        for (HDBRecord* copy : Copies())
            all.push_back(TextOf(copy, title));
        return all;
    };
    std::vector<std::string> expected{"t17"};
    for (int n = 1; n < kBad; ++n)
        expected.push_back("t" + std::to_string(n));
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyAllRecords(next, nextID); }), 13952);
    DropRequest();
    EXPECT_EQ(next, kBad);
    EXPECT_EQ(nextID, FindRecordByNumber(SourceInner(), kBad)->GetID());
    EXPECT_EQ(titles(), expected);
    ModelFromCopies();
    ExpectIndexes();
    // The same record fails again from the position, and nothing is doubled.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyAllRecords(next, nextID); }), 13952);
    DropRequest();
    EXPECT_EQ(titles(), expected);
    InterfaceOf<HRecord>(FindRecordByNumber(SourceInner(), kBad))->SetValue(sourceTitle, TextValue("t17 again"));
    EndRequest();
    CopyAll(nullptr, next, nextID);
    for (int n = kBad; n <= kRecords; ++n)
        expected.push_back(n == kBad ? "t17 again" : "t" + std::to_string(n));
    EXPECT_EQ(titles(), expected);
    ModelFromCopies();
    ExpectIndexes();
}

// The limits of one request: files by count and by size, each tested
// before a record, so the record that crosses one is finished.
TEST_F(DBRecordCopyRunTest, ABatchStopsBeforeTheRecordAfterTheFileLimits)
{
    system.fileDirectory = scratch / "files";
    const uint32_t sourceFiles = SourceField("Files", "File");
    const uint32_t files = DestinationField("Files", "File");
    Copier()->AddFieldPair(sourceFiles, files);
    // Record sizes in files of the given bytes each.
    const auto addRecords = [&](const std::vector<std::vector<int>>& records) {
        for (const auto& sizes : records) {
            HDBRecord* record = AddSource(owner, {{sourceFiles, TextValue("f")}});
            HCollection* items = GetFileItems(record, sourceFiles, true);
            for (int size : sizes) {
                HObject* item = SourceStore()->CreateObject("Object");
                ASSERT_EQ(items->Add(item), 1);
                item->SetProperty("FileName", "f.bin");
                item->SetProperty("Size", size);
                HBasicString<> path;
                ASSERT_TRUE(MakeRecordFilePath(path, sourceDID, record->GetProperty("RNumber")->GetDWord(),
                                               sourceFiles, item->GetID()));
                std::filesystem::create_directories(std::filesystem::path(path.GetText()).parent_path());
                std::ofstream(path.GetText()) << "x";
            }
        }
    };
    const struct {
        std::vector<std::vector<int>> records;
        int32_t stopsAt;  // the record number the batch stops before
        uint32_t files;
    } cases[] = {
        {{{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, 11, 10},
        {{{1048576, 1048575}, {1048576}, {1}, {1}}, 4, 4},
        {{{12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, {1}}, 2, 12},
        {{{3145727}, {1}, {1}}, 3, 2},
    };
    for (const auto& c : cases) {
        RemoveAllRecords(sourceDID, true);
        RemoveAllRecords(did, true);
        system.actions.actions.clear();
        addRecords(c.records);
        EndRequest();
        int32_t next = 0;
        uint32_t nextID = 0;
        HDBRecordCopier* copier = Copier();
        EXPECT_TRUE(copier->CopyAllRecords(next, nextID));
        EXPECT_EQ(next, c.stopsAt);
        EXPECT_EQ(nextID, FindRecordByNumber(SourceInner(), c.stopsAt)->GetID());
        EXPECT_EQ(copier->GetCopiedFileCount(), c.files);
        EXPECT_EQ(system.actions.actions.size(), c.files) << "one queued copy a file";
        EXPECT_EQ(static_cast<int32_t>(Copies().size()), c.stopsAt - 1);
        EndRequest();
    }
    // A source item whose file is missing gives an item with its name only,
    // and neither a queued copy nor a count.
    RemoveAllRecords(sourceDID, true);
    RemoveAllRecords(did, true);
    system.actions.actions.clear();
    HDBRecord* record = AddSource(owner, {{sourceFiles, TextValue("gone.bin")}});
    HObject* item = SourceStore()->CreateObject("Object");
    ASSERT_EQ(GetFileItems(record, sourceFiles, true)->Add(item), 1);
    item->SetProperty("FileName", "gone.bin");
    item->SetProperty("Size", 100);
    EndRequest();
    CopyAll();
    ASSERT_EQ(Copies().size(), 1u);
    const std::vector<HObject*> made = MembersOf(dynamic_cast<HObject*>(GetFileItems(Copies()[0], files, false)));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_STREQ(made[0]->GetProperty("FileName")->GetString(), "gone.bin");
    EXPECT_TRUE(made[0]->GetProperty("Size")->IsEmpty());
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(DBRecordCopyRunTest, ABatchStopsOnceMoreThanTenSecondsHavePassed)
{
    AddSources(5);
    EndRequest();
    EachCopyTakesSixSeconds();
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_TRUE(Copier()->CopyAllRecords(next, nextID));
    EXPECT_EQ(next, 3) << "0 and 6 seconds passed before the first two, 12 before the third";
    EXPECT_EQ(Copies().size(), 2u);
}

TEST_F(DBRecordCopyRunTest, ARefusedRunChangesNothing)
{
    AddSources(3);
    EndRequest();
    const auto snapshot = [&] {
        std::vector<std::string> lines;
        for (HDBRecord* copy : Copies())
            lines.push_back(TextOf(copy, title));
        for (uint32_t fid : {title, amount})
            for (const auto& [key, id] : EntriesOf(dynamic_cast<HDBIndexMap*>(Field(fid)->GetObject("Index"))))
                lines.push_back(key + "@" + std::to_string(id));
        lines.push_back(Shown(*Inner()->GetProperty("LastNumber")));
        return lines;
    };
    // Record 2's title is held already by a unique destination field.
    Field(title)->SetProperty("NotDuplicate", 1);
    Insert(owner, TextValue("t2"), HValue().SetReal(99));
    EndRequest();
    const std::vector<std::string> before = snapshot();
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
        int code;
    } cases[] = {
        {"a destination marked deleted",
         [&] { GetChildObject(FindDatabase(did), "DeleteInfo", IFACE_TARGET, "Object"); },
         [&] { FindDatabase(did)->RemoveObject("DeleteInfo"); }, 13944},
        // Changes to the database stores go with the dropped request.
        {"a source field gone",
         [&] { dynamic_cast<HDBFields*>(SourceInner()->GetObject("Fields"))->Remove(SourceFieldByID(sourceMemo)); },
         [] {}, 13945},
        {"a destination field of a type that takes no text", [&] { Field(memo)->SetProperty("Type", "Boolean"); },
         [] {}, 13940},
        {"a destination field the user may not write", [&] { Grant(Field(memo), HDBBaseAccess::kRead); }, [] {},
         13876},
        {"a destination the user does not administer",
         [&] { Entry(Grant(FindDatabase(did), 0, "EditAccess"), owner, HDBBaseAccess::kAll); As(second); },
         [&] { FindDatabase(did)->RemoveObject("EditAccess"); As(owner); }, 13876},
        // Last: a record refused by the editor keeps the copies before it.
        {"a duplicate value", [] {}, [] {}, 13952},
    };
    for (const auto& c : cases) {
        c.change();
        int32_t next = 0;
        uint32_t nextID = 0;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyAllRecords(next, nextID); }), c.code) << c.what;
        // The request that failed is dropped as the server drops it.
        DropRequest();
        c.undo();
        if (c.code != 13952) {
            EXPECT_EQ(snapshot(), before) << c.what;
            continue;
        }
        std::vector<std::string> titles;
        for (HDBRecord* copy : Copies())
            titles.push_back(TextOf(copy, title));
        EXPECT_EQ(titles, (std::vector<std::string>{"t2", "t1"})) << "record 1's copy stays, record 2 left no trace";
        EXPECT_EQ(next, 2);
    }
    const std::string key = "1" + std::string(20, 'a');
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyRecordsByDraftKey(key.c_str(), next, nextID); }), 101);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Copier()->CopyRecordsByDraftKey("", next, nextID); }), 101);
}

// A request keeps a database's store in the mode of its first opening, so
// the run must not let a check open the destination to read first.
TEST_F(DBRecordCopyRunTest, TheDestinationIsOpenedForWritingBeforeAnyCheck)
{
    AddSources(1);
    EndRequest();
    openModes.clear();
    CopyAll();
    ASSERT_EQ(openModes.count(did), 1u);
    EXPECT_NE(openModes.at(did), 1) << "opened to read only";
}

TEST_F(DBRecordCopyRunTest, ASearchTextCopiesOnlyWhatItFinds)
{
    BindConditionFactory();
    AddSources(12);
    EndRequest();
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_FALSE(Copier()->CopyRecordsByText("t1", next, nextID));
    std::set<std::string> copied;
    for (HDBRecord* copy : Copies())
        copied.insert(TextOf(copy, title));
    EXPECT_EQ(copied, (std::set<std::string>{"t1", "t10", "t11", "t12"}));
}

// A child runs a copy of 3000 records batch by batch, a commit after each
// as requests do, and reports each position it committed; it is killed at
// a random moment. The destination then holds whole copies of the first
// records up to a batch's end, every index lists what its records hold and
// equals a rebuild, and the run resumed from the last reported position
// copies every record once.
TEST_F(DBRecordCopyRunTest, ACopyKilledAtRandomPointsLeavesWholeRecordsAndIndexesInStep)
{
    constexpr int kRecords = 3000;
    AddSources(kRecords);
    EndRequest();
    const std::string sourcePath = SourceStore()->GetFileName().GetText();
    const std::string path = Store()->GetFileName().GetText();
    for (HSQLiteDatabase* open : {SourceStore(), Store()})
        ASSERT_TRUE(open->Commit(1) && open->Close(nullptr)) << open->GetErrorText();
    const std::string saved = path + ".saved";
    std::filesystem::copy_file(path, saved);
    const auto reopen = [&](int mode) {
        stores[sourceDID] = std::make_unique<HSQLiteDatabase>();
        stores[did] = std::make_unique<HSQLiteDatabase>();
        return stores[sourceDID]->Open(sourcePath.c_str(), mode, nullptr, 10, nullptr) &&
               stores[did]->Open(path.c_str(), mode, nullptr, 10, nullptr);
    };
    // The last position the child committed ({0, 0} for none); killed after
    // the delay unless it is negative; how long the child ran.
    struct Position {
        int32_t number = 0;
        uint32_t id = 0;
    };
    const auto run = [&](int64_t delayMicroseconds, Position& last) {
        std::filesystem::copy_file(saved, path, std::filesystem::copy_options::overwrite_existing);
        int report[2];
        EXPECT_EQ(pipe(report), 0);
        const pid_t child = StartChildProcess([&] {
            close(report[0]);
            if (!reopen(3))
                return 5;
            (void)!write(report[1], &last, sizeof last);
            Position at;
            try {
                for (bool more = true; more;) {
                    more = Copier()->CopyAllRecords(at.number, at.id);
                    EndRequest();
                    if (!more)
                        at = {-1, 0};
                    (void)!write(report[1], &at, sizeof at);
                }
            } catch (...) {
                return 7;
            }
            return 0;
        });
        close(report[1]);
        Position heard;
        EXPECT_EQ(read(report[0], &heard, sizeof heard), static_cast<ssize_t>(sizeof heard));
        const auto started = std::chrono::steady_clock::now();
        if (delayMicroseconds >= 0) {
            usleep(static_cast<useconds_t>(delayMicroseconds));
            kill(child, SIGKILL);
        }
        while (read(report[0], &heard, sizeof heard) == static_cast<ssize_t>(sizeof heard))
            last = heard;
        close(report[0]);
        const int status = WaitForChildProcess(child);
        EXPECT_TRUE(status == 0 || status == -SIGKILL) << status;
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    // The records are whole copies of source records 1..n, n a batch's end
    // or all; every index agrees with them and with a rebuild. n.
    const auto inspect = [&]() -> int {
        EXPECT_EQ(IntegrityInPython(path), "ok");
        EXPECT_TRUE(reopen(3));
        Inner();
        const std::vector<HDBRecord*> copies = Copies();
        const int count = static_cast<int>(copies.size());
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i + 1);
            if (TextOf(copies[i], title) != "t" + n || TextOf(copies[i], memo) != "m" + n ||
                copies[i]->GetValue(amount)->GetDouble() != i + 1) {
                ADD_FAILURE() << "copy " << i << " is not whole source record " << n;
                break;
            }
        }
        ModelFromCopies();
        ExpectIndexes();
        IndexEntries held[2];
        for (int i = 0; i < 2; ++i)
            held[i] = EntriesOf(dynamic_cast<HDBIndexMap*>(Field(i ? amount : title)->GetObject("Index")));
        RebuildFieldIndex(did, title);
        RebuildFieldIndex(did, amount);
        EXPECT_TRUE(held[0] == EntriesOf(dynamic_cast<HDBIndexMap*>(Field(title)->GetObject("Index"))));
        EXPECT_TRUE(held[1] == EntriesOf(dynamic_cast<HDBIndexMap*>(Field(amount)->GetObject("Index"))));
        EXPECT_EQ(AreCreatorFieldIndexesComplete(Inner()), 1);
        // The rebuilt indexes are what the resumed run goes on with.
        for (HSQLiteDatabase* open : {SourceStore(), Store()})
            EXPECT_TRUE(open->CommitNow() && open->Close(nullptr)) << open->GetErrorText();
        return count;
    };

    Position whole;
    const int64_t took = run(-1, whole);
    EXPECT_EQ(whole.number, -1);
    ASSERT_EQ(inspect(), kRecords) << "a run to its end copies every record";
    std::mt19937 random(20261228);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int64_t delay = std::uniform_int_distribution<int64_t>(0, took)(random);
        Position last;
        run(delay, last);
        const int copied = inspect();
        if (last.number == -1) {
            EXPECT_EQ(copied, kRecords);
            continue;
        }
        // The child may die between a commit and its report: then the
        // destination holds one batch more than it was told.
        const int reported = last.number == 0 ? 0 : last.number - 1;
        EXPECT_TRUE(copied == reported || (copied > reported && copied - reported <= HDBRecordCopier::kCopyPageRows))
            << copied << " copied, " << reported << " reported";
        if (copied == kRecords)
            continue;
        // The caller goes on from the position of the last batch it knows done.
        EXPECT_TRUE(reopen(3));
        if (copied != reported)
            last = {copied + 1, FindRecordByNumber(SourceInner(), copied + 1)->GetID()};
        CopyAll(nullptr, last.number, last.id);
        for (HSQLiteDatabase* open : {SourceStore(), Store()})
            ASSERT_TRUE(open->Close(nullptr));
        EXPECT_EQ(inspect(), kRecords) << "resumed after a kill at " << delay << " us";
    }
}

} // namespace

namespace {

// A search draft that is there but cannot be read (a link put in the
// file's place) is refused: read as no search, it would copy every record.
TEST_F(DBRecordCopyRunTest, ADraftThatCannotBeReadCopiesNothing)
{
    AddSources(3);
    system.fileDirectory = scratch.Path();
    const HDBDraftKey key(nullptr);
    ASSERT_TRUE(key.CreateFolder());
    HBasicString<> path;
    ASSERT_TRUE(key.GetFilePath(path));
    const std::string target = scratch / "elsewhere.txt";
    std::ofstream(target) << "\t\n";
    std::filesystem::create_symlink(target, path.GetText());
    int32_t next = 0;
    uint32_t nextID = 0;
    EXPECT_EQ(ThrownCode<HToolsException>(
                  [&] { Copier()->CopyRecordsByDraftKey(key.GetText().GetText(), next, nextID); }),
              101);
    EXPECT_TRUE(Copies().empty());
}

}  // namespace
