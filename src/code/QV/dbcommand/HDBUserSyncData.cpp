// The user sync documents (see HDBUserSyncData.h).
#include "QV/dbcommand/HDBUserSyncData.h"

#include <cstdio>

#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

constexpr int kNotXml = 11002;
constexpr int kBadDocument = 11015;

void Open(HXPathDocument& document, const std::string& xml, const char* root)
{
    // A document type can be asked about only once the parse has succeeded, so the order of the
    // two tests matters. Both failures give the same code.
    if (!document.Parse(HBasicString<>(xml.c_str(), static_cast<int>(xml.size()))) || document.HasDocumentType())
        HTHROW(HServerException, kNotXml);
    if (document.Count(root) != 1)
        HTHROW(HServerException, kBadDocument);
}

// The text of the one node the path selects; empty for none or several.
std::string Text(HXPathDocument& document, const std::string& path)
{
    HBasicString<> out;
    return document.GetText(path.c_str(), out) ? std::string(out.GetText()) : std::string();
}

// Item("users/user", 2, "name") gives "/users/user[2]/name". XPath positions start at 1, which is
// why the loops below do too.
std::string Item(const char* list, size_t index, const char* name)
{
    char path[96];
    std::snprintf(path, sizeof path, "/%s[%zu]/%s", list, index, name);
    return path;
}

} // namespace

void HDBUserSyncData::ParseUsers(const std::string& xml)
{
    HXPathDocument document;
    Open(document, xml, "/users");
    const int count = document.Count("/users/user");
    if (count < 1)
        HTHROW(HServerException, kBadDocument);
    // Entries collect in a local list that replaces users only at the end, so a document refused
    // halfway leaves the earlier users in place.
    std::vector<HDBUserSyncUser> parsed;
    for (size_t i = 1; i <= static_cast<size_t>(count); ++i) {
        HDBUserSyncUser user;
        user.foreignKey = Text(document, Item("users/user", i, "foreign_key"));
        user.name = Text(document, Item("users/user", i, "name"));
        // Text is also empty when an element occurs twice, so a doubled foreign key or name is
        // refused like a missing one. Password and email may be empty.
        if (user.foreignKey.empty() || user.name.empty())
            HTHROW(HServerException, kBadDocument);
        user.password = Text(document, Item("users/user", i, "password"));
        user.email = Text(document, Item("users/user", i, "email"));
        const std::string groups = "/users/user[" + std::to_string(i) + "]/groups/group";
        const int groupCount = document.Count(groups.c_str());
        // Every group element adds a key, even an empty one, so groupKeys has as many entries as
        // the user has group elements.
        for (int g = 1; g <= groupCount; ++g)
            user.groupKeys.push_back(Text(document, groups + "[" + std::to_string(g) + "]"));
        parsed.push_back(std::move(user));
    }
    users = std::move(parsed);
}

void HDBUserSyncData::ParseGroups(const std::string& xml)
{
    HXPathDocument document;
    Open(document, xml, "/groups");
    const int count = document.Count("/groups/group");
    std::vector<HDBUserSyncGroup> parsed;
    // A count below zero is treated as none; cast directly to size_t it would become a huge loop
    // limit.
    for (size_t i = 1; i <= static_cast<size_t>(count > 0 ? count : 0); ++i) {
        HDBUserSyncGroup group;
        group.foreignKey = Text(document, Item("groups/group", i, "foreign_key"));
        group.name = Text(document, Item("groups/group", i, "name"));
        if (group.foreignKey.empty() || group.name.empty())
            HTHROW(HServerException, kBadDocument);
        parsed.push_back(std::move(group));
    }
    groups = std::move(parsed);
}
