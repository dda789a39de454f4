// Store paths below the data folder, and the names that must not get one.
#include "objects/store/DatabasePath.h"

#include <gtest/gtest.h>

#include "TXTools/files/UserDirectory.h"

namespace {

TEST(DatabasePathTest, NamesBecomePathsBelowTheDataFolderOnly)
{
    // Both settings are global and outlive the test, so it sets them again at its end for whatever
    // runs next.
    SetUserDirectory("/srv/qv");
    SetDataFolderName("tx5/data");
    struct Case {
        const char* name;
        uint32_t id;
        const char* extension;
        const char* path;  // null: refused
    };
    // Id 0 adds no number, while any other id becomes the file name inside a folder called name. A
    // null or empty extension gives "odbx", and a backslash counts as a slash. Two dots are
    // refused only as a whole path part, so "a..b" passes and "message/../../x" does not.
    const Case cases[] = {
        {"message", 0, nullptr, "/srv/qv/tx5/data/message.odbx"},
        {"personal", 12, "", "/srv/qv/tx5/data/personal/12.odbx"},
        {"db", 4294967295u, "dbmx", "/srv/qv/tx5/data/db/4294967295.dbmx"},
        {"message\\message3", 0, nullptr, "/srv/qv/tx5/data/message/message3.odbx"},
        {"a..b", 0, nullptr, "/srv/qv/tx5/data/a..b.odbx"},
        {"", 5, nullptr, nullptr},
        {nullptr, 0, nullptr, nullptr},
        {"..", 3, nullptr, nullptr},
        {"../../etc/passwd", 0, nullptr, nullptr},
        {"message/../../x", 0, nullptr, nullptr},
        {"..\\x", 0, nullptr, nullptr},
        {"/etc/passwd", 0, nullptr, nullptr},
        {"\\etc\\x", 0, nullptr, nullptr},
        {"message", 0, "odbx/../../../x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " " + std::to_string(c.id) + " " +
                     (c.extension ? c.extension : "(null)"));
        // The old text shows that a refusal empties out, so no caller goes on with a stale path.
        HBasicString<> out("previous");
        EXPECT_EQ(MakeDatabasePath(out, c.name, c.id, c.extension), c.path != nullptr);
        EXPECT_STREQ(out.GetText(), c.path ? c.path : "");
    }
    SetUserDirectory(nullptr);
    SetDataFolderName("data");
}

}  // namespace
