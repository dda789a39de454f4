// Test fixture of record copies: a source database "Source" with a title,
// an amount and a memo field, whose records only their creators may read
// unless the reader administers it (the owner), and a copier of it into the
// index upkeep's database "Orders" (its sorted title, indexed amount and
// plain memo, the creation-time, what's-new, composite and creator
// indexes). A copy runs as requests run it: each batch is followed by a
// commit of both stores, which also gives the next batch a freshly loaded
// copier.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../DBIndexUpkeepTestSupport.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/values/Clock.h"

class DBRecordCopyTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        sourceDatabase = NewDatabase("Source");
        sourceDID = sourceDatabase->GetID();
        Entry(Grant(sourceDatabase, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        Grant(SourceInner(), 0)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        sourceTitle = SourceField("Title", "String");
        sourceAmount = SourceField("Amount", "Number");
        sourceMemo = SourceField("Memo", "Text");
        As(owner);
        HDBRecordCopier* copier = GetRecordCopiers(SourceInner())->NewRecordCopier();
        copier->SetName("Archive", GetRecordCopiers(SourceInner()));
        copier->SetDID(did);
        copierID = copier->GetID();
        for (const auto& [from, to] : {std::pair{sourceTitle, title}, {sourceAmount, amount}, {sourceMemo, memo}})
            copier->AddFieldPair(from, to);
    }
    void TearDown() override
    {
        SetNow(0);
        GetDBRecordCopyHooks() = HDBRecordCopyHooks();
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        DBIndexUpkeepTest::TearDown();
    }

    HSQLiteDatabase* SourceStore() { return stores.at(sourceDID).get(); }
    HObject* SourceInner() { return SourceStore()->GetObject("Database"); }
    HDBRecordCopier* Copier() { return FindRecordCopiers(SourceInner())->GetRecordCopier(copierID); }
    HDBField* SourceFieldByID(uint32_t fid) { return FindField(SourceInner(), fid); }
    uint32_t SourceField(const char* name, const char* type)
    {
        auto* fields =
            dynamic_cast<HDBFields*>(GetChildObject(SourceInner(), "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto* field = dynamic_cast<HDBField*>(SourceStore()->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    // A destination field at the end of "Orders"' fields, without index.
    uint32_t DestinationField(const char* name, const char* type)
    {
        auto* field = dynamic_cast<HDBField*>(Store()->CreateObject(HDBField::kClassName));
        EXPECT_EQ(dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"))->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    // A source record of the creator holding the values; its object.
    HDBRecord* AddSource(HTarget* creator, const std::vector<std::pair<uint32_t, HValue>>& values)
    {
        HObject* in = SourceInner();
        HDBRecord* record = NewRecordInDatabase(in, 0);
        record->SetProperty("UID", creator->GetID());
        record->SetProperty("Creater", *creator->GetProperty("Name"));
        record->SetProperty("CTime", HValue().SetTimeStamp(++clock));
        record->SetProperty("MTime", HValue().SetTimeStamp(clock));
        for (const auto& [fid, value] : values)
            record->SetValue(fid, value);
        AddToCreatorIndex(in, record);
        return record;
    }
    // Title "t<n>", amount n and memo "m<n>" for n = first, first + 1, ...
    void AddSources(int count, int first = 1)
    {
        HTarget* creators[] = {owner, second, member};
        for (int n = first; n < first + count; ++n)
            AddSource(creators[n % 3], {{sourceTitle, TextValue(("t" + std::to_string(n)).c_str())},
                                        {sourceAmount, HValue().SetReal(n)},
                                        {sourceMemo, TextValue(("m" + std::to_string(n)).c_str())}});
    }
    // From now on the clock stands at 1800000000 and each copied record
    // takes six seconds of it, so that two records fit one batch.
    static void EachCopyTakesSixSeconds()
    {
        SetNow(1800000000);
        GetDBRecordEditorHooks().taskAfterAdd = [](uint32_t, int32_t, uint32_t) {
            SetNow(GetNow() + 6);
            return false;
        };
    }
    // The request's end: both stores committed for real and loaded afresh.
    void EndRequest()
    {
        for (HSQLiteDatabase* open : {SourceStore(), Store()})
            ASSERT_TRUE(open->CommitNow() && open->CommitAndReload(0)) << open->GetErrorText();
        Inner();
    }
    // A failed request: what both stores hold uncommitted is dropped.
    void DropRequest()
    {
        for (uint32_t id : {sourceDID, did}) {
            const std::string path = stores.at(id)->GetFileName().GetText();
            stores.at(id)->FlushTentatively();
            stores.at(id)->Close(nullptr);
            stores[id] = std::make_unique<HSQLiteDatabase>();
            ASSERT_TRUE(stores[id]->Open(path.c_str(), 3, nullptr, 10, nullptr)) << stores[id]->GetErrorText();
        }
        Inner();
    }
    // Batches from the position until the copy is done, a request each;
    // the number of batches.
    int CopyAll(uint32_t* counter = nullptr, int32_t nextNumber = 0, uint32_t nextID = 0)
    {
        int batches = 0;
        bool more = true;
        while (more) {
            HDBRecordCopier* copier = Copier();
            copier->SetCopiedCounter(counter);
            more = copier->CopyAllRecords(nextNumber, nextID);
            ++batches;
            EndRequest();
        }
        return batches;
    }
    // The destination's records in number order.
    std::vector<HDBRecord*> Copies()
    {
        std::vector<HDBRecord*> copies;
        for (uint32_t id : RecordsOf(Inner()->GetObject("Records"))) {
            if (HDBRecord* record = Record(id))
                copies.push_back(record);
            else
                ADD_FAILURE() << "record " << id << " is listed but does not load";
        }
        std::sort(copies.begin(), copies.end(), [](HDBRecord* a, HDBRecord* b) {
            return a->GetProperty("RNumber")->GetInt() < b->GetProperty("RNumber")->GetInt();
        });
        return copies;
    }
    static std::string TextOf(HObject* record, uint32_t fid)
    {
        const char* text = InterfaceOf<HRecord>(record)->GetValue(fid)->GetText();
        return text ? text : "";
    }
    // The model of every index, read back from the destination's records.
    void ModelFromCopies()
    {
        model.clear();
        for (HDBRecord* record : Copies()) {
            auto* values = InterfaceOf<HRecord>(record);
            model[record->GetID()] = {record->GetProperty("UID")->GetDWord(), *values->GetValue(title),
                                      *values->GetValue(amount), record->GetProperty("CTime")->GetInt(),
                                      record->GetProperty("MTime")->GetInt()};
        }
    }

    HDBDatabase* sourceDatabase = nullptr;
    uint32_t sourceDID = 0;
    uint32_t sourceTitle = 0;
    uint32_t sourceAmount = 0;
    uint32_t sourceMemo = 0;
    uint32_t copierID = 0;
};
