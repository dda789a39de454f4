// "repairdb" of the job "database" as qv runs it on an installation made by
// the installation script, whose catalogue and stores were written by the
// index upkeep fixture (a database with field, composite, what's-new and
// creator indexes, a model of what each must list) and damaged through the
// stores' own map operations: the broken indexes are found and rebuilt (the
// model is the reference), a sound database and a repaired one are left
// byte for byte alone, a template's broken indexes are emptied, store files
// of no database are moved aside and never lost, a failed repair fails the
// job, and a repair killed with SIGKILL leaves a store that the next run
// completes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "db/DBIndexUpkeepTestSupport.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

HValue RepairText(const char* text)
{
    return HValue().SetString(text);
}

class RepairDBJobRun : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        fs::create_directories(Home() + "/tx5/data/db");
        HTarget* creators[] = {owner, second, member};
        for (int i = 0; i < 12; ++i)
            Insert(creators[i % 3], RepairText(("t" + std::to_string(i % 5)).c_str()), HValue().SetInt(i * 7 % 11));
        MakeSoundDatabase();
        MakeTemplate();
    }
    std::string Home() const { return scratch.Path(); }
    std::string DataPath(uint32_t id) const { return Home() + "/tx5/data/db/" + std::to_string(id) + ".dbmx"; }

    // A second database with one indexed field and three records in it.
    void MakeSoundDatabase()
    {
        HDBDatabase* sound = NewDatabase("Sound");
        soundDid = sound->GetID();
        HSQLiteDatabase* store = stores.at(soundDid).get();
        HObject* soundInner = InnerOf(sound);
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(soundInner, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        ASSERT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", "Name");
        field->SetProperty("Type", "String");
        field->SetProperty("Sort", 1);
        auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
        ReadPayload(index, IndexRecord(0, 0, 1, 2));
        ASSERT_EQ(field->SetObject("Index", index), 1);
        for (const char* name : {"a", "b", "c"}) {
            HDBRecord* record = NewRecordInDatabase(soundInner, 0);
            record->SetValue(field->GetID(), RepairText(name));
            field->AddIndexEntry(record);
        }
    }
    // A template in the catalogue with a store of its own: one field with
    // an index, a what's-new map and a creator index, each holding an entry
    // of an object that is gone.
    void MakeTemplate()
    {
        auto* templates =
            dynamic_cast<HDBTemplates*>(GetChildObject(db, "Templates", IFACE_COLLECTION, HDBTemplates::kClassName));
        ASSERT_NE(templates, nullptr);
        auto* entry = dynamic_cast<HDBTemplate*>(main.CreateObject(HDBTemplate::kClassName));
        ASSERT_EQ(templates->Add(entry), 1);
        tid = entry->GetID();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(DataPath(tid).c_str(), 3, nullptr));
        HObject* root = store.CreateObject("Object");
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Database", root), 1);
        root->SetProperty("Template", 1);
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(root, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
        ASSERT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", "Title");
        field->SetProperty("Type", "String");
        field->SetProperty("Sort", 1);
        templateField = field->GetID();
        auto* index = dynamic_cast<HDBIndexMap*>(store.CreateObject(HDBIndexMap::kClassName));
        ReadPayload(index, IndexRecord(0, 0, 1, 2));
        ASSERT_EQ(field->SetObject("Index", index), 1);
        HObject* whatsNew = GetChildObject(root, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        HObject* gone = StoredOnItsOwn(root, "Gone");
        const uint32_t goneID = gone->GetID();
        ASSERT_EQ(InterfaceOf<HMap>(index)->Add(RepairText("x"), gone), 1);
        ASSERT_EQ(InterfaceOf<HMap>(whatsNew)->Add(HValue().SetTimeStamp(1700000000), gone), 1);
        // A creator's record list, as the creator index keeps it, naming
        // the object that goes.
        HObject* creators = GetChildObject(root, "CreatorIndex", IFACE_MAP, "DWordMap");
        HPersist* creator = CreateObjectByClassName("UniqueStringMap", creators);
        ASSERT_EQ(InterfaceOf<HMap>(creators)->Add(HValue().SetInt(7), creator), 1);
        HPersist* holder = CreateObjectByClassName("Object", creator);
        ASSERT_EQ(InterfaceOf<HMap>(creator)->Add(RepairText(kCreatorRecords), holder), 1);
        HObject* records =
            GetRelationObject(holder, "Index", RELATION_MAP, "CreatorRecords", HDBRecordsRelation::kClassName);
        ASSERT_EQ(InterfaceOf<HMap>(records)->Add(HValue().SetInt(1), gone), 1);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
        ASSERT_TRUE(store.Open(DataPath(tid).c_str(), 3, nullptr, 10, nullptr));
        ForgetStoredObject(store.GetObject("Database"), goneID);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }

    // Damage through the maps' own operations: the title index loses a
    // record and gains an entry of an object that is gone (as many entries
    // as before), the amount index and the what's-new map lose one, the
    // amount sort lists a record twice, and the owner's record list of the
    // creator index names an object that is gone.
    void DamageIndexes()
    {
        const uint32_t first = model.begin()->first;
        const uint32_t last = model.rbegin()->first;
        GetValueIndexUpkeep().RemoveEntry(*Field(title), Record(first));
        GetValueIndexUpkeep().RemoveEntry(*Field(amount), Record(last));
        ASSERT_EQ(InterfaceOf<HMap>(Inner()->GetObject("WhatsNew"))->Remove(*Record(first)->GetProperty("MTime"), first),
                  1);
        HDBCompositeIndexMap& sort = GetSortDefinitionIndex(Definition(byAmount));
        HDBCompositeIndexItemWrap key;
        CompositeKeyOfRecord(sort, Record(first), sort.GetParts(), key);
        ASSERT_EQ(sort.Add(key.KeyValue(), Record(last)), 1);
        HObject* gone = StoredOnItsOwn(Inner(), "Gone");
        HObject* goneToo = StoredOnItsOwn(inner, "GoneToo");
        const uint32_t goneIDs[] = {gone->GetID(), goneToo->GetID()};
        ASSERT_EQ(InterfaceOf<HMap>(Field(title)->GetObject("Index"))->Add(RepairText("zz"), gone), 1);
        ASSERT_EQ(InterfaceOf<HMap>(CreatorCopy(owner->GetID(), kCreatorRecords))->Add(HValue().SetInt(9999), goneToo),
                  1);
        Reload();
        for (const uint32_t id : goneIDs)
            ForgetStoredObject(Inner(), id);
        Reload();
    }

    // A stored object that the maps take (they take only objects with an
    // id), held by the parent, until ForgetStoredObject deletes its row so
    // that the entries made of it name an object that is gone.
    static HObject* StoredOnItsOwn(HObject* parent, const char* name)
    {
        HObject* made = InterfaceOf<HPersist>(parent)->GetStore()->CreateObject("Object");
        EXPECT_EQ(parent->SetObject(name, made), 1);
        EXPECT_NE(made->GetID(), 0u);
        return made;
    }
    // The row goes behind the object's back: deleting the object itself
    // would take it out of the relation maps it is in.
    static void ForgetStoredObject(HObject* parent, uint32_t id)
    {
        HDatabase* store = InterfaceOf<HPersist>(parent)->GetStore();
        EXPECT_TRUE(store->DeleteID(id));
        EXPECT_FALSE(store->Contains(id));
    }

    // The catalogue (the fixture's main store) and the database stores
    // become the installation's files; the fixture keeps the catalogue.
    void Publish()
    {
        ASSERT_TRUE(main.CommitNow());
        fs::copy_file(scratch / "main.odbx", Home() + "/tx5/data/db.odbx", fs::copy_options::overwrite_existing);
        for (auto& [id, store] : stores) {
            const std::string path = store->GetFileName().GetText();
            ASSERT_TRUE(store->Commit(1) && store->Close(nullptr)) << store->GetErrorText();
            fs::rename(path, DataPath(id));
        }
    }
    // The installation's store of the database opened again by the fixture.
    void TakeBack(uint32_t id)
    {
        stores[id] = std::make_unique<HSQLiteDatabase>();
        ASSERT_TRUE(stores[id]->Open(DataPath(id).c_str(), 3, nullptr, 10, nullptr)) << stores[id]->GetErrorText();
        if (id == did)
            Inner();
    }
    CgiResult Job(const std::vector<std::string>& options = {})
    {
        fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");
        std::vector<std::string> arguments = {"-x", "database", "-exec", "repairdb"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/database.log"); }
    static bool Has(const std::string& log, const std::string& line)
    {
        return log.find("] " + line + "\r\n") != std::string::npos;
    }

    uint32_t soundDid = 0;
    uint32_t tid = 0;
    uint32_t templateField = 0;
};

TEST_F(RepairDBJobRun, BrokenIndexesAreRebuiltAndSoundStoresLeftAlone)
{
    DamageIndexes();
    Publish();
    const std::string soundBefore = ReadWhole(DataPath(soundDid));

    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = Log();
    const std::string path = DataPath(did);
    for (const std::string& line : {"Repair Database " + path, "Repair Field Index (" + std::to_string(title) + ")",
                                    "Repair Field Index (" + std::to_string(amount) + ")", std::string("Repair Creator Index"),
                                    "Repair Composite Index (" + std::to_string(byAmount) + ")",
                                    std::string("Repair WhatsNew Index"), std::string("Repair Database End"),
                                    "Repair Database " + DataPath(soundDid), "Repair Template " + DataPath(tid),
                                    "Remove Field Index (" + std::to_string(templateField) + ")",
                                    std::string("Remove Creator Index"), std::string("Remove WhatsNew Index"),
                                    std::string("Repair Template End")})
        EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
    for (const std::string& line : {"Repair Field Index (" + std::to_string(memo) + ")",
                                    "Repair Composite Index (" + std::to_string(byTitle) + ")",
                                    std::string("Error : Repair Failed.")})
        EXPECT_FALSE(Has(log, line)) << line << "\n" << log;
    EXPECT_EQ(ReadWhole(DataPath(soundDid)), soundBefore) << "a sound database is not written";
    EXPECT_EQ(IntegrityInPython(path), "ok");

    TakeBack(did);
    ExpectIndexes();
    HSQLiteDatabase templateStore;
    ASSERT_TRUE(templateStore.Open(DataPath(tid).c_str(), 1, nullptr, 10, nullptr));
    HObject* templateInner = templateStore.GetObject("Database");
    ASSERT_NE(templateInner, nullptr);
    HObject* templateIndex = FindField(templateInner, templateField)->GetObject("Index");
    EXPECT_EQ(templateIndex->GetProperty("Count")->GetInt(), 0) << "a template's broken index is emptied";
    EXPECT_EQ(templateInner->GetObject("WhatsNew")->GetProperty("Count")->GetInt(), 0);
    EXPECT_EQ(templateInner->GetObject("CreatorIndex"), nullptr) << "a template's broken creator index goes";
    templateStore.Close(nullptr);

    // Repaired, the database is sound: a second run finds nothing to do.
    ASSERT_TRUE(Store()->Close(nullptr));
    const std::string repaired = ReadWhole(path);
    EXPECT_EQ(Job().exitCode, 0);
    EXPECT_EQ(Log().find("] Repair Field Index"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("] Remove "), std::string::npos) << Log();
    EXPECT_EQ(ReadWhole(path), repaired);
}

TEST_F(RepairDBJobRun, ABrokenCreatorCopyOfABrokenFieldIsRepairedWithTheField)
{
    HObject* gone = StoredOnItsOwn(Inner(), "Gone");
    const uint32_t goneID = gone->GetID();
    const HValue key = RepairText("zz");
    ASSERT_EQ(InterfaceOf<HMap>(Field(title)->GetObject("Index"))->Add(key, gone), 1);
    ASSERT_EQ(InterfaceOf<HMap>(CreatorCopy(owner->GetID(), std::to_string(title)))->Add(key, gone), 1);
    Reload();
    ForgetStoredObject(Inner(), goneID);
    Reload();
    Publish();

    const CgiResult run = Job({"-odb", DataPath(did)});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "Repair Field Index (" + std::to_string(title) + ")")) << log;
    EXPECT_FALSE(Has(log, "Repair Creator Index")) << log;
    EXPECT_EQ(log.find("Rename Library File"), std::string::npos) << log;
    TakeBack(did);
    ExpectIndexes();
}

TEST_F(RepairDBJobRun, StoreFilesOfNoDatabaseAreMovedAsideAndAnOdbNamesOneTemplate)
{
    Publish();
    const std::string stray = Home() + "/tx5/data/db/777.dbmx";
    const std::string other = Home() + "/tx5/data/db/888.dbmx";
    std::ofstream(stray) << "stray store";
    std::ofstream(stray + "-bak") << "an older copy";
    std::ofstream(other) << "another";
    std::ofstream(Home() + "/tx5/data/db/notes.txt") << "not a store";

    // Naming the template's file: that template alone, nothing moved.
    const CgiResult one = Job({"-odb", "db/" + std::to_string(tid) + ".dbmx"});
    EXPECT_EQ(one.exitCode, 0) << one.output;
    std::string log = Log();
    EXPECT_TRUE(Has(log, "Repair Template " + DataPath(tid))) << log;
    EXPECT_TRUE(Has(log, "Remove Field Index (" + std::to_string(templateField) + ")")) << log;
    EXPECT_EQ(log.find("Repair Database "), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(stray) && fs::exists(other));
    // A file title that names no database or template is ignored.
    EXPECT_EQ(Job({"-odb", stray}).exitCode, 0);
    EXPECT_EQ(Log().find("Repair "), std::string::npos) << Log();

    const CgiResult all = Job();
    EXPECT_EQ(all.exitCode, 0) << all.output;
    log = Log();
    EXPECT_TRUE(Has(log, "Rename Library File " + stray)) << log;
    EXPECT_TRUE(Has(log, "Rename Library File " + other)) << log;
    EXPECT_LT(log.find("Rename Library File " + stray), log.find("Rename Library File " + other)) << "in sorted order";
    EXPECT_LT(log.find("Rename Library File"), log.find("Repair Database ")) << "before the repairs";
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_EQ(ReadWhole(stray + "-bak"), "an older copy") << "an older copy is never overwritten";
    EXPECT_EQ(ReadWhole(stray + "-bak1"), "stray store");
    EXPECT_EQ(ReadWhole(other + "-bak"), "another");
    EXPECT_TRUE(fs::exists(Home() + "/tx5/data/db/notes.txt"));
    for (const uint32_t id : {did, soundDid, tid})
        EXPECT_TRUE(fs::exists(DataPath(id))) << "listed stores keep their names";
}

TEST_F(RepairDBJobRun, ARepairThatFailsFailsTheJobAfterTheOthersRan)
{
    DamageIndexes();
    Publish();
    // The sound database's store is gone: it cannot be opened.
    fs::remove(DataPath(soundDid));
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string log = Log();
    EXPECT_NE(log.find("] Error : Failed to Repair Database"), std::string::npos) << log;
    EXPECT_TRUE(Has(log, "Error : Repair Failed.")) << log;
    EXPECT_TRUE(Has(log, "Repair Template End")) << "the next one is still repaired\n" << log;
    TakeBack(did);
    ExpectIndexes();
}

TEST_F(RepairDBJobRun, AnInstallationWithoutDatabasesRepairsNothing)
{
    // The fixture's template store is no part of this installation, whose
    // catalogue was never published.
    fs::remove(DataPath(tid));
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Log().find("Repair "), std::string::npos) << Log();
}

TEST_F(RepairDBJobRun, ARepairKilledMidwayLeavesAStoreTheNextRunCompletes)
{
    // More records, rebuilt four at a time, so that a repair commits
    // between its batches and a kill can fall between two of them.
    HTarget* creators[] = {owner, second, member};
    for (int i = 0; i < 150; ++i)
        Insert(creators[i % 3], RepairText(("k" + std::to_string(i % 9)).c_str()), HValue().SetInt(i % 13));
    DamageIndexes();
    Publish();
    std::ofstream(Home() + "/debug.ini", std::ios::app) << "[Limit]\nMAKE_INDEX_UNIT=4\n";
    const std::string path = DataPath(did);
    std::mt19937 random(20241229);
    int killed = 0;
    for (int round = 0; round < 16; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::string> texts = {Home() + "/qv.cgi", "-x", "database", "-exec", "repairdb", "-s"};
            std::vector<char*> argv;
            for (std::string& text : texts)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            char pathVariable[] = "PATH=/usr/bin:/bin";
            char* environment[] = {pathVariable, nullptr};
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            if (chdir(Home().c_str()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), environment);
            _exit(127);
        }
        // The later rounds wait longer, so that a slow build (the sanitized
        // one) also has kills that fall after the rebuilding began.
        const int longest = 150 * (1 + round / 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, longest)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        killed += WIFSIGNALED(status) ? 1 : 0;
        EXPECT_EQ(IntegrityInPython(path), "ok") << "round " << round;
    }
    EXPECT_GT(killed, 0) << "some run was killed before its end";
    // The killed runs' lines: some run was killed after it had begun to
    // rebuild, before its end.
    const std::string log = Log();
    int midway = 0;
    for (size_t start = log.find("] Start\r\n"); start != std::string::npos;) {
        const size_t next = log.find("] Start\r\n", start + 1);
        const std::string run = log.substr(start, next == std::string::npos ? std::string::npos : next - start);
        midway += run.find("] Repair Field Index") != std::string::npos && run.find("] End\r\n") == std::string::npos;
        start = next;
    }
    EXPECT_GT(midway, 0) << log;
    const CgiResult rerun = Job();
    EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
    TakeBack(did);
    ExpectIndexes();
}

} // namespace
