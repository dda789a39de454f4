// The address CSV import: person files written by Python's csv module in
// cp932 and UTF-8 with and without BOM (quoted line breaks, short and long
// rows, bad rows by line), read back with Python's sqlite3 after the
// commit; the column layout with fields off and custom fields, number
// signs padded to the width, report-mode members, a refused row that
// leaves the store exactly as it was, and the rights checked once before
// the file is read.
#include "QVObject/address/AddressCsvImport.h"

#include <picojson.h>

#include <string>
#include <utility>
#include <vector>

#include "AddressActorTable.h"
#include "AddressArgList.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "common/PythonCsvFile.h"
#include "common/StoreTextRows.h"
#include "objects/access/HAccess.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/btree/HStringMap.h"

namespace {

using Failures = CsvFailurePairs;
using Rows = std::vector<std::vector<std::string>>;

class ImportUnitServer : public HGeneralServer {
public:
    ImportUnitServer() { SetServer(this); }
    ~ImportUnitServer() override { SetServer(nullptr); }
    int32_t GetImportUnit() override { return unit; }
    int32_t unit = 2;
};

// The person columns with every field on: the person's eight, then the
// company's sign, name, section, reading, zip, address, tel, fax and URL.
std::vector<std::string> PersonRow(const char* last, const char* yomi, const char* mail, const char* memo,
                                   const char* companyName, const char* companyYomi)
{
    return {last, "", yomi, "", "", "", mail, memo, "", companyName, "", companyYomi, "", "", "", "", ""};
}

class AddressCsvImportTest : public AddressTwoBooks {
protected:
    void SetUp() override
    {
        AddressTwoBooks::SetUp();
        // What the rows look up exists, so that a refused row has nothing
        // to make.
        GetAddressCompanyIndex();
        GetAddressPersonIndex();
        GetAddressSignIndex();
        GetAddressNameIndex();
        GetAddressMailMap();
        GetAddressPersonObject();
        ASSERT_TRUE(address.Commit(0));
    }

    std::string WriteCsv(const Rows& rows, const char* python)
    {
        const std::string file = scratch / "import.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, file, python));
        return file;
    }

    template <class Item>
    static int32_t Entries(HObject* map)
    {
        auto* tree = dynamic_cast<HBTreeBase<Item>*>(map);
        return tree ? tree->GetEntryCount() : -1;
    }
    static int32_t Cards(HObject* cards) { return InterfaceOf<HCollection>(cards)->GetCount(); }

    // Companies, persons, the reading, name and sign indexes and the mail
    // map, in that order.
    std::vector<int32_t> Counts()
    {
        return {Cards(GetAddressCompanyCards()),
                Cards(GetAddressPersonCards()),
                Entries<HAddressItem>(GetAddressCompanyIndex()),
                Entries<HAddressItem>(GetAddressPersonIndex()),
                Entries<HStringItem>(GetAddressNameIndex()),
                Entries<HStringItem>(GetAddressSignIndex()),
                Entries<HStringItem>(GetAddressMailMap())};
    }

    // The one card whose property holds the text; null when none or more.
    static HTarget* CardWith(HObject* cards, const char* property, const std::string& text)
    {
        HTarget* found = nullptr;
        int count = 0;
        for (HIterator* it = InterfaceOf<HCollection>(cards)->GetIterator(); it->HasNext();) {
            HObject* card = it->GetNext();
            if (card && PropertyText(card, property) == text)
                found = InterfaceOf<HTarget>(card), ++count;
        }
        return count == 1 ? found : nullptr;
    }
    HTarget* Company(const std::string& name) { return CardWith(GetAddressCompanyCards(), "Name", name); }
    HTarget* Person(const std::string& name) { return CardWith(GetAddressPersonCards(), "LastName", name); }

    HObject* SignSettings() { return GetChildObject(GetAddressCompanyObject(), "Sign", IFACE_TARGET, "Object"); }
    void SwitchOff(HObject* owner, const char* field)
    {
        GetChildObject(owner, field, IFACE_TARGET, "Object")->SetProperty("Disable", 1);
    }

    // The row's code; a refused row must leave the committed store as it
    // was, with nothing pending.
    int RefusedRow(int code)
    {
        EXPECT_FALSE(address.HasChanges()) << code;
        return code;
    }

    // Commits and closes the store and counts with Python's sqlite3 the
    // rows that hold each text.
    picojson::object ReadClosedStore(const std::vector<std::string>& texts)
    {
        EXPECT_TRUE(address.Commit(0)) << address.GetErrorText();
        EXPECT_TRUE(address.Close(nullptr)) << address.GetErrorText();
        const picojson::object read = ReadStoreTextRows(AddressPath(), texts);
        return read.count("found") ? read.at("found").get<picojson::object>() : picojson::object{};
    }

    ImportUnitServer server;
};

class AddressCsvFileTest : public AddressCsvImportTest, public ::testing::WithParamInterface<CsvFileEncoding> {};

}  // namespace

TEST_P(AddressCsvFileTest, PersonFileImportsWholeRowsAndReportsBadOnesByLine)
{
    const char* tokyo = "東京商事";
    const char* osaka = "大阪物産";
    const Rows rows = {
        {"姓", "名", "せい", "めい"},
        PersonRow("山田", "やまだ", "yamada@example.jp", "一行目\n二行目", tokyo, "とうきょうしょうじ"),
        PersonRow("田中", "たなか", "tanaka@example.jp", "", tokyo, "とうきょうしょうじ"),
        // The person's reading is in kanji: neither the new company nor
        // the mail address may stay.
        PersonRow("鈴木", "鈴木", "suzuki@example.jp", "", osaka, "おおさかぶっさん"),
        {"佐藤", "花子", "さとう", "はなこ"},
        [] {
            auto row = PersonRow("伊藤", "いとう", "ito@example.jp", "", "", "");
            row.insert(row.end(), {"余分", "列"});
            return row;
        }(),
        {"高橋"},
    };
    const std::string file = WriteCsv(rows, GetParam().python);
    const std::vector<int32_t> before = Counts();
    EXPECT_EQ(FailurePairs(ImportAddressCsv(file.c_str(), GetParam().encoding, true, ArgList({{"BID", "0"}}), false)),
              (Failures{{4, 14003}, {7, 10204}}));
    EXPECT_EQ(Counts(), (std::vector<int32_t>{before[0] + 1, before[1] + 4, before[2] + 1, before[3] + 4,
                                              before[4] + 1, before[5] + 1, before[6] + 3}));
    HObject* company = Company(tokyo);
    ASSERT_NE(company, nullptr);
    for (const char* name : {"山田", "田中"}) {
        ASSERT_NE(Person(name), nullptr) << name;
        EXPECT_EQ(Person(name)->GetRelation("Company"), company) << name;
    }
    EXPECT_EQ(PropertyText(Person("山田"), "Memo"), "一行目\n二行目");
    EXPECT_EQ(PropertyText(Person("佐藤"), "FirstYomi"), "はなこ");
    EXPECT_EQ(Person("伊藤")->GetRelation("Company"), nullptr);
    EXPECT_EQ(Company(osaka), nullptr);
    EXPECT_EQ(Person("鈴木"), nullptr);

    const picojson::object found =
        ReadClosedStore({tokyo, "山田", "伊藤", "yamada@example.jp", osaka, "鈴木", "suzuki@example.jp", "高橋"});
    for (const char* kept : {tokyo, "山田", "伊藤", "yamada@example.jp"})
        EXPECT_GE(found.at(kept).get<double>(), 1) << kept;
    for (const char* gone : {osaka, "鈴木", "suzuki@example.jp", "高橋"})
        EXPECT_EQ(found.at(gone).get<double>(), 0) << gone;
}

INSTANTIATE_TEST_SUITE_P(Encodings, AddressCsvFileTest, ::testing::ValuesIn(kCsvFileEncodings),
                         [](const auto& info) { return CsvEncodingName(info.param); });

TEST_F(AddressCsvImportTest, ColumnsAreTakenTrimmedUntilTheRowEnds)
{
    const HCsvRow row = {"  a b \t", ""};
    HImportCursor cursor{row};
    HProperties arguments;
    HObject* settings = GetAddressCompanyObject();
    SwitchOff(settings, "Zip");
    ReadImportColumnIfOn(cursor, "CompanyZip", arguments, settings, "Zip");
    ReadImportColumn(cursor, "First", arguments);
    ReadImportColumnIfOn(cursor, "CompanyTel", arguments, settings, "Tel");
    ReadImportColumn(cursor, "Third", arguments);
    EXPECT_EQ(cursor.next, 2u);
    EXPECT_EQ(arguments.Find("CompanyZip"), nullptr);
    EXPECT_STREQ(ArgumentValue(arguments, "First").GetString(), "a b");
    ASSERT_NE(arguments.Find("CompanyTel"), nullptr);
    EXPECT_EQ(arguments.Find("Third"), nullptr);
}

TEST_F(AddressCsvImportTest, FieldsSwitchedOffHaveNoColumn)
{
    SwitchOff(GetAddressCompanyObject(), "Section");
    SwitchOff(GetAddressCompanyObject(), "Zip");
    SwitchOff(GetAddressPersonObject(), "Post");
    // A custom text field has a column, a file field none.
    const uint32_t hobby = AddAddressItem(1, "趣味", "Text", false, "");
    AddAddressItem(1, "写真", "File", false, "");
    const ArgList request({{"BID", "0"}});
    // Person: names, Tel, Mail, Memo, the text field, then sign, name,
    // reading, address.
    EXPECT_EQ(ImportPersonRow({"木村", "一郎", "きむら", "いちろう", "03-1", "kimura@example.jp", "メモ", "釣り", "",
                               "名古屋製作所", "なごやせいさくしょ", "愛知県"},
                              &request),
              0);
    HObject* company = Company("名古屋製作所");
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(PropertyText(company, "Yomi"), "なごやせいさくしょ");
    EXPECT_EQ(PropertyText(company, "Address"), "愛知県");
    EXPECT_EQ(PropertyText(company, "Section"), "");
    HTarget* person = Person("木村");
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(PropertyText(person, "Tel"), "03-1");
    EXPECT_EQ(PropertyText(person, "Mail"), "kimura@example.jp");
    EXPECT_STREQ(InterfaceOf<HRecord>(person)->GetValue(hobby)->GetString(), "釣り");
    EXPECT_EQ(person->GetRelation("Company"), company);
}

TEST_F(AddressCsvImportTest, NumberSignsArePaddedToTheWidthOfTheNumbering)
{
    const ArgList request({{"BID", "0"}});
    auto row = [](const char* sign, const char* name) {
        return HCsvRow{sign, name, "", "かいしゃ", "", "", "", "", ""};
    };
    // No company 00012 yet: one is made under that sign.
    EXPECT_EQ(ImportCompanyRow(row("12", "第一社"), &request), 0);
    ASSERT_NE(Company("第一社"), nullptr);
    EXPECT_EQ(PropertyText(Company("第一社"), "Sign"), "00012");
    // Now "12" finds it and updates it.
    const std::vector<int32_t> before = Counts();
    EXPECT_EQ(ImportCompanyRow(row("12", "第二社"), &request), 0);
    EXPECT_EQ(Counts(), before);
    ASSERT_NE(Company("第二社"), nullptr);
    EXPECT_EQ(PropertyText(Company("第二社"), "Sign"), "00012");
    // Width 3, and hand-written signs that are kept as given.
    SignSettings()->SetProperty("Order", 3);
    EXPECT_EQ(ImportCompanyRow(row("7", "第三社"), &request), 0);
    EXPECT_EQ(PropertyText(Company("第三社"), "Sign"), "007");
    EXPECT_EQ(ImportCompanyRow(row("A7", "第四社"), &request), 0);
    EXPECT_EQ(PropertyText(Company("第四社"), "Sign"), "A7");
    SignSettings()->SetProperty("Manual", 1);
    EXPECT_EQ(ImportCompanyRow(row("8", "第五社"), &request), 0);
    EXPECT_EQ(PropertyText(Company("第五社"), "Sign"), "8");
}

TEST_F(AddressCsvImportTest, RowsWithoutCompanyOrArguments)
{
    const ArgList request({{"BID", "0"}});
    EXPECT_EQ(ImportPersonRow({"中村", "", "なかむら"}, nullptr), -1);
    EXPECT_EQ(ImportPersonRow({"中村", "", "なかむら"}, &request), 0);
    ASSERT_NE(Person("中村"), nullptr);
    EXPECT_EQ(Person("中村")->GetRelation("Company"), nullptr);
    address.Commit(0);
    EXPECT_EQ(RefusedRow(ImportCompanyRow({"", "", "", "かいしゃ"}, &request)), 10204);
}

TEST_F(AddressCsvImportTest, PrivatePersonWithCompanySucceeds)
{
    const ArgList request({{"BID", "0"}, {"Private", "1"}});
    EXPECT_EQ(ImportPersonRow(PersonRow("小林", "こばやし", "", "", "小林商店", "こばやししょうてん"), &request), 0);
    HTarget* person = Person("小林");
    ASSERT_NE(person, nullptr);
    EXPECT_FALSE(person->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(person->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(person->GetRelation("Company"), Company("小林商店"));
}

TEST_F(AddressCsvImportTest, ReportModeMembersByUserName)
{
    const ArgList request({{"BID", "0"}, {"Available", "report"}});
    HCsvRow row = {"", "報告社", "", "ほうこくしゃ", "", "", "", "", "", " owner ;; SECOND "};
    EXPECT_EQ(ImportCompanyRow(row, &request), 0);
    HObject* company = Company("報告社");
    ASSERT_NE(company, nullptr);
    auto* users = InterfaceOf<HVector>(company->GetObject("Users"));
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->GetCount(), 2);
    EXPECT_EQ(users->GetAt(0)->GetDWord(), owner->GetID());
    EXPECT_EQ(users->GetAt(1)->GetDWord(), second->GetID());
}

// Every refused row, called without the savepoint of the file import:
// nothing is written before the row's checks are through.
TEST_F(AddressCsvImportTest, RefusedRowsWriteNothing)
{
    const ArgList shared({{"BID", "0"}});
    const ArgList report({{"BID", "0"}, {"Available", "Report"}});
    const std::string openID = std::to_string(openBook);
    const ArgList inOpenBook({{"BID", openID.c_str()}});
    const ArgList privateInBook({{"BID", openID.c_str()}, {"Private", "1"}});
    ASSERT_EQ(ImportCompanyRow({"00500", "既存社", "", "きそんしゃ"}, &shared), 0);
    ASSERT_EQ(ImportCompanyRow({"00600", "別帳社", "", "べっちょうしゃ"}, &inOpenBook), 0);
    const struct {
        const char* what;
        HCsvRow row;
        const HProperties* request;
        bool person;
        int code;
    } cases[] = {
        {"reading in kanji, new company", PersonRow("鈴木", "鈴木", "s@example.jp", "", "新会社", "しんがいしゃ"),
         &shared, true, 14003},
        {"blank reading, company found by name",
         PersonRow("鈴木", " ", "s@example.jp", "", "既存社", "かわったよみ"), &shared, true, 10204},
        {"bad company URL", {"", "URL社", "", "ゆーあーるしゃ", "", "", "", "", "javascript:alert(1)"}, &shared,
         false, 14005},
        {"company of another book by sign", {"600", "別帳社", "", "べっちょうしゃ"}, &shared, false, 15124},
        {"private person of a book, new company",
         PersonRow("鈴木", "すずき", "s@example.jp", "", "新会社", "しんがいしゃ"), &privateInBook, true, 15123},
        {"unknown member", {"佐々木", "", "ささき", "", "", "", "", "", "", "会員社", "", "かいいんしゃ", "", "", "",
                            "", "", "owner;nobody"},
         &report, true, 15112},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(address.Commit(0));
        const std::vector<int32_t> before = Counts();
        const int code = c.person ? ImportPersonRow(c.row, c.request) : ImportCompanyRow(c.row, c.request);
        EXPECT_EQ(RefusedRow(code), c.code) << c.what;
        EXPECT_EQ(Counts(), before) << c.what;
    }
    EXPECT_EQ(PropertyText(Company("既存社"), "Yomi"), "きそんしゃ");
}

TEST_F(AddressCsvImportTest, RightsAreCheckedBeforeTheFileIsRead)
{
    HTarget* hidden = NewBook("Hidden");
    SetAccess(hidden, {{owner, HAccess::kFull}, {admin, HAccess::kFull}});
    const std::string hiddenID = std::to_string(hidden->GetID());
    const std::string closedID = std::to_string(closedBook);
    const std::string file = WriteCsv({{"", "権利社", "", "けんりしゃ"}}, "utf-8");
    const std::string missing = (scratch / "missing.csv");
    using Request = std::vector<std::pair<const char*, const char*>>;
    auto import = [](const std::string& path, const Request& request, bool company) {
        return [=] {
            HProperties arguments;
            for (const auto& [name, value] : request)
                arguments.Add(name)->GetValue().SetString(value);
            ImportAddressCsv(path.c_str(), "", false, arguments, company);
        };
    };
    // A refusal comes before the missing file would be noticed.
    EXPECT_EQ(Code(AddressActor::kGuest, import(missing, {{"BID", "0"}}, true)), 10102);
    EXPECT_EQ(Code(AddressActor::kSecond, import(missing, {{"BID", hiddenID.c_str()}}, true)), 10103);
    EXPECT_EQ(Code(AddressActor::kSecond, import(missing, {{"BID", closedID.c_str()}}, false)), 15122);
    EXPECT_EQ(Code(AddressActor::kOwner, import(missing, {{"BID", closedID.c_str()}, {"Private", "1"}}, false)),
              15123);
    EXPECT_EQ(Code(AddressActor::kOwner, import(missing, {{"BID", "99999"}}, true)), 10103);
    EXPECT_EQ(Code(AddressActor::kOwner, import(file, {{"BID", closedID.c_str()}}, true)), -1);
    ASSERT_NE(Company("権利社"), nullptr);
    EXPECT_EQ(GetCardBookID(Company("権利社")), closedBook);
}
