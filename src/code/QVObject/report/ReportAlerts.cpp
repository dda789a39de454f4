// The notification record of report comments (see ReportAlerts.h).
#include "QVObject/report/ReportAlerts.h"

#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "TXTools/HValue.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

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
    if (!report || !comment)
        return false;
    alert.application = "Report";
    alert.objectId = std::to_string(commentID);
    alert.itemId = ReportCommentAlertKey(reportID, comment->GetProperty("Number")->GetDWord());
    alert.subject = PropertyText(report, "Subject");
    alert.modified = GetGeneralSystem()->GetRequestTime();
    alert.creatorId = comment->GetProperty("UID")->GetDWord();
    alert.creatorName = PropertyText(comment, "User");
    alert.created = comment->GetProperty("TimeStamp")->GetTimeStamp();
    alert.data = AlertText(PropertyText(comment, "Contents").c_str());
    alert.extraLines.push_back(std::to_string(commentID));
    return true;
}
