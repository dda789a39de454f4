// The table of service actions (see PApiServices.h).
#include "QV/papi/PApiServices.h"

#include "QV/papi/PApiAddressService.h"
#include "QV/papi/PApiBaseService.h"
#include "QV/papi/PApiMailService.h"
#include "QV/papi/PApiMailServiceSending.h"
#include "QV/papi/PApiMemoService.h"
#include "QV/papi/PApiMessageListing.h"
#include "QV/papi/PApiMessageService.h"
#include "QV/papi/PApiMessageWriting.h"
#include "QV/papi/PApiNotificationService.h"
#include "QV/papi/PApiScheduleFacilities.h"
#include "QV/papi/PApiScheduleFollows.h"
#include "QV/papi/PApiScheduleFreeTimes.h"
#include "QV/papi/PApiScheduleReading.h"
#include "QV/papi/PApiScheduleWriting.h"
#include "QV/papi/PApiStarService.h"
#include "QV/papi/PApiToDoService.h"
#include "QV/papi/PApiWebServiceActions.h"
#include "QV/papi/PApiWorkflowService.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

struct ActionRow {
    const char* name;
    PApiAction action;
};

const ActionRow kActions[] = {
    {"AddressAddCards", &AddressAddCards},
    {"AddressAddMyAddressGroups", &AddressAddMyAddressGroups},
    {"AddressCopyPersonalCardsToOtherBook", &AddressOpenForWriting},
    {"AddressFileDownload", &AddressFileDownload},
    {"AddressGetModifyAllowBooks", &PApiNoWork},
    {"AddressGetMyAddressGroupVersions", &AddressGetMyAddressGroupVersions},
    {"AddressGetMyAddressGroupsById", &AddressGetMyAddressGroupsById},
    {"AddressGetPersonalBookVersions", &AddressGetPersonalBookVersions},
    {"AddressGetPersonalBooksById", &AddressGetPersonalBooksById},
    {"AddressGetPersonalCardVersions", &AddressGetPersonalCardVersions},
    {"AddressGetPersonalCardsById", &AddressGetPersonalCardsById},
    {"AddressGetProfiles", &PApiNoWork},
    {"AddressGetReadAllowBooks", &PApiNoWork},
    {"AddressGetSharedBookVersions", &PApiNoWork},
    {"AddressGetSharedBooksById", &PApiNoWork},
    {"AddressGetSharedCardVersions", &PApiNoWork},
    {"AddressGetSharedCardsById", &PApiNoWork},
    {"AddressModifyCards", &AddressModifyCards},
    {"AddressModifyCardsInMyAddressGroup", &AddressModifyCardsInMyAddressGroup},
    {"AddressModifyMyAddressGroup", &AddressModifyMyAddressGroup},
    {"AddressRemoveMyAddressGroups", &AddressRemoveMyAddressGroups},
    {"AddressRemovePersonalCards", &AddressRemovePersonalCards},
    {"AddressRemoveSharedCards", &AddressOpenForWriting},
    {"AddressSearchCards", &AddressSearchCards},
    {"AddressSetProfiles", &PApiNoWork},
    {"BaseFileDownload", &BaseFileDownload},
    {"BaseGetApplicationInformation", &BaseGetApplicationInformation},
    {"BaseGetApplicationStatus", &PApiNoWork},
    {"BaseGetCalendarEvents", &PApiNoWork},
    {"BaseGetFrequentOrganizations", &PApiNoWork},
    {"BaseGetFrequentUsers", &PApiNoWork},
    {"BaseGetMyGroupVersions", &BaseGetMyGroupVersions},
    {"BaseGetMyGroupsById", &BaseGetMyGroupsById},
    {"BaseGetOrganizationVersions", &BaseGetOrganizationVersions},
    {"BaseGetOrganizationsById", &BaseGetOrganizationsById},
    {"BaseGetUserVersions", &BaseGetUserVersions},
    {"BaseGetUsersById", &BaseGetUsersById},
    {"BaseGetUsersByLoginName", &BaseGetUsersByLoginName},
    {"MailAddFolders", &MailAddFolders},
    {"MailFileDownload", &MailFileDownload},
    {"MailForwardMails", &MailForwardMails},
    {"MailGetAccountVersions", &MailGetAccountVersions},
    {"MailGetAccountsById", &MailGetAccountsById},
    {"MailGetFilters", &MailGetFilters},
    {"MailGetMailVersions", &MailGetMailVersions},
    {"MailGetMailsById", &MailGetMailsById},
    {"MailGetProfiles", &MailGetProfiles},
    {"MailGetSignatures", &MailGetSignatures},
    {"MailModifyFolders", &MailModifyFolders},
    {"MailMoveMailsToOtherFolder", &MailMoveMailsToOtherFolder},
    {"MailOpenDispositionNotifications", &MailOpenDispositionNotifications},
    {"MailRemoveFolders", &MailRemoveFolders},
    {"MailRemoveMails", &MailRemoveMails},
    {"MailReplyMails", &MailReplyMails},
    {"MailSaveDraftMails", &MailSaveDraftMails},
    {"MailSearchMails", &MailSearchMails},
    {"MailSendMails", &MailSendMails},
    {"MailSetProfiles", &MailSetProfiles},
    {"MailSourceDownload", &MailSourceDownload},
    {"MessageAddFollows", &MessageAddFollows},
    {"MessageConfirmThreads", &MessageConfirmThreads},
    {"MessageCreateThreads", &MessageCreateThreads},
    {"MessageFileDownload", &MessageFileDownload},
    {"MessageGetFolderVersions", &MessageGetFolderVersions},
    {"MessageGetFoldersById", &MessageGetFoldersById},
    {"MessageGetFollows", &MessageGetFollows},
    {"MessageGetProfiles", &MessageGetProfiles},
    {"MessageGetThreadVersions", &MessageGetThreadVersions},
    {"MessageGetThreadsById", &MessageGetThreadsById},
    {"MessageModifyThreads", &MessageModifyThreads},
    {"MessageRemoveFollows", &MessageRemoveFollows},
    {"MessageRemoveThreads", &MessageRemoveThreads},
    {"MessageSaveDraftThreads", &MessageSaveDraftThreads},
    {"MessageSearchThreads", &MessageSearchThreads},
    {"MessageSetProfiles", &MessageSetProfiles},
    {"MemoAddFolders", &MemoAddFolders},
    {"MemoAddMemos", &MemoAddMemos},
    {"MemoFileDownload", &MemoFileDownload},
    {"MemoGetFolderVersions", &MemoGetFolderVersions},
    {"MemoGetFoldersById", &MemoGetFoldersById},
    {"MemoGetMemoVersions", &MemoGetMemoVersions},
    {"MemoGetMemosById", &MemoGetMemosById},
    {"MemoModifyFolders", &MemoModifyFolders},
    {"MemoModifyMemos", &MemoModifyMemos},
    {"MemoRemoveFolders", &MemoRemoveFolders},
    {"MemoRemoveMemos", &MemoRemoveMemos},
    {"NotificationConfirmNotification", &NotificationConfirmNotification},
    {"NotificationGetNotificationVersions", &NotificationGetNotificationVersions},
    {"NotificationGetNotificationsById", &NotificationGetNotificationsById},
    {"ScheduleAddEvents", &ScheduleAddEvents},
    {"ScheduleAddFollows", &ScheduleAddFollows},
    {"ScheduleAddFollowsToRepeatEvent", &ScheduleAddFollowsToRepeatEvent},
    {"ScheduleDetermineTemporaryEvents", &ScheduleDetermineTemporaryEvents},
    {"ScheduleGetEventVersions", &ScheduleGetEventVersions},
    {"ScheduleGetFacilitiesById", &ScheduleGetFacilitiesById},
    {"ScheduleGetFacilityGroupsById", &ScheduleGetFacilityGroupsById},
    {"ScheduleGetFacilityGroupsVersions", &ScheduleGetFacilityGroupsVersions},
    {"ScheduleGetFacilityVersions", &ScheduleGetFacilityVersions},
    {"ScheduleGetEvents", &ScheduleGetEvents},
    {"ScheduleGetEventsById", &ScheduleGetEventsById},
    {"ScheduleGetEventsByTarget", &ScheduleGetEventsByTarget},
    {"ScheduleGetProfiles", &ScheduleGetProfiles},
    {"ScheduleGetAddAllowFacilities", &PApiNoWork},
    {"ScheduleGetAddAllowGroups", &PApiNoWork},
    {"ScheduleGetAddAllowUsers", &PApiNoWork},
    {"ScheduleGetModifyAllowFacilities", &PApiNoWork},
    {"ScheduleGetModifyAllowGroups", &PApiNoWork},
    {"ScheduleGetModifyAllowUsers", &PApiNoWork},
    {"ScheduleGetReadAllowFacilities", &PApiNoWork},
    {"ScheduleGetReadAllowGroups", &PApiNoWork},
    {"ScheduleGetReadAllowUsers", &PApiNoWork},
    {"ScheduleGetRemoveAllowFacilities", &PApiNoWork},
    {"ScheduleGetRemoveAllowGroups", &PApiNoWork},
    {"ScheduleGetRemoveAllowUsers", &PApiNoWork},
    {"ScheduleLeaveEvents", &ScheduleLeaveEvents},
    {"ScheduleLeaveEventsFromRepeatEvent", &ScheduleLeaveEventsFromRepeatEvent},
    {"ScheduleModifyEvents", &ScheduleModifyEvents},
    {"ScheduleModifyRepeatEvents", &ScheduleModifyRepeatEvents},
    {"ScheduleParticipateEvents", &ScheduleParticipateEvents},
    {"ScheduleParticipateEventsToRepeatEvent", &ScheduleParticipateEventsToRepeatEvent},
    {"ScheduleRemoveEvents", &ScheduleRemoveEvents},
    {"ScheduleRemoveEventsFromRepeatEvent", &ScheduleRemoveEventsFromRepeatEvent},
    {"ScheduleRemoveFollows", &ScheduleRemoveFollows},
    {"ScheduleRemoveTemporaryEventCandidates", &ScheduleRemoveTemporaryEventCandidates},
    {"ScheduleSearchFreeTimes", &ScheduleSearchFreeTimes},
    {"ScheduleSearchEvents", &PApiNoWork},
    {"ScheduleSetProfiles", &PApiNoWork},
    {"StarAddStars", &StarAddStars},
    {"StarGetProfiles", &StarGetProfiles},
    {"StarGetStarVersions", &StarGetStarVersions},
    {"StarGetStarsById", &StarGetStarsById},
    {"StarRemoveStars", &StarRemoveStars},
    {"TXWebSrvGetWeatherLocations", &PApiNoWork},
    {"ToDoAddToDos", &ToDoAddToDos},
    {"ToDoGetCategories", &ToDoGetCategories},
    {"ToDoGetToDoHistoriesById", &ToDoGetToDoHistoriesById},
    {"ToDoGetToDoHistoryVersions", &ToDoGetToDoHistoryVersions},
    {"ToDoGetToDoVersions", &ToDoGetToDoVersions},
    {"ToDoGetToDosById", &ToDoGetToDosById},
    {"ToDoHandleToDos", &ToDoHandleToDos},
    {"ToDoModifyToDos", &ToDoModifyToDos},
    {"ToDoRemoveToDos", &ToDoRemoveToDos},
    {"ToDoSetCategories", &ToDoSetCategories},
    {"TXWebSrvGetWeathersByLocation", &TXWebSrvGetWeathersByLocation},
    {"WorkflowFileDownload", &WorkflowFileDownload},
    {"WorkflowGetProxies", &PApiNoWork},
    {"WorkflowGetReceivedApplicationVersions", &WorkflowGetReceivedApplicationVersions},
    {"WorkflowGetReceivedApplicationsById", &WorkflowGetApplicationsById},
    {"WorkflowGetSentApplicationVersions", &WorkflowGetSentApplicationVersions},
    {"WorkflowGetSentApplicationsById", &WorkflowGetApplicationsById},
    {"WorkflowGetUnprocessedApplicationVersions", &WorkflowGetUnprocessedApplicationVersions},
    {"WorkflowGetUnprocessedApplicationsById", &WorkflowGetApplicationsById},
    {"WorkflowHandleApplications", &WorkflowHandleApplications},
    {"WorkflowSetProxies", &PApiNoWork},
};

}  // namespace

PApiAction FindServiceAction(const char* name)
{
    for (const ActionRow& row : kActions) {
        if (row.action && StrICmp(name, row.name) == 0)
            return row.action;
    }
    return nullptr;
}
