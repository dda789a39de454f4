// The Workflow service: the requests the login user received, sent and has
// to process, as a client syncs them; his decisions on them; and the files
// attached to a request he may read. Every decision goes through the
// workflow logic, which checks the route and the user's step itself.
#pragma once

class HPApiCommand;
class HValue;

const HValue* WorkflowFileDownload(HPApiCommand& command);
// "start" is required, "end" optional; a request counts by its last change
// ("Version", its "TimeStamp" before any).
const HValue* WorkflowGetReceivedApplicationVersions(HPApiCommand& command);
const HValue* WorkflowGetSentApplicationVersions(HPApiCommand& command);
// Every request waiting for the user; "start" and "end" are not read.
const HValue* WorkflowGetUnprocessedApplicationVersions(HPApiCommand& command);
// The ids as sent: an id says nothing about a request.
const HValue* WorkflowGetApplicationsById(HPApiCommand& command);
// Every item is read and checked before the first is handled.
const HValue* WorkflowHandleApplications(HPApiCommand& command);
