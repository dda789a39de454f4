// The notification record of report comments (see ReportAlerts.h).
#include "QVObject/report/ReportAlerts.h"

#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

// Builds the keys and the record under which notices about a report and its comments are filed.
// The comment key extends the report key, so comment 3 of report 12 gets "r-12-3". Filling a
// record and withdrawing it later must use the same key.
std::string ReportCommentAlertKey(uint32_t reportID, uint32_t commentNumber)
{
    return ReportAlertKey(reportID) + "-" + std::to_string(commentNumber);
}

std::string ReportAlertKey(uint32_t reportID)
{
    return "r-" + std::to_string(reportID);
}

bool FillReportCommentAlert(HInternalAlertData& alert, uint32_t reportID, uint32_t commentID, HObject* comment)
{
    HReport* report = FindReport(reportID);
    // Tested before the first assignment, so a null comment also leaves the record untouched.
    if (!report || !comment)
        return false;
    alert.AppName = "Report";
    alert.OID = std::to_string(commentID);
    // The key takes the comment's number within its report, whereas OID and the extra line take
    // its object id.
    alert.itemId = ReportCommentAlertKey(reportID, comment->GetProperty("Number")->GetDWord());
    alert.Subject = PropertyText(report, "Subject");
    alert.MTime = GetGeneralSystem()->GetRequestTime();
    alert.CreateorID = comment->GetProperty("UID")->GetDWord();
    alert.Creator = PropertyText(comment, "User");
    alert.CTime = comment->GetProperty("TimeStamp")->GetTimeStamp();
    alert.Data = AlertText(PropertyText(comment, "Contents").c_str());
    alert.Lines.push_back(std::to_string(commentID));
    return true;
}
