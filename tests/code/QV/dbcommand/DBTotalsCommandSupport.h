// Test fixture of the totaling and graph command objects: the index fixture's
// database "Orders" (a title and an amount per record, real record sets),
// its design right held by the owner only, and calls as a page makes them,
// with the request parameters set for the one call.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DBCommandCallSupport.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HArgs.h"

// Every store's change count, to show that a refused call wrote nothing.
inline std::vector<uint64_t> StoreChangeCounts(HSQLiteDatabase& main,
                                               std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>>& stores)
{
    std::vector<uint64_t> counts{main.GetChangeCount()};
    for (auto& [id, kept] : stores)
        counts.push_back(kept->GetChangeCount());
    return counts;
}

// "fid expr text" of each condition of the draft's group, or "(no draft)"
// when the acting user may not read the draft.
inline std::vector<std::string> DraftConditionTexts(const std::string& key, const char* group)
{
    HDBSearchDraft draft;
    std::vector<std::string> out;
    if (!draft.LoadRead(key.c_str()))
        return {"(no draft)"};
    HCollection* items = InterfaceOf<HCollection>(draft.GetObject(group));
    for (HIterator* walk = items ? items->GetIterator() : nullptr; walk && walk->HasNext();) {
        auto* item = dynamic_cast<HDBSearchDraftCondition*>(walk->GetNext());
        // One at a time: a number's text lives in a buffer the next one reuses.
        std::string shown = item->GetFID().GetString();
        shown += std::string(" ") + item->GetExpr().GetString();
        shown += std::string(" ") + item->GetText().GetString();
        out.push_back(shown);
    }
    return out;
}

class DBTotalsCommandTest : public DBIndexUpkeepTest {
protected:
    using Parameters = std::vector<std::pair<std::string, HValue>>;

    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        As(owner);
    }

    static HValue Int(int32_t n) { return HValue().SetInt(n); }
    static HValue Str(const char* text) { return HValue().SetString(text); }
    static HValue Id(uint32_t id) { return Int(static_cast<int32_t>(id)); }

    // The answer's text form: "(null)", "(object)", or "code <n>" when the
    // call threw.
    static std::string Call(HObject& command, const char* method, const Parameters& parameters = {},
                            const std::vector<HValue>& arguments = {}, HObject** object = nullptr)
    {
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue() = value;
        const std::string answer = CallAnswerOrCode(command, method, arguments, object);
        for (const auto& [name, value] : parameters)
            while (GetRequestArgs().Remove(name.c_str())) {
            }
        return answer;
    }

    // What a guest gets from each method, checked to be the same in every
    // spelling; unknown names answer null; no store changes.
    std::vector<std::string> GuestAnswersInAnyCase(HObject& command, const std::vector<const char*>& names,
                                                   const Parameters& parameters, const std::vector<HValue>& arguments)
    {
        As(nullptr);
        const auto before = StoreChangeCounts(main, stores);
        std::vector<std::string> answers;
        for (const char* name : names) {
            std::vector<std::string> spelled;
            for (const std::string& spelling : NameSpellings(name))
                spelled.push_back(Call(command, spelling.c_str(), parameters, arguments));
            EXPECT_EQ(spelled[1], spelled[0]) << name;
            EXPECT_EQ(spelled[2], spelled[0]) << name;
            answers.push_back(spelled[0]);
        }
        for (const char* unknown : {"NoSuchMethod", "", "Addx"})
            EXPECT_EQ(Call(command, unknown, parameters), "(null)") << unknown;
        EXPECT_EQ(StoreChangeCounts(main, stores), before) << "a call as a guest changed a store";
        As(owner);
        return answers;
    }

    struct Change {
        const char* method;
        Parameters parameters;
    };
    // Each change refused to a guest, to a user without the design right and
    // to the owner by GET or without the form key, with no store changed.
    void ExpectChangesRefused(HObject& command, const std::vector<Change>& changes)
    {
        struct Actor {
            const char* name;
            HObject* user;
            bool formPost;
            const char* answer;
        };
        for (const Change& change : changes) {
            for (const Actor& actor : {Actor{"guest", nullptr, true, "code 10102"},
                                       Actor{"second", second, true, "code 13776"},
                                       Actor{"owner by GET", owner, false, "code 14011"},
                                       Actor{"guest by GET", nullptr, false, "code 14011"}}) {
                As(actor.user);
                system.formPost = actor.formPost;
                const auto before = StoreChangeCounts(main, stores);
                EXPECT_EQ(Call(command, change.method, change.parameters), actor.answer)
                    << change.method << " as " << actor.name;
                EXPECT_EQ(StoreChangeCounts(main, stores), before) << change.method << " as " << actor.name;
                system.formPost = true;
            }
        }
        As(owner);
    }

    // Records by title with amounts; the creator alternates owner, second.
    void InsertOrders(int count)
    {
        const char* titles[] = {"north", "south", "east"};
        for (int n = 0; n < count; ++n)
            Insert(n % 2 ? second : owner, TextValue(titles[n % 3]), HValue().SetInt(n % 7));
    }
};

