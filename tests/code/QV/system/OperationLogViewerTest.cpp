// The operation log viewer over the day file the logger writes: pages of
// records newest first with the day and position appended, the page links
// ("Last", "Prev"), a record fetched again by its position, and nothing for
// anybody but the administrator. Python's csv module with its cp932 codec
// (the Shift_JIS the day files are written in) is the reference reader.
#include "QVObject/admin/HLogRecordList.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cstdio>
#include <ctime>

#include "DataSystemFixture.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HArgs.h"

namespace {

using CSVRecords = std::vector<std::vector<std::string>>;

// The day file as Python's csv module reads it after decoding it with its
// cp932 codec; each field comes back as hexadecimal UTF-8.
bool ReadWithPython(const std::string& path, CSVRecords& records)
{
    const std::string command =
        "python3 -c 'import csv,sys\n"
        "for r in csv.reader(open(sys.argv[1], encoding=\"cp932\", newline=\"\")):\n"
        " print(\" \".join(\"x\" + f.encode().hex() for f in r))' " + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::vector<std::string> fields;
        std::istringstream line(buffer);
        for (std::string hex; line >> hex;) {
            std::string field;
            for (size_t i = 1; i + 1 < hex.size(); i += 2)
                field += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            fields.push_back(field);
        }
        records.push_back(fields);
    }
    return pclose(pipe) == 0;
}

HDate Today()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return HDate{static_cast<int16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday)};
}

HValue DateValue(const HDate& date)
{
    HValue value;
    value.SetDate(date);
    return value;
}

HValue Number(int number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

// The record's texts joined with "|".
std::string Joined(HObject* record)
{
    HVector* fields = InterfaceOf<HVector>(record);
    std::string text;
    for (HVectorIterator* it = fields->GetIterator(); it->HasNext();)
        text += std::string(text.empty() ? "" : "|") + it->GetNext()->GetString();
    return text;
}

class OperationLogViewer : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"admin", "taro"});
        std::filesystem::create_directories(scratch / "tx5/data/log");
        std::ofstream(scratch / "tx5/data/log/logger.ini") << "[Global]\r\nStoreLimit=1m\r\n[System]\r\nUserAdd=1\r\n";
    }

    // 25 records "髙橋 n" (n from 1), one of them with a character that
    // Shift_JIS lacks, written through the process's logger.
    void WriteRecords()
    {
        ASSERT_EQ(RunRequest(HServer::kGet, {}, [](TestRootSystem&) {
                      for (int n = 1; n <= 25; ++n) {
                          const std::string detail = "\xE9\xAB\x99\xE6\xA9\x8B " + std::to_string(n) +
                                                     (n == 7 ? " \xF0\xA0\xAE\xB7" : "");
                          HLogger::GetInstance().Write(HLogger::kNotify, "System", "UserAdd", detail.c_str());
                      }
                  }),
                  0);
    }
    // One request as the named user (the administrator when admin is set)
    // with a list of today's records.
    void WithList(const char* account, bool admin, const std::function<void(HLogRecordList&)>& body)
    {
        ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                      system.LogIn(userIDs[account]);
                      system.admin = admin;
                      HLogRecordList list;
                      list.SetProperty("Date", DateValue(Today()));
                      body(list);
                  }),
                  0);
    }
    // Notes each record of one iteration, then "last=<Last>".
    void NotePage(HLogRecordList& list)
    {
        for (HIterator* it = InterfaceOf<HCollection>(&list)->GetIterator(); it->HasNext();)
            Note(Joined(it->GetNext()));
        Note("last=" + std::to_string(list.GetProperty("Last")->GetInt()));
    }
    std::vector<std::string> NotedLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(Notes());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string DayFilePath()
    {
        const HDate day = Today();
        char name[32];
        std::snprintf(name, sizeof name, "tx5/log/system/%04d%02d%02d.log", day.year, day.month, day.day);
        return scratch / name;
    }
};

} // namespace

TEST_F(OperationLogViewer, PagesNewestFirstAsPythonReadsTheDayFile)
{
    WriteRecords();
    CSVRecords reference;
    ASSERT_TRUE(ReadWithPython(DayFilePath(), reference));
    ASSERT_EQ(reference.size(), 25u);

    WithList("admin", true, [&](HLogRecordList& list) {
        list.SetProperty("Head", Number(-1));
        NotePage(list);
        list.SetProperty("Head", *list.GetProperty("Last"));
        Note("prev=" + std::to_string(list.GetProperty("Prev")->GetInt()));
        NotePage(list);
    });
    const std::vector<std::string> lines = NotedLines();
    ASSERT_EQ(lines.size(), 20u + 1 + 1 + 5 + 1);

    const std::string day = DateValue(Today()).GetString();
    std::vector<std::string> records(lines.begin(), lines.begin() + 20);
    records.insert(records.end(), lines.begin() + 22, lines.begin() + 27);
    for (size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::string>& expected = reference[reference.size() - 1 - i];
        std::string fields;
        for (const std::string& field : expected)
            fields += field + "|";
        // Python keeps the character reference the file holds; our reader turns it back.
        if (i == 25 - 7) {
            EXPECT_NE(fields.find("&#134071;"), std::string::npos);
            fields.replace(fields.find("&#134071;"), 9, "\xF0\xA0\xAE\xB7");
        }
        EXPECT_EQ(records[i].substr(0, fields.size()), fields) << i;
        EXPECT_NE(records[i].find("|" + day + "|"), std::string::npos) << records[i];
    }
    // The newest record's position is the end of the file (-1 as asked).
    EXPECT_EQ(records[0].substr(records[0].rfind('|')), "|-1");
    const std::string last = lines[20].substr(5);
    EXPECT_EQ(records[20].substr(records[20].rfind('|') + 1), last) << "the second page starts where the first ended";
    EXPECT_EQ(lines[27], "last=0") << "the file's first record ends the list";
    EXPECT_EQ(lines[21], "prev=-1") << "twenty records on from the older page reach the end of the file";
}

TEST_F(OperationLogViewer, RecordsColumnsAndFetchedRecords)
{
    WriteRecords();
    WithList("admin", true, [&](HLogRecordList& list) {
        list.SetProperty("Head", Number(-1));
        list.SetProperty("Rows", Number(2));
        HIterator* it = InterfaceOf<HCollection>(&list)->GetIterator();
        ASSERT_TRUE(it->HasNext());
        HObject* record = it->GetNext();
        HArgs args;
        const int32_t count = InterfaceOf<HVector>(record)->GetCount();
        for (int32_t index : {-1, 0, count - 2, count - 1, count}) {
            HArgs column;
            column.Add(Number(index));
            const HValue* value = record->Call("GetColumn", column);
            Note(value->IsEmpty() ? "(null)" : value->GetString());
        }
        Note(record->Call("GetColumn", args)->IsEmpty() ? "(null)" : "value");
        const std::string first = Joined(record);
        ASSERT_TRUE(it->HasNext());
        const std::string second = Joined(it->GetNext());
        Note(it->HasNext() ? "more" : "rows reached");

        HArgs fetch;
        fetch.Add(DateValue(Today()));
        fetch.Add(Number(std::stoi(second.substr(second.rfind('|') + 1))));
        const HValue* fetched = list.Call("GetRecord", fetch);
        Note(fetched->GetObject() && Joined(fetched->GetObject()) == second ? "fetched" : "fetch failed");
        Note(list.Call("GetRecords", fetch)->IsEmpty() ? "(null)" : "value");
        HArgs one;
        one.Add(DateValue(Today()));
        Note(list.Call("GetRecord", one)->IsEmpty() ? "(null)" : "value");
        HArgs atStart;
        atStart.Add(DateValue(Today()));
        atStart.Add(Number(0));
        Note(list.Call("GetRecord", atStart)->IsEmpty() ? "(null)" : "value");
        Note(first.find("25") != std::string::npos ? "newest first" : first);
    });
    const std::string day = DateValue(Today()).GetString();
    EXPECT_EQ(Notes(), "(null)\n" + std::string("NOTIFY\n") + day + "\n-1\n(null)\n(null)\nrows reached\nfetched\n"
                           "(null)\n(null)\n(null)\nnewest first\n");
}

TEST_F(OperationLogViewer, ADayWithoutFileAndAUserWhoIsNotTheAdministrator)
{
    WriteRecords();
    WithList("taro", false, [&](HLogRecordList& list) {
        list.SetProperty("Head", Number(-1));
        NotePage(list);
    });
    WithList("admin", true, [&](HLogRecordList& list) {
        HDate day{};
        day.Set(2001, 1, 1);
        list.SetProperty("Date", DateValue(day));
        list.SetProperty("Head", Number(-1));
        NotePage(list);
        list.SetProperty("Head", Number(0));
        Note("prev=" + std::to_string(list.GetProperty("Prev")->GetInt()));
        HArgs none;
        Note(list.Call("Other", none)->IsEmpty() ? "(null)" : "value");
    });
    EXPECT_EQ(Notes(), "last=-1\nlast=-1\nprev=-1\n(null)\n");
}
