// HDBPreviewMailWriter: the notification mail as the condition editor shows
// it before the condition is stored, from the edit form and a sample (a
// record, or for the comment an object holding "Comment"). The previewed
// parts are HTML-escaped for the page. The editor sees only what he may
// read himself: the sample's fields are cut to his read rights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"

class HDBNotificationCGIParameter;

class HDBPreviewMailWriter : public HDBMailWriter {
public:
    // sample may be null; neither is owned.
    HDBPreviewMailWriter(HDBNotificationCGIParameter& parameter, HObject* sample);
    virtual ~HDBPreviewMailWriter() = default;

    // The record contents alone.
    std::string MakeBody() override;
    std::string MakeEventText() override;
    std::string MakeCommentText() override;
    std::string FormatRecordContents() override;
    std::string FormatCommentContent() override;

    std::string GetSubjectTemplate() override;
    bool IsEventShown() override { return false; }
    bool IsURLShown() override { return false; }
    bool IsRecordShown() override;
    bool IsCommentShown() override { return false; }
    std::vector<uint32_t> GetListedFields() override;
    std::string GetFooter() override { return ""; }
    // The request's "DID".
    uint32_t GetDatabaseID() override;
    // The sample's "RNumber"; 1 without a sample.
    int32_t GetRecordNumber() override;
    uint32_t GetFieldID() override;
    uint32_t GetRelationID() override { return 0; }
    uint32_t GetSourceDatabaseID() override { return 0; }
    int32_t GetCount() override { return 0; }
    std::string GetReplacedText() override { return ""; }
    std::string GetReplacementText() override { return ""; }
    std::string GetConditionValueText() override;
    int32_t GetOperatorCode() override;
    bool IsChange() override { return false; }
    uint32_t GetCommentID() override { return 1; }
    // The acting user stands in for the worker.
    uint32_t GetAssigneeID() override;
    uint32_t GetLinkUserID() override { return 0; }
    // From the form's kind: 2, 8 and 9 edited, 3 deleted, 10 comment, 11
    // worker assigned, any other added.
    int32_t GetKind() override;
    int32_t GetConditionType() override;
    bool IsFieldShown(HObject* record, uint32_t fid) override;

protected:
    // The comment is numbered 1 and not looked up.
    std::string FormatCommentAddedText() override;

private:
    HDBNotificationCGIParameter& m_parameter;
    HObject* m_sample;
    bool m_valueTextMade = false;
    std::string m_valueText;
};
