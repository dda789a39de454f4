// The read rules of stored files and objects (see StoredReadRules.h).
#include "QV/system/root/StoredReadRules.h"

#include <algorithm>
#include <map>

#include "TXTools/strings/DecimalDWord.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Makes "Message" and "message" the same key in the store rules.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

// The map is built on first use, so rules can be bound during program start whatever the order of
// initialization.
std::map<std::string, StoredFileReadRule>& FileRules()
{
    static std::map<std::string, StoredFileReadRule> rules;
    return rules;
}

std::map<std::string, StoredObjectReadRule, NoCaseLess>& ObjectRules()
{
    static std::map<std::string, StoredObjectReadRule, NoCaseLess> rules;
    return rules;
}

// A second rule for the same name replaces the first; a null one erases the entry, which puts the
// name back under the administrator default.
template <class Rules, class Rule>
void SetRule(Rules& rules, const char* name, Rule rule)
{
    if (rule)
        rules[name] = rule;
    else
        rules.erase(name);
}

bool IsGuest()
{
    return GetGeneralSystem()->GetLoginUser() == nullptr;
}

bool IsAdministrator()
{
    return GetGeneralSystem()->IsAdmin();
}

// The parts "Personal/./12" and "/a.txt" give "Personal", "12", "a.txt". A component never runs on
// from one part into the next. ".." is kept, so that MayReadStoredFile can see and refuse it.
std::vector<std::string> StoredFilePath(const HStringArray& parts)
{
    std::vector<std::string> path;
    for (int32_t i = 0; i < parts.GetSize(); ++i) {
        std::string component;
        // The terminator is handled like a '/', so the last component is stored before the loop
        // ends.
        for (const char* c = parts.GetAt(i).GetText();; ++c) {
            if (*c && *c != '/') {
                component += *c;
                continue;
            }
            if (!component.empty() && component != ".")
                path.push_back(component);
            component.clear();
            if (!*c)
                break;
        }
    }
    return path;
}

} // namespace

void SetStoredFileReadRule(const char* area, StoredFileReadRule rule)
{
    SetRule(FileRules(), area, rule);
}

void SetStoredObjectReadRule(const char* store, StoredObjectReadRule rule)
{
    SetRule(ObjectRules(), store, rule);
}

bool MayReadStoredFile(const HStringArray& parts)
{
    const std::vector<std::string> path = StoredFilePath(parts);
    // A climbing path names no stored file (the path makers refuse it), and
    // a rule that reads its first folders would judge the wrong owner.
    if (IsGuest() || path.empty() || std::find(path.begin(), path.end(), "..") != path.end())
        return false;
    const auto found = FileRules().find(path.front());
    // Where a rule exists, its answer is final, for an administrator too; the administrator test
    // applies only to areas without one.
    return found != FileRules().end() ? found->second(path) : IsAdministrator();
}

bool MayReadStoredObject(const char* store, HObject* object, uint32_t storeId)
{
    if (IsGuest() || !object || !store)
        return false;
    // The guest and null checks come first, so a rule is called only with a logged-in user and a
    // real object.
    const auto found = ObjectRules().find(store);
    return found != ObjectRules().end() ? found->second(object, storeId) : IsAdministrator();
}

uint32_t StoredFileEntryID(const std::vector<std::string>& path)
{
    uint32_t id = 0;
    // Writing the number back and comparing refuses other spellings: "12" gives 12, but "012"
    // gives 0. Since 0 also means no entry, an id of 0 cannot be told from a refusal.
    if (path.size() != 2 || !ParseDecimalDWord(path[1].c_str(), id) || path[1] != std::to_string(id))
        return 0;
    return id;
}
