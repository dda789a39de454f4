// Notes on this folder (QVObject/workflow):
//
// What this folder holds: the workflow: the store tree with the requests'
// read test and the request set's pages (`HWorkFlowCollection`), lookups and
// the request limit, folders, forms and their managers, form items and route
// templates, request item values, calculation items and number texts, the
// files of requests and drafts, the route state machine (`WorkFlowRoute`)
// with the users' boxes (`WorkFlowBoxes`), handling, cancelling, agents and
// route changes (`WorkFlowHandle`, `WorkFlowMembers`), composing from a form
// or from the applicant's earlier request, personal drafts, sending and
// sending again after a send-back (`WorkFlowCompose`, `WorkFlowSend`), the
// searches over a user's boxes (`HWorkFlowMapSearch` for Sent and Recept,
// `HWorkFlowListSearch` for Handle and Verify; only readable requests) and
// the managers' list paging (`WorkFlowSearches`), pending-request mails sent
// after the commit (`WorkFlowMail`) and the route's notices
// (`WorkFlowAlerts`), deleting a request with its box entries, form link and
// files and clearing out old requests in portions (`WorkFlowDelete`), and the
// form import in four CSV layouts, whole forms only (`WorkFlowFormImport`).
//
// The stored classes of the workflow, registered by their class names so
// that a store re-creates its requests and the request set.
#pragma once

// Registers every workflow class; calling it again changes nothing.
void RegisterWorkFlowClasses();
