// Search conditions on a record's comments (its child "Comments", a
// "HDBRecordComments" list): a positive test holds when any comment's text
// passes it, so a record without comments passes none; the empty condition
// tells records without comments from those with some.
#pragma once

#include <cstdint>

#include "QVObject/db/search/DBSearchCondition.h"
#include "TXTools/strings/HBasicString.h"

class HDBRecordCommentSearchCondition : public HDBSearchCondition {
public:
    HDBRecordCommentSearchCondition(const char* text, int32_t code, bool normalize);
    // "NC" and "NE" are the negations of "CO" and "EQ"; codes above 7 never match.
    int Match(HObject* record) override;

    virtual bool Equals(HObject* record);
    virtual bool Contains(HObject* record);
    virtual bool StartsWith(HObject* record);
    virtual bool NotStartsWith(HObject* record) { return !StartsWith(record); }
    virtual bool EndsWith(HObject* record);
    virtual bool NotEndsWith(HObject* record) { return !EndsWith(record); }

private:
    // Some comment's text, folded when fuzzy, passes the test.
    template <class Test>
    bool AnyComment(HObject* record, Test test);

    HBasicString<> m_text;
    int32_t m_code;
    bool m_normalize;
};

// "EQ": the record has no comment; "NE": it has at least one.
class HDBEmptyRecordCommentSearchCondition : public HDBSearchCondition {
public:
    explicit HDBEmptyRecordCommentSearchCondition(int32_t code) : m_code(code) {}
    int Match(HObject* record) override;

private:
    int32_t m_code;
};

HDBSearchCondition* CreateRecordCommentSearchCondition(const char* text, int32_t code, bool normalize);
HDBSearchCondition* CreateEmptyRecordCommentSearchCondition(int32_t code);
