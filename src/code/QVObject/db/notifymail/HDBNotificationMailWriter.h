// The texts of one notification mail: subject and body for every event
// kind (added, edited, deleted, bulk deleted and edited, re-lookup, CSV,
// copy, mail import, comment, worker assigned), with the record's contents,
// the comment and the access URLs. A writer serves one recipient: the
// fields it lists and the field placeholders of the subject are only those
// the caller found that recipient may read (SetReadableFields); without
// that call no field value is written at all.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class HDBField;
class HDBNotificationCondition;
class HObject;
class HValue;

// One field value as mail text, by the field's type.
class HDBMailRecordValueGenerator {
public:
    explicit HDBMailRecordValueGenerator(HObject* inner) : m_inner(inner) {}
    virtual ~HDBMailRecordValueGenerator() = default;
    // Valid until the next call on this generator.
    virtual const std::string& GetValueText(HObject* record, HDBField* field);
    virtual const std::string& GetValueTextOf(const HValue& value, HDBField* field);

protected:
    // A relative date expression stored as text ("Today" ...).
    virtual std::string FormatDateExpression(const char* name);
    HObject* m_inner;
    std::string m_result;
};

// The day-span expression of a notification condition too.
class HDBNotificationMailRecordValueGenerator : public HDBMailRecordValueGenerator {
public:
    HDBNotificationMailRecordValueGenerator(HObject* inner, HDBNotificationCondition& condition)
        : HDBMailRecordValueGenerator(inner), m_condition(condition)
    {
    }

protected:
    std::string FormatDateExpression(const char* name) override;

private:
    HDBNotificationCondition& m_condition;
};

class HDBNotificationMailWriter {
public:
    enum Kind : int32_t {
        kAdded = 0,
        kEdited = 1,
        kDeleted = 2,
        kBulkDeleted = 3,
        kBulkEdited = 4,
        kReLookup = 5,
        kCSVImported = 6,
        kCopied = 7,
        kMailImported = 8,
        kCommentAdded = 9,
        kWorkerAssigned = 10,
    };

    HDBNotificationMailWriter(int32_t kind, HDBNotificationCondition& condition);

    void SetDatabaseID(uint32_t did) { m_did = did; }
    void SetRecordNumber(int32_t number) { m_number = number; }
    void SetFieldID(uint32_t fid) { m_fid = fid; }
    void SetRelationID(uint32_t id) { m_relationID = id; }
    void SetSourceDatabaseID(uint32_t did) { m_sourceDID = did; }
    void SetCount(int32_t count) { m_count = count; }
    void SetReplacedText(const std::string& text) { m_replaced = text; }
    void SetReplacementText(const std::string& text) { m_replacement = text; }
    void SetChange(bool change) { m_change = change; }
    void SetCommentID(uint32_t id) { m_commentID = id; }
    void SetAssigneeID(uint32_t id) { m_assigneeID = id; }
    // 0: the ordinary link form; a user: that user's personal link.
    void SetLinkUserID(uint32_t id) { m_linkUserID = id; }
    // The fields the recipient may read, in the condition's order.
    void SetReadableFields(const std::vector<uint32_t>& listed, const std::set<uint32_t>& readable)
    {
        m_listed = listed;
        m_readable = readable;
    }

    int32_t GetKind() const { return m_kind; }
    int32_t GetConditionType();
    // Null for a kind without name.
    const char* GetKindName();

    std::string MakeSubject();
    std::string MakeBody();
    std::string FormatEventText();
    std::string FormatURLText();
    std::string FormatRecordContents();
    std::string FormatCommentContent();

private:
    std::string GetApplicationName();
    std::string GetRecordWord();
    std::string FormatActorText();
    std::string RecordLine(const char* format);
    std::string FormatBulkEditedText();
    std::string FormatReLookupText();
    std::string FormatCopiedText();
    std::string FormatRecordValueText();
    std::string FormatFieldUpdatedText();
    std::string FormatCommentAddedText();
    std::string FormatAssignedText();
    std::string ConditionValueText();
    HObject* Inner();
    HObject* Record();
    HObject* Comment();
    HDBField* Field(uint32_t fid);
    uint32_t EventFieldID();

    int32_t m_kind;
    HDBNotificationCondition& m_condition;
    uint32_t m_did = 0;
    int32_t m_number = 0;
    uint32_t m_fid = 0, m_relationID = 0, m_sourceDID = 0;
    int32_t m_count = 0;
    std::string m_replaced, m_replacement;
    bool m_change = false;
    uint32_t m_commentID = 0, m_assigneeID = 0, m_linkUserID = 0;
    std::vector<uint32_t> m_listed;
    std::set<uint32_t> m_readable;
};

// "\r\n" becomes one blank, then every other CR and LF; with maxChars > 0
// cut to that many characters, "..." appended when dots and it was longer.
std::string OneLine(const std::string& text, size_t maxChars, bool dots);
