// The database application's command objects called as a page calls them,
// on the database fixture's real stores: the request parameters of one call
// (cleared before each), the answer's text form or the code it threw, and
// the checks every class shares: its names in any letter case, too few
// arguments, and the posted form that changing methods require.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DBCommandCallSupport.h"
#include "QV/command/HCommandBase.h"
#include "command/CommandDispatchCheck.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HSystemServices.h"
#include "objects/store/DatabasePath.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HArgs.h"

// What the program bound at start and the database fixtures replace for a
// test: kept when the fixture is made, put back when it is gone, so that
// the tests of the program that follow in this binary find it.
class ProgramStateKeeper {
public:
    ProgramStateKeeper()
        : m_shellHooks(GetDBShellHooks()), m_catalogueHooks(GetDBOnlineCatalogueHooks()), m_system(Current(&GetSystem)),
          m_server(Current(&GetServer)), m_userDirectory(GetUserDirectory().GetText() ? GetUserDirectory().GetText() : ""),
          m_dataFolder(GetDataFolderName())
    {
    }
    ~ProgramStateKeeper()
    {
        GetDBShellHooks() = m_shellHooks;
        GetDBOnlineCatalogueHooks() = m_catalogueHooks;
        SetSystem(m_system);
        SetServer(m_server);
        SetUserDirectory(m_userDirectory.empty() ? nullptr : m_userDirectory.c_str());
        SetDataFolderName(m_dataFolder.c_str());
    }

private:
    // The object the getter answers; null when there is none (it throws then).
    template <class Object>
    static Object* Current(Object* (*getter)())
    {
        try {
            return getter();
        } catch (...) {
            return nullptr;
        }
    }

    HDBShellHooks m_shellHooks;
    HDBOnlineCatalogueHooks m_catalogueHooks;
    HSystemServices* m_system;
    HServerServices* m_server;
    std::string m_userDirectory;
    std::string m_dataFolder;
};

inline void ClearRequestParameters()
{
    GetRequestArgs().DeleteAll();
}



class DBCommandFixture : private ProgramStateKeeper, public DBDesignRightTest {
protected:
    using Parameters = CommandParameters;

    void TearDown() override
    {
        ClearRequestParameters();
        DBDesignRightTest::TearDown();
    }

    static HValue Text(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }

    static std::string Call(HObject& command, const char* method, const Parameters& parameters = {},
                            const std::vector<HValue>& arguments = {})
    {
        return CallCommand(command, method, parameters, arguments);
    }

    // What the call wrote to standard output (the response of a method that
    // sends a file or writes to the page).
    std::string StandardOutput(const std::function<void()>& call)
    {
        const std::string path = scratch / "stdout";
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        call();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    struct MethodRow {
        const char* name;
        int minimum;
    };
    // Each name of the table reaches its own row whatever its letter case
    // and near misses reach none (the dispatcher's look-up), each expected
    // row has its minimum; each name answers the same in its own, lower and
    // upper case (with arguments enough for it, as a guest without the
    // posted form), one argument too few answers null to the owner, an
    // unknown name answers null, and none of the short calls changes a store.
    void ExpectEveryNameInAnyCase(HObject& command, const std::vector<MethodRow>& rows)
    {
        std::vector<DispatchRow> expected;
        for (const MethodRow& row : rows)
            expected.push_back({row.name, row.minimum});
        ExpectEveryRowFoundInAnyCase(command, expected);
        for (const MethodRow& row : rows) {
            const std::vector<std::string> spellings = NameSpellings(row.name);
            const std::vector<HValue> enough(static_cast<size_t>(row.minimum), Int(static_cast<int32_t>(did)));
            // Without the posted form every changing method refuses, so
            // the spellings meet the same state.
            As(nullptr);
            system.formPost = false;
            const std::string guest = Call(command, row.name, {}, enough);
            for (const std::string& spelling : spellings)
                EXPECT_EQ(Call(command, spelling.c_str(), {}, enough), guest) << spelling;
            system.formPost = true;
            As(owner);
            CommitAll();
            if (row.minimum > 0) {
                const std::vector<uint64_t> before = ChangeCounts();
                const std::vector<HValue> fewer(static_cast<size_t>(row.minimum - 1), Int(static_cast<int32_t>(did)));
                EXPECT_EQ(Call(command, spellings[2].c_str(), {}, fewer), "(null)") << row.name;
                EXPECT_FALSE(AnyStoreChanged(before)) << row.name;
            }
        }
        CommitAll();
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call(command, "NoSuchMethod", {}, {Int(static_cast<int32_t>(did))}), "(null)");
        EXPECT_EQ(Call(command, nullptr, {}, {}), "(null)");
        EXPECT_FALSE(AnyStoreChanged(before));
    }

    // A request that is no posted form with the session's key (a GET, or a
    // POST from another site) is refused with 14011, even for the owner, and
    // changes nothing.
    void ExpectFormPostRequired(const char* name, const std::function<std::string()>& call)
    {
        As(owner);
        CommitAll();
        system.formPost = false;
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(call(), "code 14011") << name;
        EXPECT_FALSE(AnyStoreChanged(before)) << name;
        system.formPost = true;
    }
};
