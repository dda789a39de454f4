// The database the database-application fuzz targets search: the catalogue
// (the system's "DB") in one in-memory store with one database entry and a
// user "owner" who is logged in, and the database's own store whose inner
// object the shell's hooks open for every database id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

struct DBFuzzDatabase {
    MemoryStore main;
    MemoryStore own;
    StoreFuzzSystem system{main, "DB"};
    HObject* inner = nullptr;
    uint32_t did = 0;
    HTarget* user = nullptr;
    std::vector<HDBField*> fields;
    std::vector<HDBRecord*> records;

    DBFuzzDatabase()
    {
        RegisterBTreeApplicationClasses();
        RegisterDatabaseClasses();
        main.Create("", 3, nullptr);
        own.Create("", 3, nullptr);
        auto* databases = InterfaceOf<HCollection>(
            GetChildObject(main.GetRoot(), "Databases", IFACE_COLLECTION, HContainerList::kClassName));
        HPersist* entry = main.CreateObject(HDBDatabase::kClassName);
        databases->Add(dynamic_cast<HObject*>(entry));
        did = entry->GetID();
        user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        user->SetProperty("Name", "owner");
        system.user = user;
        inner = own.CreateObject("Object");
        static_cast<HTarget*>(own.GetRoot())->SetObject("Database", inner);
        OpenedInner() = inner;
        GetDBShellHooks().openDatabaseStore = [](uint32_t, int) { return OpenedInner(); };
    }
    HDBField* AddField(const char* type)
    {
        auto* list = InterfaceOf<HCollection>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto* field = dynamic_cast<HDBField*>(own.CreateObject(HDBField::kClassName));
        list->AddTail(field);
        field->SetProperty("Type", type);
        fields.push_back(field);
        return field;
    }
    // Every object of the database's store belongs to this database, so its
    // owner holds the design right.
    void OwnEveryObject()
    {
        static uint32_t s_did = 0;
        s_did = did;
        GetDBShellHooks().getDatabaseID = [](HObject*) { return s_did; };
    }
    // The record of the class the input's first byte picks from the names,
    // read from the rest of it into the database's store; one that reads
    // must write a record that reads back the same. Null when it is refused.
    template <size_t N>
    std::unique_ptr<HPersist> ReadPickedRecord(const char* const (&names)[N], const uint8_t* data, size_t size)
    {
        FuzzInput input(data, size);
        const char* name = names[input.TakeByte() % N];
        std::unique_ptr<HPersist> read = ReadRegisteredRecord(name, &own, input.TakeRest());
        if (read)
            CheckRecordReadsBack(name, &own, WriteRecord(*read));
        return read;
    }
    HDBRecord* AddRecord(int32_t number, const char* creator)
    {
        auto* record = dynamic_cast<HDBRecord*>(own.CreateObject(HDBRecord::kClassName));
        record->Attach();
        record->SetProperty("RNumber", number);
        record->SetProperty("Creater", creator);
        records.push_back(record);
        return record;
    }

private:
    static HObject*& OpenedInner()
    {
        static HObject* opened = nullptr;
        return opened;
    }
};
