// The local files of the online template catalogue as its service (or a
// damaged download) may leave them: any bytes as the three CSV files and
// the two pages. Loading the catalogue into a session either succeeds or
// is refused with an exception of the system; a loaded catalogue has one
// position per template, each template its number and five non-empty
// texts, every position found and the next one refused with 13960, and
// every category's templates named by number. A search answers, in
// catalogue order, exactly the templates whose sheet name or abstract
// holds each word. A page either is refused or comes back through the
// sanitizer with no script left in it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HPersist.h"

namespace {

std::unique_ptr<MemoryStore>& Session()
{
    static std::unique_ptr<MemoryStore> session;
    return session;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterBTreeApplicationClasses();
    RegisterDatabaseClasses();
    SetUserDirectory((ScratchFolder() + "/").c_str());
    GetDBOnlineCatalogueHooks().sessionRoot = []() -> HObject* { return dynamic_cast<HObject*>(Session()->GetRoot()); };
}

std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

std::vector<HObject*> Members(HObject* list)
{
    std::vector<HObject*> members;
    auto* collection = InterfaceOf<HCollection>(list);
    for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();)
        members.push_back(walk->GetNext());
    return members;
}

// The words of a search text: split at blanks and ideographic spaces.
std::vector<std::string> Words(std::string text)
{
    const std::string wide = "\xE3\x80\x80";
    for (size_t at; (at = text.find(wide)) != std::string::npos;)
        text.replace(at, wide.size(), " ");
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
        words.push_back(text.substr(start, blank - start));
    words.push_back(text.substr(start));
    return words;
}

void CheckCatalogue(HObject* catalogue, const std::string& search)
{
    const std::vector<HObject*> entries = Members(catalogue->GetObject("DBs"));
    auto* positions = InterfaceOf<HVector>(catalogue->GetObject("ToDBID"));
    FUZZ_CHECK(positions && positions->GetCount() == static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(FindCatalogueEntry(static_cast<int32_t>(i)) == entries[i]);
        for (const char* name : {"SheetName", "Abstract", "IconPath", "DetailPagePath", "DBMPath"})
            FUZZ_CHECK(!TextOf(entries[i], name).empty());
    }
    for (int32_t beyond : {-1, static_cast<int32_t>(entries.size())}) {
        int code = 0;
        try {
            FindCatalogueEntry(beyond);
        } catch (const HToolsException& e) {
            code = e.GetCode();
        }
        FUZZ_CHECK(code == 13960);
    }
    for (HObject* top : Members(catalogue->GetObject("Categories"))) {
        std::vector<HObject*> categories{top};
        for (HObject* sub : Members(top->GetObject("SubCategories")))
            categories.push_back(sub);
        for (HObject* category : categories) {
            FUZZ_CHECK(!TextOf(category, "Name").empty());
            auto* numbers = InterfaceOf<HVector>(category->GetObject("DBs"));
            for (int32_t i = 0; numbers && i < numbers->GetCount(); ++i)
                FUZZ_CHECK(numbers->GetAt(i)->GetTag() == HValue::kInteger);
        }
    }
    std::vector<int32_t> found;
    SearchCatalogue(search.c_str(), found);
    std::vector<int32_t> expected;
    if (!search.empty()) {
        const std::vector<std::string> words = Words(search);
        for (HObject* entry : entries) {
            const std::string sheet = TextOf(entry, "SheetName");
            const std::string abstract = TextOf(entry, "Abstract");
            const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                return sheet.find(word) != std::string::npos || abstract.find(word) != std::string::npos;
            });
            if (all)
                expected.push_back(entry->GetProperty("No")->GetInt());
        }
    }
    FUZZ_CHECK(found == expected);
}

void CheckPage(const char* name)
{
    std::string html;
    bool read = false;
    try {
        read = ReadCataloguePage(name, html);
    } catch (const HException&) {
        return;
    }
    if (!read)
        return;
    std::string lower(html);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    FUZZ_CHECK(lower.find("<script") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    FuzzInput input(data, size);
    const std::string search = input.TakePart();
    HBasicString<> path;
    for (const char* name : {"category.csv", "category_db_map.csv", "dblist.csv", "list.html", "terms_of_use.html"}) {
        const std::string text = input.TakePart();
        GetCatalogueFilePath(path, name);
        WriteWholeFile(path.GetText(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    Session() = std::make_unique<MemoryStore>();
    Session()->Create("", 3, nullptr);
    bool loaded = false;
    try {
        LoadCatalogue();
        loaded = true;
    } catch (const HException&) {
        // A short template row is an invalid argument, the rest the
        // catalogue's own codes.
    }
    if (loaded)
        CheckCatalogue(GetSessionCatalogue(), search);
    CheckPage("list.html");
    CheckPage("terms_of_use.html");
    Session()->Close(nullptr);
    Session().reset();
    return 0;
}
