// The paging of the folder element searches as a model sees it: the walk
// is a list of positions (folder, position in it, the hit's label or none),
// and a page starts at the first hit at or after Head in the folder HFID,
// holds Rows hits, ends where the next hit is (Next/NFID) and looks back to
// the first of the Rows hits before it (Prev/PFID).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HElementSearchCollection.h"
#include "ValueMakers.h"

struct ElementStep {
    uint32_t folder;
    int32_t position;
    std::string hit;  // empty: no hit
};

struct ElementPage {
    std::vector<std::string> hits;
    int32_t prev = -1, pfid = 0, next = -1, nfid = 0;

    std::string Describe() const
    {
        std::string text = "hits";
        for (const std::string& hit : hits)
            text += " " + hit;
        return text + " prev " + std::to_string(prev) + "/" + std::to_string(pfid) + " next " + std::to_string(next) +
               "/" + std::to_string(nfid);
    }
};

// hfid 0: any folder; when the start folder has no hit at or after head,
// the page starts at the first hit of the folders after it.
inline ElementPage ModelElementPage(const std::vector<ElementStep>& steps, int32_t rows, int32_t head, int32_t hfid)
{
    ElementPage page;
    std::vector<const ElementStep*> before;
    size_t start = steps.size();
    bool reached = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ElementStep& step = steps[i];
        if (i > 0 && steps[i - 1].folder != step.folder && reached && head != -1)
            head = 0;
        reached = reached || hfid <= 0 || step.folder == static_cast<uint32_t>(hfid);
        if (step.hit.empty())
            continue;
        if (rows <= 0 || head == -1 || (reached && step.position >= head)) {
            start = i;
            break;
        }
        before.push_back(&step);
    }
    if (!before.empty() && start < steps.size()) {
        const ElementStep* first = before[before.size() - std::min(before.size(), static_cast<size_t>(rows))];
        page.prev = first->position;
        page.pfid = static_cast<int32_t>(first->folder);
    }
    for (size_t i = start; i < steps.size(); ++i) {
        if (steps[i].hit.empty())
            continue;
        if (rows > 0 && page.hits.size() == static_cast<size_t>(rows)) {
            page.next = steps[i].position;
            page.nfid = static_cast<int32_t>(steps[i].folder);
            break;
        }
        page.hits.push_back(steps[i].hit);
    }
    return page;
}

// The search items' property names replaced by these.
inline void ReplaceSearchFields(HSearchItems& items, const std::vector<std::string>& fields)
{
    while (items.GetCount() > 0)
        items.RemoveEqual(*items.GetIterator()->GetNext());
    for (const std::string& field : fields)
        items.Add(TextValue(field.c_str()));
}

inline std::string JoinWords(const std::vector<std::string>& words, const std::string& separator = " ")
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

// The search's fields replaced by these, and its text by the words joined
// with spaces; then the paging settings the model reads.
inline void SetSearchAndPage(HElementSearchCollection& search, const std::vector<std::string>& fields,
                             const std::vector<std::string>& words, int32_t rows, int32_t head, int32_t hfid)
{
    ReplaceSearchFields(search.GetSearchItems(), fields);
    search.SetProperty("SearchText", TextValue(JoinWords(words).c_str()));
    search.SetProperty("Rows", IntegerValue(rows));
    search.SetProperty("Head", IntegerValue(head));
    search.SetProperty("HFID", IntegerValue(hfid));
}

// The page the search lists, each hit by its label.
template <class Label>
ElementPage ReadElementPage(HElementSearchCollection& search, Label label)
{
    ElementPage page;
    for (HIterator* it = search.GetIterator(); it->HasNext();)
        page.hits.push_back(label(it->GetNext()));
    page.prev = search.GetProperty("Prev")->GetInt();
    page.pfid = search.GetProperty("PFID")->GetInt();
    page.next = search.GetProperty("Next")->GetInt();
    page.nfid = search.GetProperty("NFID")->GetInt();
    return page;
}

// The model's text match: ASCII letters folded, every other byte exact.
inline bool ContainsFolded(std::string value, std::string word)
{
    for (std::string* s : {&value, &word})
        for (char& c : *s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return value.find(word) != std::string::npos;
}

inline std::string DescribeSearch(const std::vector<std::string>& fields, const std::vector<std::string>& words)
{
    std::string text = "fields";
    for (const std::string& field : fields)
        text += " " + field;
    text += " words";
    for (const std::string& word : words)
        text += " " + word;
    return text;
}
