// The search text and the search form's conditions of a request, run by
// the user list search over 24 stored users. Properties: the parse keeps
// only non-empty words cut from the text, never exactly one, and parsing
// its result again changes nothing; a search form's conditions are either
// all taken or none; the hits walked three rows at a time by HID and NID
// are, in order, the one page of every hit, and each of them passes
// HitTest, whichever of the text or the conditions decides (without either
// the list is paged unfiltered).
//
// Input: a byte of flags (bit 0 conditions instead of the text, bits 1-7
// the condition count), the search text up to a zero byte, then request
// text: name=value pairs joined by '&' ("OR", "IID<i>", "Text<i>",
// "Expr<i>").
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/admin/HUserSearch.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/access/HUsers.h"

namespace {

std::vector<std::string> Words(HSearch& search)
{
    std::vector<std::string> words;
    for (const HStringList::Node* word = search.GetWords().GetHeadPosition(); word; word = word->pNext)
        words.push_back(Text(word->item));
    return words;
}

void CheckParse(const std::string& text)
{
    HUserSearch search;
    search.SetProperty("SearchText", HValue().SetString(text.c_str()));
    const std::vector<std::string> words = Words(search);
    FUZZ_CHECK(words.size() != 1);
    for (const std::string& word : words) {
        FUZZ_CHECK(!word.empty());
        FUZZ_CHECK(text.find(word) != std::string::npos);
    }
    const std::string parsed = Text(search.GetSearchText());
    search.ParseSearchText();
    FUZZ_CHECK(Words(search) == words);
    FUZZ_CHECK(Text(search.GetSearchText()) == parsed);
}

std::vector<uint32_t> Walk(HUserSearch& search, std::vector<uint32_t>& all)
{
    std::vector<uint32_t> ids;
    // Without a text or a condition the list is paged as it is.
    const bool filters = !search.GetSearchText().IsEmpty() || search.GetConditionCount() > 0;
    for (HIterator* it = search.GetIterator(); it->HasNext();) {
        HObject* user = it->GetNext();
        FUZZ_CHECK(!filters || search.HitTest(user));
        ids.push_back(user->GetID());
    }
    all.insert(all.end(), ids.begin(), ids.end());
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string text = input.TakePart();
    const std::string request = input.TakeRest();
    // Only what the request can send: text without zero bytes.
    CheckParse(text);

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    StoreFuzzSystem system(store, "Quaden");
    auto* users = dynamic_cast<HContainerList*>(store.CreateObject(HUsers::kClassName));
    static_cast<HTarget*>(store.GetRoot())->SetObject("SystemUsers", users);
    static const char* const kTexts[] = {"a1", "b2 a1", "", "00", "2024/3/10", "7", "ＡＢ", "ab"};
    for (int i = 0; i < 24; ++i) {
        auto* user = dynamic_cast<HTarget*>(store.CreateObject("User"));
        users->AddTail(user);
        user->SetProperty("Name", kTexts[i % 8]);
        user->SetProperty("Mail", kTexts[(i / 2) % 8]);
        user->SetProperty("Yomi", HValue().SetInt(i % 5));
        user->SetProperty("NotifySmart", HValue().SetInt(i % 3 == 0));
        if (i % 4 == 0)
            user->SetProperty("LoginDate", HValue().SetDate(HDate{2024, 3, static_cast<uint8_t>(8 + i % 5)}));
        if (i == 0)
            system.user = user;
    }

    ArgumentsHost host;
    ReadRequestText(request, host.parameters);
    auto prepare = [&](int32_t rows) -> HUserSearch* {
        HUserSearch* search = GetUserSearch(users);
        for (const char* field : {"Name", "Mail", "NotifyMail", "Items"})
            search->GetSearchItems().Add(HValue().SetString(field));
        if ((flags & 1) == 0)
            search->SetProperty("SearchText", HValue().SetString(text.c_str()));
        else if (!search->SetFromArgs(flags >> 1, host.parameters))
            FUZZ_CHECK(search->GetConditionCount() == 0);
        search->SetProperty("Rows", HValue().SetInt(rows));
        return search;
    };
    std::vector<uint32_t> whole;
    Walk(*prepare(100), whole);
    std::vector<uint32_t> walked;
    int32_t hid = 0;
    for (int page = 0; page < 30; ++page) {
        HUserSearch* search = prepare(3);
        search->SetProperty("HID", HValue().SetInt(hid));
        Walk(*search, walked);
        hid = search->GetProperty("NID")->GetInt();
        if (hid == 0)
            break;
    }
    FUZZ_CHECK(walked == whole);
    return 0;
}
