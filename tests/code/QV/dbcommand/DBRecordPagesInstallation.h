// The installation of the record pages' end-to-end and browser tests: a
// scratch installation behind a real lighttpd (the login tests' users taro,
// hanako and jiro) where taro makes a database with a field of every type
// through the "Database" and "Field" commands, called by a page of the
// test's own, not by the pages under test. The stores are read back in a
// child process, straight from their files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../program/LoginBrowser.h"
#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"

namespace dbrecord_pages {

using namespace browser_tests;

// The fields of the database, in list order: name, type and the settings
// of the field command for those made by it. The choice types get their
// options (S, M, L, sent with the form); the calculated ones a formula (without one every record entry
// fails, 13863): 2 + 3, two fixed dates apart, and the time since "Due".
// The rest come with the database.
struct MadeField {
    const char* name;
    const char* type;
    const char* settings;
};
inline constexpr MadeField kMadeFields[] = {
    {"Title", "String", ""},        {"Memo", "Text", ""},           {"Price", "Number", ""},
    {"Link", "URL", ""},            {"Done", "Boolean", ""},        {"Owner", "User", ""},
    {"Due", "Date", ""},            {"At", "Time", ""},             {"When", "DateTime", ""},
    {"Attachment", "File", ""},     {"Picture", "Image", ""},       {"Code", "Numbering", ""},
    {"Spent", "TimeSpan", ""},      {"Lookup", "Relation", ""},     {"Company", "AppAddress", ""},
    {"Document", "AppFile", ""},    {"Votes", "CountButton", ""},
    {"Grade", "Radio", ""},         {"Size", "Select", ""},         {"Tags", "CheckBoxList", ""},
    {"Total", "Calc", "CalcType=Operation&Operator=Plus&Number1=2&Number2=3"},
    {"Elapsed", "TimeCalc",
     "CalcType=Operation&Operator=Minus&Operand1=date&Const1=2026/01/10&Operand2=date&Const2=2026/01/01&Unit=dh"},
    {"Age", "CurTimeCalc", "CalcType=Operation&Operator=Minus&CurPattern=2&Unit=d&OperandItem1=$due"},
};
inline constexpr int kFieldsWithTheDatabase = 17;

class DBRecordPagesInstallation : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::remove_all(Home() + "/tx5/data/db");
        std::filesystem::create_directories(Home() + "/tx5/data/db");
        std::filesystem::remove(Home() + "/tx5/data/db.odbx");
        std::filesystem::remove_all(Home() + "/tx5/file/DB");
        MakeCatalogue();
        MakeDatabase();
    }

    // The database application's store with its empty root and top folder
    // (and above, the folder of the databases' stores), which nothing of a
    // new installation makes yet.
    static void MakeCatalogue()
    {
        ASSERT_TRUE(RunInChildProcess([] {
            RegisterStoredClasses();
            HSQLiteDatabase catalogue;
            if (!catalogue.Create(CataloguePath().c_str(), 3, nullptr))
                return false;
            HPersist* root = catalogue.CreateObject("Object");
            HPersist* folders = catalogue.CreateObject("List");
            HPersist* top = catalogue.CreateObject(HDBFolder::kClassName);
            if (catalogue.SetObject("DB", root) != 1 ||
                root->SetObject("Databases", catalogue.CreateObject("List")) != 1 ||
                root->SetObject("Folders", folders) != 1 || InterfaceOf<HCollection>(folders)->Add(top) != 1 ||
                InterfaceOf<HTarget>(root)->AddRelation("Root", top, "DB", RELATION_PEER) != 1)
                return false;
            top->SetProperty("Name", "Root");
            return catalogue.Commit(1) && catalogue.Close(nullptr);
        }));
    }

    // taro's database "Orders", which he alone manages; its id and its
    // fields' ids by name.
    void MakeDatabase()
    {
        // A page of the test's own: the database, then each further field
        // with its settings as the field form would send them ($due: the id
        // of the field "Due").
        std::string page =
            "'$did = $Command.Database.Add\n"
            "'$x = $System.AddParameter \"DID\" $did\n"
            "'for each $d in $System.DB.Databases\n'if $d.id == $did\n'set $made = $d\n'endif\n'next\n"
            "'for each $f in $made.Inner.Fields\n'if $f.Name == \"Due\"\n'$due = $f.id\n'endif\n'next\n";
        const auto set = [&](const std::string& name, const std::string& value) {
            page += "'$x = $System.RemoveParameter \"" + name + "\"\n'$x = $System.AddParameter \"" + name + "\" " +
                    (value[0] == '$' ? value : "\"" + value + "\"") + "\n";
        };
        for (int i = kFieldsWithTheDatabase; i < static_cast<int>(std::size(kMadeFields)); ++i) {
            set("Type", kMadeFields[i].type);
            set("Name", kMadeFields[i].name);
            std::istringstream settings(kMadeFields[i].settings);
            for (std::string pair; std::getline(settings, pair, '&');)
                set(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
            page += "'$x = $Command.Field.Add\n";
        }
        page += "<p id=\"did\">$did</p>\n";
        WritePage("DBTestMake", page);
        std::string body = "page=DBTestMake&rw=di&ID=0&Name=Orders&UnitOption=&Options=S%0D%0AM%0D%0AL&Cols=" +
                           std::to_string(kFieldsWithTheDatabase) + "&All=0&" + m_ids["taro"] + "=15";
        for (int i = 0; i < kFieldsWithTheDatabase; ++i)
            body += "&Type" + std::to_string(i + 1) + "=" + kMadeFields[i].type + "&Name" + std::to_string(i + 1) +
                    "=" + kMadeFields[i].name;
        const auto answers = Browse({Login("taro", "secret1"), Posted(body, "?page=Form")});
        ASSERT_EQ(answers.size(), 2u);
        const size_t at = answers[1].body.find("<p id=\"did\">");
        ASSERT_NE(at, std::string::npos) << answers[1].body;
        did = std::stoul(answers[1].body.substr(at + 12));
        ASSERT_NE(did, 0u) << answers[1].body;
        const std::string ids = ReadStore(StorePath(did), [](HObject* inner) {
            std::string text;
            HCollection* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
            for (HIterator* it = fields->GetIterator(); it->HasNext();) {
                HObject* field = it->GetNext();
                text += std::string(field->GetProperty("Name")->GetString()) + " " + std::to_string(field->GetID()) +
                        " " + field->GetProperty("Type")->GetString() + "\n";
            }
            return text;
        });
        std::istringstream lines(ids);
        std::string name, type;
        for (uint32_t id; lines >> name >> id >> type;) {
            fid[name] = id;
            types[name] = type;
        }
        ASSERT_EQ(fid.size(), std::size(kMadeFields)) << ids;
    }

    // Records of the database for taro alone: he keeps every right, every
    // other user and guests lose them (through the "Database" command).
    void KeepRecordsToTaro()
    {
        WritePage("DBTestAccess", "'$x = $Command.Database.SetAccess $DID $Who\n<p id=\"set\">set</p>\n");
        const std::string access = "page=DBTestAccess&rw=in&DID=" + std::to_string(did);
        const auto answers = Browse({Login("taro", "secret1"),
                                     Posted(access + "&Who=" + m_ids["taro"] + "&Read=1&Write=1&Create=1&Delete=1",
                                            "?page=Form"),
                                     Posted(access + "&Who=All&Read=0&Write=0&Create=0&Delete=0", "?page=Form")});
        ASSERT_EQ(answers.size(), 3u);
        ASSERT_TRUE(Shows(answers[1], "<p id=\"set\">")) << answers[1].body;
        ASSERT_TRUE(Shows(answers[2], "<p id=\"set\">")) << answers[2].body;
    }

    // A POST of a db.cgi form, with the ticket of the page that shows it.
    static Step DBPost(const std::string& body, const std::string& formPage)
    {
        Step step{"POST", "db.cgi", body};
        step.form = "db.cgi?page=" + formPage;
        return step;
    }
    static Step DBGet(const std::string& page) { return {"GET", "db.cgi?page=" + page}; }
    std::string D() const { return "DID=" + std::to_string(did); }
    std::string F(const char* name) { return std::to_string(fid[name]); }

    // The answers of taro's steps, after his login.
    std::vector<BrowserAnswer> AsTaro(std::vector<Step> steps)
    {
        steps.insert(steps.begin(), Login("taro", "secret1"));
        std::vector<BrowserAnswer> answers = Browse(steps);
        EXPECT_EQ(answers.size(), steps.size());
        if (!answers.empty())
            answers.erase(answers.begin());
        return answers;
    }
    static std::string Between(const std::string& text, const std::string& before, const std::string& after)
    {
        const size_t start = text.find(before);
        if (start == std::string::npos)
            return "";
        const size_t end = text.find(after, start + before.size());
        const size_t from = start + before.size();
        return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    // The record form's fields for a record of these values.
    std::string Values(const std::string& title, const std::string& price, const std::string& size)
    {
        return "&" + F("Title") + "=" + title + "&" + F("Price") + "=" + price + "&" + F("Due") + ".Year=2026&" +
               F("Due") + ".Month=2&" + F("Due") + ".Day=14&" + F("Size") + "=" + size + "&" + F("Done") + "=1";
    }
    // The record form's post of a new record.
    Step AddStep(const std::string& title, const std::string& price, const std::string& size)
    {
        return DBPost("page=DBRecordForm&rw=in&" + D() + "&mode=&Do=Add" + Values(title, price, size),
                      "DBRecordForm&" + D());
    }

    // A field only taro may read and write (through the "Field" command).
    void KeepFieldToTaro(const char* name)
    {
        WritePage("DBTestFieldAccess", "'$x = $Command.Field.SetAccess $DID\n<p id=\"set\">set</p>\n");
        const auto set = AsTaro({Posted("page=DBTestFieldAccess&rw=in&" + D() + "&FIDs=" + F(name) + "&" +
                                            m_ids["taro"] + "=3",
                                        "?page=Form")});
        ASSERT_EQ(set.size(), 1u);
        ASSERT_TRUE(Shows(set[0], "<p id=\"set\">")) << set[0].body;
    }

    static std::string StorePath(uint32_t database)
    {
        return Home() + "/tx5/data/db/" + std::to_string(database) + ".dbmx";
    }
    static std::string CataloguePath() { return Home() + "/tx5/data/db.odbx"; }

    // What read makes of the root "Database" of a database store (or of
    // root of another store), in a child process; "(no store)" when the file
    // does not open.
    static std::string ReadStore(const std::string& path, const std::function<std::string(HObject*)>& read,
                                 const char* root = "Database")
    {
        return TextFromChildProcess([&] {
            RegisterStoredClasses();
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open(path.c_str(), 1, &error, 10, nullptr))
                return std::string("(no store)");
            HObject* object = store.GetObject(root);
            std::string text = object ? read(object) : std::string("(no root)");
            store.Close(nullptr);
            return text;
        });
    }

    // The records of a database, one line each in number order: the number,
    // then "name=value" of each named field that holds a value.
    std::string Records(uint32_t database, const std::vector<std::string>& names)
    {
        std::map<std::string, uint32_t> ids = fid;
        return ReadStore(StorePath(database), [&](HObject* inner) {
            std::map<int32_t, std::string> lines;
            HMap* records = InterfaceOf<HMap>(inner->GetObject("Records"));
            if (!records)
                return std::string("(no records)");
            // A record map walks only when told it may.
            inner->GetObject("Records")->SetProperty("CanIterate", HValue().SetInt(1));
            for (HIterator* it = records->Iterate(); it->HasNext();) {
                HObject* record = it->GetNext();
                std::string& line = lines[record->GetProperty("RNumber")->GetInt()];
                line = record->GetProperty("RNumber")->GetString();
                for (const std::string& name : names) {
                    const HValue* value = InterfaceOf<HRecord>(record)->GetValue(ids[name]);
                    if (value && !value->IsEmpty())
                        line += " " + name + "=" + value->GetString();
                }
            }
            std::string text;
            for (const auto& [number, line] : lines)
                text += line + "\n";
            return text;
        });
    }

    uint32_t did = 0;
    std::map<std::string, uint32_t> fid;
    std::map<std::string, std::string> types;
};

} // namespace dbrecord_pages
