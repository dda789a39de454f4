// Test fixture of the reports: a real SQLite "Report" store whose root the
// system object hands out as "Report", a main store with the system's
// "Users" and the users' "Personal" roots, a settable report limit, and
// makers of users and reports. A check that a refused call leaves the
// report store as it was (no pending change, its files the same) serves
// the access tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <vector>
#include <initializer_list>
#include <string>
#include <utility>

#include "ArgumentsHost.h"
#include "QVObject/common/IdVectors.h"
#include "../common/StoreTestSystem.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "TXTools/values/HDate.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportClasses.h"
#include "QVObject/report/ReportStore.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

class ReportTestSystem : public StoreTestSystem, public HGeneralServer {
public:
    ReportTestSystem(HDatabase& main, HDatabase& report) : StoreTestSystem(main, report, "Report") { SetServer(this); }
    ~ReportTestSystem() override { SetServer(nullptr); }

    int32_t GetReportCountLimit() override { return reportLimit; }
    // The main root's "Draft", standing for the session's draft object.
    HObject* GetDraftObject(bool) override { return draftHidden ? nullptr : m_main.GetRoot()->GetObject("Draft"); }

    bool draftHidden = false;
    int32_t reportLimit = HGeneralServer::kDefaultReportCount;
};

// The address book's companies as the reports see them through their hooks:
// each company with its book's readability and its users. Installed for
// one test and removed after it.
class FakeCompanies {
public:
    struct Company {
        bool readable = true;
        std::vector<uint32_t> users;
        std::string name{};
        // The company's report list: report id to report date.
        std::map<int32_t, HDate> reports{};
        int added = 0;
        // The company's number, found by findCompanyBySign.
        std::string sign{};
    };

    FakeCompanies()
    {
        Current() = this;
        HAddressCompanyHooks hooks;
        hooks.getCompanyAndBook = [](uint32_t id, uint32_t& bookID, int& readable) -> HObject* {
            auto found = Current()->companies.find(id);
            if (found == Current()->companies.end())
                return nullptr;
            bookID = 1;
            if (!found->second.readable)
                readable = 0;
            return Current()->CardOf(id);
        };
        hooks.findCompanyBySign = [](const char* sign, bool) -> HObject* {
            for (const auto& [id, company] : Current()->companies) {
                if (!company.sign.empty() && company.sign == sign)
                    return Current()->CardOf(id);
            }
            return nullptr;
        };
        hooks.companyUsers = [](uint32_t id, std::vector<uint32_t>& ids) {
            auto found = Current()->companies.find(id);
            if (found == Current()->companies.end())
                return false;
            ids.insert(ids.end(), found->second.users.begin(), found->second.users.end());
            return true;
        };
        hooks.companyDisplayName = [](HObject* card, std::string& text) {
            for (const auto& [id, company] : Current()->companies) {
                if (Current()->CardOf(id) == card)
                    text = company.name;
            }
        };
        hooks.addCompanyReport = [](uint32_t id, const HDate& date, int32_t reportID) {
            auto found = Current()->companies.find(id);
            if (found == Current()->companies.end())
                return 0;
            found->second.reports[reportID] = date;
            ++found->second.added;
            return 1;
        };
        hooks.findCompanyReport = [](uint32_t id, int32_t reportID) -> HObject* {
            auto found = Current()->companies.find(id);
            return found != Current()->companies.end() && found->second.reports.count(reportID)
                       ? Current()->CardOf(id)
                       : nullptr;
        };
        hooks.removeCompanyReport = [](uint32_t id, int32_t reportID) {
            auto found = Current()->companies.find(id);
            return found != Current()->companies.end() && found->second.reports.erase(reportID) > 0;
        };
        SetAddressCompanyHooks(hooks);
    }
    ~FakeCompanies()
    {
        SetAddressCompanyHooks(HAddressCompanyHooks{});
        Current() = nullptr;
    }
    FakeCompanies(const FakeCompanies&) = delete;
    FakeCompanies& operator=(const FakeCompanies&) = delete;

    std::map<uint32_t, Company> companies;

private:
    static FakeCompanies*& Current()
    {
        static FakeCompanies* current = nullptr;
        return current;
    }
    // One card per company id, standing for the address book's objects.
    struct Card : HObject {
        uint32_t id = 0;
        uint32_t GetID() const override { return id; }
    };
    HObject* CardOf(uint32_t id)
    {
        Card& card = m_cards[id];
        card.id = id;
        return &card;
    }
    std::map<uint32_t, Card> m_cards;
};

// A request's argument list from name and value pairs.
using ReportArgValues = std::vector<std::pair<const char*, const char*>>;

class ReportArgs : public HProperties {
public:
    ReportArgs(std::initializer_list<std::pair<const char*, const char*>> values) : ReportArgs(ReportArgValues(values)) {}
    explicit ReportArgs(const ReportArgValues& values)
    {
        for (const auto& [name, value] : values)
            Add(name)->GetValue().SetString(value);
    }
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterReportClasses();
        RegisterBTreeApplicationClasses();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        ASSERT_TRUE(report.Create((scratch / "report.odbx").c_str(), 3, nullptr)) << report.GetErrorText();
        users = MainList("Users");
        MainChild("Personal");
        MainChild("Draft");
        writer = NewUser("Writer");
        second = NewUser("Second");
        admin = NewUser("Admin");
        ASSERT_TRUE(main.Commit(0));
        As(writer);
    }

    HTarget* MainChild(const char* name) { return AddRootChild(main, name); }
    HContainerList* MainList(const char* name) { return AddRootChild<HContainerList>(main, name, "List"); }
    HTarget* NewUser(const char* name) { return AddStoredUser(main, users, name); }
    // Acts as the user (null: a guest).
    void As(HTarget* user, bool isAdmin = false)
    {
        system.loginUser = user;
        system.admin = isAdmin;
    }
    void AsAdmin() { As(admin, true); }
    // Commits both stores and opens the main store again; the users are
    // looked up anew and the writer acts.
    void ReopenMain()
    {
        ASSERT_TRUE(report.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        const uint32_t ids[] = {writer->GetID(), second->GetID(), admin->GetID()};
        ASSERT_TRUE(main.Close(nullptr));
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "main.odbx").c_str(), 3, &error, 0, nullptr));
        users = dynamic_cast<HContainerList*>(main.GetRoot()->GetObject("Users"));
        writer = dynamic_cast<HTarget*>(users->GetByID(ids[0]));
        second = dynamic_cast<HTarget*>(users->GetByID(ids[1]));
        admin = dynamic_cast<HTarget*>(users->GetByID(ids[2]));
        As(writer);
    }

    // A report of the writer in "Reports", private or not.
    HReport* NewReport(HTarget* by, bool isPrivate = false, const char* subject = "Visit")
    {
        auto* made = dynamic_cast<HReport*>(report.CreateObject(HReport::kClassName));
        EXPECT_EQ(InterfaceOf<HCollection>(GetReports())->Add(made), 1);
        made->SetProperty("Subject", subject);
        made->SetProperty("UID", by->GetID());
        if (isPrivate)
            made->SetProperty("Private", 1);
        return made;
    }
    // A member object with that user's "UID" in the report's "Members".
    void AddMember(HReport* to, HTarget* user)
    {
        HObject* members = GetChildObject(to, "Members", IFACE_COLLECTION, "List");
        HPersist* member = CreateObjectByClassName("Object", to);
        member->SetProperty("UID", user->GetID());
        EXPECT_EQ(InterfaceOf<HCollection>(members)->AddTail(member), 1);
    }
    void AddNotify(HReport* to, HTarget* user)
    {
        auto* notify = InterfaceOf<HVector>(GetChildObject(to, "Notify", IFACE_VECTOR, "Items"));
        notify->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }

    // --- What users follow: the report's id lists, each user's report
    // data and his personal report object.
    static std::vector<uint32_t> Ids(HObject* owner, const char* name)
    {
        return owner ? GetVectorIds(owner->GetObject(name)) : std::vector<uint32_t>{};
    }
    std::vector<uint32_t> Notified(HObject* user) { return Ids(FindUserData(user->GetID()), "Notified"); }
    // The stamp of the report in one of the user's records; -1 when absent.
    static int32_t Stamp(HObject* owner, const char* name, uint32_t reportID)
    {
        auto* record = owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
        return record && record->HasValue(reportID) ? record->GetValue(reportID)->GetTimeStamp() : -1;
    }
    HObject* Personal(HObject* user)
    {
        HObject* personal = LoginUserPersonal(main, user);
        return personal ? personal->GetObject("Report") : nullptr;
    }
    int32_t NTS(HObject* user, uint32_t reportID) { return Stamp(FindUserData(user->GetID()), "NTS", reportID); }
    int32_t Read(HObject* user, uint32_t reportID) { return Stamp(Personal(user), "Read", reportID); }
    int32_t Check(HObject* user)
    {
        HObject* personal = Personal(user);
        return personal ? personal->GetProperty("Check")->GetInt() : 0;
    }
    // The reports of the user's relation ("Received", "Sent") in its order.
    std::vector<uint32_t> Related(HObject* user, const char* relation)
    {
        std::vector<uint32_t> ids;
        auto* data = InterfaceOf<HTarget>(FindUserData(user->GetID()));
        auto* list = data ? InterfaceOf<HCollection>(data->GetRelation(relation)) : nullptr;
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    std::vector<uint32_t> Received(HObject* user) { return Related(user, "Received"); }

    // The report store's files as they lie on disk (the database and its
    // write-ahead log, when there is one).
    std::string CommittedRows()
    {
        std::string bytes;
        for (const std::string suffix : {"", "-wal"}) {
            std::ifstream file(scratch / ("report.odbx" + suffix), std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            bytes += "|";
        }
        return bytes;
    }

    // The code the call throws (-1 for none). The stores are committed
    // first; a refusal must leave the report store unchanged.
    int Code(const std::function<void()>& call)
    {
        EXPECT_TRUE(report.Commit(0));
        EXPECT_TRUE(main.Commit(0));
        const std::string before = CommittedRows();
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_FALSE(report.HasChanges()) << "refused with " << code;
            EXPECT_TRUE(CommittedRows() == before) << "refused with " << code;
        }
        return code;
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    HSQLiteDatabase report;
    ReportTestSystem system{main, report};
    ArgumentsHost host;
    HContainerList* users = nullptr;
    HTarget* writer = nullptr;
    HTarget* second = nullptr;
    HTarget* admin = nullptr;
};
