// Search conditions on record comments (see DBSearchConditionComments.h).
#include "QVObject/db/search/DBSearchConditionComments.h"

#include <cstring>

#include "QVObject/db/comments/HDBRecordComments.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObject.h"

namespace {

// Tests a record by the texts of its comments, or by whether it has any comments. The factory
// functions pass a mask of codes along with the constructor arguments, and Match later picks the
// test by the stored code. The text tests go through AnyComment, which walks the comment list and
// stops at the first text that passes. Search text and comment text go through FoldedSearchText
// with the same flag, so both sides are compared in the same form.
constexpr uint32_t kCommentCodes = SearchCodeMask({0, 1, 2, 3, 4, 5, 6, 7});
constexpr uint32_t kEmptyCommentCodes = SearchCodeMask({6, 7});

} // namespace

HDBRecordCommentSearchCondition::HDBRecordCommentSearchCondition(const char* text, int32_t code, bool normalize)
    : m_text(FoldedSearchText(text, normalize)), m_code(code), m_normalize(normalize)
{
}

template <class Test>
bool HDBRecordCommentSearchCondition::AnyComment(HObject* record, Test test)
{
    HContainerList* comments = FindRecordComments(record);
    if (!comments)
        return false;
    const HContainerList::MemberList& members = comments->GetMembers();
    for (HContainerList::Position at = members.GetHeadPosition(); at; at = at->pNext) {
        // The list member supplies only an id; the comment object comes from GetByID and may be
        // null. Such a comment, like one without a "Comment" value, is tested as an empty text and
        // not skipped.
        HObject* comment = comments->GetByID(members.ItemAt(at)->GetID());
        const HValue* text = comment ? comment->GetProperty("Comment") : nullptr;
        if (test(FoldedSearchText(text ? text->GetString() : "", m_normalize)))
            return true;
    }
    return false;
}

// A negative code negates the answer for the whole record, not for one comment. With the comments
// "red" and "blue", "NC" with "red" gives 0, because one comment contains it, although "blue" does
// not.
int HDBRecordCommentSearchCondition::Match(HObject* record)
{
    switch (m_code) {
    case kSearchContains:
        return Contains(record) ? 1 : 0;
    case kSearchNotContains:
        return Contains(record) ? 0 : 1;
    case kSearchStartsWith:
        return StartsWith(record) ? 1 : 0;
    case kSearchNotStartsWith:
        return NotStartsWith(record) ? 1 : 0;
    case kSearchEndsWith:
        return EndsWith(record) ? 1 : 0;
    case kSearchNotEndsWith:
        return NotEndsWith(record) ? 1 : 0;
    case kSearchEquals:
        return Equals(record) ? 1 : 0;
    case kSearchNotEquals:
        return Equals(record) ? 0 : 1;
    default:
        return 0;
    }
}

bool HDBRecordCommentSearchCondition::Contains(HObject* record)
{
    return AnyComment(record, [&](const HBasicString<>& text) {
        // A text found at the very start has position 0, so 0 must count as a hit.
        return FindTextNoCase(text.GetText(), m_text.GetText(), -1, -1) >= 0;
    });
}

bool HDBRecordCommentSearchCondition::StartsWith(HObject* record)
{
    return AnyComment(record,
                      [&](const HBasicString<>& text) { return StartsWithNoCase(text.GetText(), m_text.GetText(), true); });
}

bool HDBRecordCommentSearchCondition::EndsWith(HObject* record)
{
    return AnyComment(record,
                      [&](const HBasicString<>& text) { return EndsWithNoCase(text.GetText(), m_text.GetText(), true); });
}

bool HDBRecordCommentSearchCondition::Equals(HObject* record)
{
    return AnyComment(record, [&](const HBasicString<>& text) { return StrICmp(text.GetText(), m_text.GetText()) == 0; });
}

int HDBEmptyRecordCommentSearchCondition::Match(HObject* record)
{
    HContainerList* comments = FindRecordComments(record);
    // A missing list and an empty list both count as no comments. Only the count matters here, so
    // a comment with a blank text still makes "NE" match.
    const bool none = !comments || comments->GetCount() == 0;
    if (m_code == kSearchEquals)
        return none ? 1 : 0;
    if (m_code == kSearchNotEquals)
        return none ? 0 : 1;
    return 0;
}

HDBSearchCondition* CreateRecordCommentSearchCondition(const char* text, int32_t code, bool normalize)
{
    // The code is passed twice: first to be checked against the mask, then as the constructor's
    // own argument.
    return MakeSearchConditionIfAccepted<HDBRecordCommentSearchCondition>(kCommentCodes, code, text, code, normalize);
}

HDBSearchCondition* CreateEmptyRecordCommentSearchCondition(int32_t code)
{
    return MakeSearchConditionIfAccepted<HDBEmptyRecordCommentSearchCondition>(kEmptyCommentCodes, code, code);
}
