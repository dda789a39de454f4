// ReportAlerts: the notification record of a report comment, as the
// notification list shows it and as its mentions are queued and withdrawn
// under one key per comment.
#pragma once

#include <cstdint>
#include <string>

class HInternalAlertData;
class HObject;

// "r-<report id>-<comment number>": the key of a comment's notices.
std::string ReportCommentAlertKey(uint32_t reportID, uint32_t commentNumber);
// "r-<report id>": the key of the report's simple-reply notices.
std::string ReportAlertKey(uint32_t reportID);
// Fills the record for the comment of the report: its key, the comment id
// as the object id (as the withdrawal names it), the report's "Subject",
// the request time, the comment's writer and "TimeStamp", and its
// "Contents" on one line cut to 128 characters, and the comment id as its
// one extra line. False, the record untouched, when the report is missing.
bool FillReportCommentAlert(HInternalAlertData& alert, uint32_t reportID, uint32_t commentID, HObject* comment);
