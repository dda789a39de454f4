// Test fixture of the totaling and graph command objects: the index fixture's
// database "Orders" (a title and an amount per record, real record sets),
// its design right held by the owner only, and calls as a page makes them,
// with the request parameters set for the one call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/DBIndexUpkeepTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QV/server/HCGIArgs.h"
#include "objects/model/HArgs.h"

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
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        std::string answer;
        try {
            const HValue* result = command.Call(method, args);
            if (result->GetTag() == HValue::kEmpty)
                answer = "(null)";
            else if (result->GetTag() == HValue::kObject) {
                answer = "(object)";
                if (object)
                    *object = result->GetObject();
            } else
                answer = result->GetString();
        } catch (const HToolsException& error) {
            answer = "code " + std::to_string(error.GetCode());
        } catch (int code) {
            answer = "code " + std::to_string(code);
        }
        for (const auto& [name, value] : parameters)
            while (GetRequestArgs().Remove(name.c_str())) {
            }
        return answer;
    }

    // Records by title with amounts; the creator alternates owner, second.
    void InsertOrders(int count)
    {
        const char* titles[] = {"north", "south", "east"};
        for (int n = 0; n < count; ++n)
            Insert(n % 2 ? second : owner, TextValue(titles[n % 3]), HValue().SetInt(n % 7));
    }
};

// Every store's change count, to show that a refused call wrote nothing.
inline std::vector<uint64_t> StoreChangeCounts(HSQLiteDatabase& main,
                                               std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>>& stores)
{
    std::vector<uint64_t> counts{main.GetChangeCount()};
    for (auto& [id, kept] : stores)
        counts.push_back(kept->GetChangeCount());
    return counts;
}
