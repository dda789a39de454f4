// What the "-csv" import needs in an installation: the database
// application's catalogue with two databases, the first with the fields
// Name (text) and Amount (number), and an import file written by Python's
// csv module.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

// The database's store file below the installation.
inline std::string CsvDatabaseStore(const std::filesystem::path& home, uint32_t did)
{
    return (home / ("tx5/data/db/" + std::to_string(did) + ".dbmx")).string();
}

// Writes the catalogue and the two stores; their ids go into dids, the
// first one's field ids into fids. With uniqueNames the Name field is
// indexed and refuses duplicates.
inline void MakeCsvCatalogue(const std::filesystem::path& home, bool uniqueNames, std::vector<uint32_t>& dids,
                             std::vector<uint32_t>& fids)
{
    dids.clear();
    fids.clear();
    std::filesystem::create_directories(home / "tx5/data/db");
    HSQLiteDatabase catalogue;
    ASSERT_TRUE(catalogue.Create((home / "tx5/data/db.odbx").c_str(), 3, nullptr));
    HPersist* root = catalogue.CreateObject("Object");
    ASSERT_EQ(catalogue.SetObject("DB", root), 1);
    auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
    ASSERT_EQ(root->SetObject("Databases", databases), 1);
    for (int i = 0; i < 2; ++i) {
        auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
        ASSERT_EQ(databases->Add(database), 1);
        dids.push_back(database->GetID());
    }
    ASSERT_TRUE(catalogue.Commit(1));
    ASSERT_TRUE(catalogue.Close(nullptr));
    for (size_t i = 0; i < dids.size(); ++i) {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CsvDatabaseStore(home, dids[i]).c_str(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        if (i == 0) {
            auto* fields = dynamic_cast<HDBFields*>(store.CreateObject(HDBFields::kClassName));
            ASSERT_EQ(inner->SetObject("Fields", fields), 1);
            for (const auto& [name, type] : {std::pair{"Name", "String"}, std::pair{"Amount", "Number"}}) {
                auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
                ASSERT_EQ(fields->AddTail(field), 1);
                field->SetProperty("Name", name);
                field->SetProperty("Type", type);
                fids.push_back(field->GetID());
                if (std::string(name) == "Name" && uniqueNames) {
                    field->SetProperty("ValidIndex", 1);
                    field->SetProperty("NotDuplicate", 1);
                    ASSERT_EQ(field->SetObject("Index", store.CreateObject(HDBIndexMap::kClassName)), 1);
                }
            }
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
}

// Python's csv writer: header, then per row the record number, the four
// stamps (which the import replaces) and the two fields. The path.
inline std::string WriteImportCsv(const std::string& path, const std::vector<std::vector<std::string>>& rows)
{
    std::string job = "{\"path\": \"" + path + "\", \"encoding\": \"utf-8-sig\", \"rows\": [";
    job += "[\"No\", \"CTime\", \"Creator\", \"MTime\", \"Modifier\", \"Name\", \"Amount\"]";
    for (const auto& row : rows) {
        job += ", [";
        for (size_t c = 0; c < row.size(); ++c)
            job += (c ? ", \"" : "\"") + row[c] + "\"";
        job += "]";
    }
    job += "]}";
    EXPECT_EQ(RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/db/fixtures/write_import_csv.py", job), "ok\n");
    return path;
}
