// The password constraint as the administrator sets it: the range checks
// before anything is stored, who may set it, the change written to the
// operation log, and the length rule with its empty-password case.
#include "QV/system/settings/HSystemLogic.h"

#include <gtest/gtest.h>

#include "system/DataSystemFixture.h"
#include "QV/server/HResourceNode.h"

namespace {

// Every call of Set is a whole request, and Stored() reads the store file afterwards, so a
// comparison of the two shows what was really kept.
class PasswordConstraint : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"taro"});
    }

    // One request as the administrator (unless told otherwise) that sets
    // the constraint; the server code thrown.
    int Set(bool deny, int minLength, int days, int alertDays, bool admin = true, bool formPost = true,
            bool loggedIn = true)
    {
        // The request method is GET throughout. Whether the request counts as a posted form is
        // decided by the formPost flag alone.
        return RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.admin = admin;
            system.formPost = formPost;
            if (loggedIn)
                system.LogIn(userIDs["taro"]);
            // Points the resources at the scratch folder before the constraint is set, so that the
            // label file written by the operation log test is the one used.
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            HSystemLogic::SetPasswordConstraint(deny, minLength, days, alertDays);
        });
    }
    // The stored constraint's four settings, "(none)" without one.
    std::string Stored()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* constraint = store.GetObject("Config")->GetObject("PasswordConstraint");
            // The explicit std::string keeps both returns of the lambda the same type, which its
            // deduced return type requires.
            if (!constraint)
                return std::string("(none)");
            std::string text;
            // The order of these names fixes the expected texts: "1 4 30 5 " means deny, length 4,
            // 30 days, alert 5 days before, with a blank after each number.
            for (const char* name : {"DenyModify", "MinLength", "ExpirationDays", "AlertDays"})
                text += std::to_string(constraint->GetProperty(name)->GetInt()) + " ";
            return text;
        });
    }
};

} // namespace

TEST_F(PasswordConstraint, RangesAreCheckedBeforeAnythingIsStored)
{
    // The cases sit on both sides of the limits: a length from 0 to 8, a validity from 0 to 999
    // days, and an alert no longer than the validity. So 31 of 30 days fails, as does 1 of 0,
    // while 8, 999 and 999 are all still accepted.
    const struct {
        int minLength, days, alertDays;
        int code;
    } cases[] = {
        {9, 30, 10, 14150},  {-1, 30, 10, 14150}, {0, 1000, 0, 14148}, {0, -1, 0, 14148},
        {0, 30, 31, 14149},  {0, 0, 1, 14149},    {0, 999, 1000, 14149}, {8, 999, 999, 0},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so a refused call is measured against the state right before
        // it.
        const std::string before = Stored();
        EXPECT_EQ(Set(false, c.minLength, c.days, c.alertDays), c.code) << c.minLength << " " << c.days << " " << c.alertDays;
        if (c.code != 0) {
            EXPECT_EQ(Stored(), before);
        }
    }
    EXPECT_EQ(Stored(), "0 8 999 999 ");
}

TEST_F(PasswordConstraint, OnlyTheAdministratorFromAPostedForm)
{
    // The last three arguments are administrator, form and login, in that order.
    EXPECT_EQ(Set(true, 4, 30, 5, false, true, false), 10102) << "a guest";
    EXPECT_EQ(Set(true, 4, 30, 5, false, true, true), 10104) << "a user";
    EXPECT_EQ(Set(true, 4, 30, 5, true, false, true), 14011) << "without the form key";
    EXPECT_EQ(Stored(), "(none)");
    // The same four numbers now pass, so the refusals above were about the caller and not the
    // values.
    EXPECT_EQ(Set(true, 4, 30, 5), 0);
    EXPECT_EQ(Stored(), "1 4 30 5 ");
}

TEST_F(PasswordConstraint, WhatChangedGoesToTheOperationLog)
{
    // The folders must exist first, because an ofstream creates no folders and would fail without
    // a word.
    std::filesystem::create_directories(scratch / "tx5/data/log");
    std::ofstream(scratch / "tx5/data/log/logger.ini")
        << "[Global]\r\nStoreLimit=1m\r\n[System]\r\nPasswordConstraint=1\r\n";
    std::filesystem::create_directories(scratch / "tx5/res/logger/system");
    // Each label gets its own short text, so the expected records show which label was used at
    // which place.
    std::ofstream(scratch / "tx5/res/logger/system/passwordconstraint.ini")
        << ";coding: utf-8\nDenyModify=DM\nAllow=Y\nDeny=N\nMinLength=ML\nAllowEmpty=E\n"
           "ExpirationDays=XD\nUnlimited=U\nAlertDays=AD\nNoAlert=NA\n";
    // A record reads (label)[old]new and names the settings that changed. In the first step the
    // old side shows the state without a constraint: allowed, empty allowed, unlimited, no alert.
    // In the last step the deny flag stays false, so the text begins with the length, "[6]E".
    const struct {
        bool deny;
        int minLength, days, alertDays;
        const char* logged;  // nullptr: no new record
    } steps[] = {
        {true, 4, 30, 5, "(DM)[Y]N(ML)[E]4(XD)[U]30(AD)[NA]5"},
        {true, 4, 30, 5, nullptr},
        {false, 6, 60, 7, "(DM)[N]Y(ML)[4]6(XD)[30]60"},
        {false, 0, 0, 0, "(ML)[6]E(XD)[60]U(AD)[7]NA"},
    };
    std::string seen = OperationLog();
    for (const auto& step : steps) {
        // The old values in a record come from the step before, so a failed step ends the test
        // instead of spoiling the later ones.
        ASSERT_EQ(Set(step.deny, step.minLength, step.days, step.alertDays), 0);
        const std::string now = OperationLog();
        // Cuts off what was there before. This needs a log that only grows between steps, as
        // substr throws when its start lies beyond the end.
        const std::string added = now.substr(seen.size());
        if (step.logged)
            EXPECT_NE(added.find(step.logged), std::string::npos) << added;
        else
            EXPECT_EQ(added, "") << "the same settings again write nothing";
        seen = now;
    }
}

TEST_F(PasswordConstraint, TheLengthRule)
{
    // With no setting a single character is enough and an empty password is not, while a limit of
    // 0 allows the empty one. The length counts bytes: E3 81 82 is one character in UTF-8 but
    // passes a limit of 3 and fails at 4. A null password fails.
    const struct {
        const char* setting;  // "min=n": a constraint with MinLength n; "old=n": Config's PasswordLength; "": none
        const char* password;
        bool ok;
    } cases[] = {
        {"", "", false},          {"", "a", true},           {"old=4", "abc", false}, {"old=4", "abcd", true},
        {"old=0", "", true},      {"min=0", "", true},       {"min=8", "1234567", false},
        {"min=3", "\xE3\x81\x82", true}, {"min=4", "\xE3\x81\x82", false}, {"min=3", nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string setting = c.setting;
        std::map<std::string, int> config;
        // The prefix is four characters long, so the number starts at position 4.
        if (setting.rfind("old=", 0) == 0)
            config["PasswordLength"] = std::stoi(setting.substr(4));
        // A new store for every case, so that no constraint is carried over from the one before.
        MakeMainStore(config, {"taro"});
        std::filesystem::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                      system.ReopenMainStoreForWriting();
                      // The constraint is set and read within one request, so the rule must see it
                      // before the commit. The check itself runs without login or administrator
                      // rights in the other cases.
                      if (setting.rfind("min=", 0) == 0) {
                          system.admin = system.formPost = true;
                          HSystemLogic::SetPasswordConstraint(false, std::stoi(setting.substr(4)), 0, 0);
                      }
                      Note(HSystemLogic::IsPasswordLengthOK(c.password) ? "ok" : "short");
                  }),
                  0);
        // Writing a null char pointer to a stream is undefined, hence the replacement text.
        EXPECT_EQ(Notes(), std::string(c.ok ? "ok" : "short") + "\n") << c.setting << " " << (c.password ? c.password : "(null)");
    }
}

// Validity 30 days, alert from 5 days before: the end is strict, the days
// left are the whole days to the end plus the day begun, and a user who may not change the password is
// never told to when the caller honours that.
TEST_F(PasswordConstraint, ExpiryAlertAndDaysLeft)
{
    constexpr int32_t kDay = 86400;
    // At exactly 30 days nothing is left, the password still holds and the count is 0 + 1 = 1; one
    // second later it has expired and the count is 0. At 25 days the count is 5 + 1 = 6 with no
    // alert yet; one second later four whole days remain, giving 5 and the alert.
    const struct {
        bool deny;
        int32_t age;  // seconds since the password was set
        const char* expected;  // expired, expired honouring deny, alert due, days left
    } cases[] = {
        {false, 30 * kDay, "0 0 1 1"},
        {false, 30 * kDay + 1, "1 1 1 0"},
        {false, 25 * kDay, "0 0 0 6"},
        {false, 25 * kDay + 1, "0 0 1 5"},
        {false, 29 * kDay + 1, "0 0 1 1"},
        {true, 31 * kDay, "1 0 1 0"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                      system.ReopenMainStoreForWriting();
                      system.admin = system.formPost = true;
                      HSystemLogic::SetPasswordConstraint(c.deny, 0, 30, 5);
                      // Counted back from the request's own time and not the clock, so the
                      // boundary cases are exact to the second.
                      const int32_t set = system.GetRequestTime() - c.age;
                      Note(std::to_string(HSystemLogic::IsPasswordExpired(set, false)) + " " +
                           std::to_string(HSystemLogic::IsPasswordExpired(set, true)) + " " +
                           std::to_string(HSystemLogic::IsPasswordAlertDue(set, false)) + " " +
                           std::to_string(HSystemLogic::GetPasswordDaysLeft(set)));
                  }),
                  0);
        EXPECT_EQ(Notes(), std::string(c.expected) + "\n") << c.age << " deny " << c.deny;
    }
}

// Without a set time the constraint's own change time stands in; without
// a constraint nothing expires.
TEST_F(PasswordConstraint, WithoutASetTimeOrConstraint)
{
    // The first note is taken before a constraint exists. Even a password set at second 1 has not
    // expired, and the days left are -1.
    EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                  Note(std::to_string(HSystemLogic::IsPasswordExpired(1, false)) + " " +
                       std::to_string(HSystemLogic::GetPasswordDaysLeft(1)) + " " +
                       std::to_string(HSystemLogic::HasPasswordExpiration()));
                  system.ReopenMainStoreForWriting();
                  system.admin = system.formPost = true;
                  // The constraint changes in this same request, so its own time gives ten full
                  // days and the begun one: 11. An alert span of 0 means no alert, even for a
                  // password set at second 1.
                  HSystemLogic::SetPasswordConstraint(false, 0, 10, 0);
                  Note(std::to_string(HSystemLogic::GetPasswordDaysLeft(0)) + " " +
                       std::to_string(HSystemLogic::IsPasswordAlertDue(1, false)) + " " +
                       std::to_string(HSystemLogic::HasPasswordExpiration()));
              }),
              0);
    EXPECT_EQ(Notes(), "0 -1 0\n11 0 1\n");
}
