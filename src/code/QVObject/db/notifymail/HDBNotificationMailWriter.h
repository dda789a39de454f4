// The texts of one notification mail: subject and body for every event
// kind (added, edited, deleted, bulk deleted and edited, re-lookup, CSV,
// copy, mail import, comment, worker assigned), with the record's contents,
// the comment and the access URLs. HDBMailWriter holds the rules of the
// texts; a concrete writer supplies the data: HDBNotificationMailWriter
// from a stored condition and the event, HDBPreviewMailWriter
// (HDBPreviewMailWriter.h) from the edit form. A writer serves one
// recipient: the fields it lists and the field placeholders of the subject
// are only those that recipient may read (IsFieldShown), and the comment
// only when he may read comments; the notification writer shows neither
// until the caller says so (SetReadableFields, SetCommentReadable).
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
    // A non-empty value by its field's type.
    std::string FormatValue(const HValue& value, HDBField& field);
    // Empty for a field that shows no unit.
    std::string FormatTimeSpan(int32_t seconds, HDBField& field);
    // By the calculation's result kind; empty for none.
    std::string FormatTimeCalc(const HValue& value, HDBField& field);
    // An AppAddress or AppFile value: a name kept as text, else the
    // company's "LongName" or the file's "Subject" (its "FileName" when that
    // is empty) where the logged-in user may read it.
    std::string FormatApplicationItem(const HValue& value, int32_t type);
    // The looked-up field's text of the related record; empty when the
    // relation cannot be used or no related record is found.
    const std::string& FormatRelation(HDBField& field, HObject* record);
    HObject* m_inner;
    std::string m_result;

private:
    int m_relationDepth = 0;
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

// The rules of the texts over the data a concrete writer supplies.
class HDBMailWriter {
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

    virtual std::string MakeSubject();
    virtual std::string MakeBody();
    // The parts the editor previews.
    virtual std::string MakeEventText() { return FormatEventText(); }
    virtual std::string MakeURLText() { return FormatURLText(); }
    virtual std::string MakeCommentText() { return FormatCommentContent(); }

    // Null for a kind without name.
    const char* GetKindName();
    std::string FormatEventText();
    std::string FormatURLText();
    virtual std::string FormatRecordContents();
    virtual std::string FormatCommentContent();

    // The data of the texts.
    virtual std::string GetSubjectTemplate() = 0;
    virtual bool IsEventShown() = 0;
    virtual bool IsURLShown() = 0;
    virtual bool IsRecordShown() = 0;
    virtual bool IsCommentShown() = 0;
    virtual std::vector<uint32_t> GetListedFields() = 0;
    virtual std::string GetFooter() = 0;
    virtual uint32_t GetDatabaseID() = 0;
    virtual int32_t GetRecordNumber() = 0;
    // The condition's field for the value and field kinds, else the event's.
    virtual uint32_t GetFieldID() = 0;
    virtual uint32_t GetRelationID() = 0;
    virtual uint32_t GetSourceDatabaseID() = 0;
    virtual int32_t GetCount() = 0;
    virtual std::string GetReplacedText() = 0;
    virtual std::string GetReplacementText() = 0;
    virtual std::string GetConditionValueText() = 0;
    virtual int32_t GetOperatorCode() = 0;
    virtual bool IsChange() = 0;
    virtual uint32_t GetCommentID() = 0;
    virtual uint32_t GetAssigneeID() = 0;
    // 0: the ordinary link form; a user: that user's personal link.
    virtual uint32_t GetLinkUserID() = 0;
    virtual int32_t GetKind() = 0;
    virtual int32_t GetConditionType() = 0;
    // Whether the recipient may be shown that field of the record.
    virtual bool IsFieldShown(HObject* record, uint32_t fid) = 0;

protected:
    ~HDBMailWriter() = default;
    virtual std::string FormatCommentAddedText();
    std::string GetApplicationName();
    std::string GetRecordWord();
    std::string FormatActorText();
    std::string RecordLine(const char* format);
    std::string FormatBulkEditedText();
    std::string FormatReLookupText();
    std::string FormatCopiedText();
    std::string FormatRecordValueText();
    std::string FormatFieldUpdatedText();
    std::string FormatAssignedText();
    // The listed fields' block over the record.
    std::string FormatRecordContentsOf(HObject* record);
    bool IsRecordKind();
    HObject* Inner();
    HObject* Record();
    HObject* Comment();
    HDBField* Field(uint32_t fid);
};

class HDBNotificationMailWriter : public HDBMailWriter {
public:
    HDBNotificationMailWriter(int32_t kind, HDBNotificationCondition& condition);
    virtual ~HDBNotificationMailWriter() = default;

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
    void SetLinkUserID(uint32_t id) { m_linkUserID = id; }
    // Whether the recipient may read the database's comments: the comment
    // block is shown only then.
    void SetCommentReadable(bool readable) { m_commentReadable = readable; }
    // The fields the recipient may read, in the condition's order.
    void SetReadableFields(const std::vector<uint32_t>& listed, const std::set<uint32_t>& readable)
    {
        m_listed = listed;
        m_readable = readable;
    }

    std::string GetSubjectTemplate() override;
    bool IsEventShown() override;
    bool IsURLShown() override;
    bool IsRecordShown() override;
    bool IsCommentShown() override;
    std::vector<uint32_t> GetListedFields() override { return m_listed; }
    std::string GetFooter() override;
    uint32_t GetDatabaseID() override { return m_did; }
    int32_t GetRecordNumber() override { return m_number; }
    uint32_t GetFieldID() override;
    uint32_t GetRelationID() override { return m_relationID; }
    uint32_t GetSourceDatabaseID() override { return m_sourceDID; }
    int32_t GetCount() override { return m_count; }
    std::string GetReplacedText() override { return m_replaced; }
    std::string GetReplacementText() override { return m_replacement; }
    std::string GetConditionValueText() override;
    int32_t GetOperatorCode() override;
    bool IsChange() override { return m_change; }
    uint32_t GetCommentID() override { return m_commentID; }
    uint32_t GetAssigneeID() override { return m_assigneeID; }
    uint32_t GetLinkUserID() override { return m_linkUserID; }
    int32_t GetKind() override { return m_kind; }
    int32_t GetConditionType() override;
    bool IsFieldShown(HObject* record, uint32_t fid) override;

private:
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
    bool m_commentReadable = false;
    bool m_valueTextMade = false;
    std::string m_valueText;
};

// "\r\n" becomes one blank, then every other CR and LF; with maxChars > 0
// cut to that many characters, "..." appended when dots and it was longer.
std::string OneLine(const std::string& text, size_t maxChars, bool dots);
