// Whether the process is a command-line job, to which the database
// application's access checks deny nothing. A web server always hands a CGI
// program the gateway's meta-variables, so a process that carries any of them
// is a request, whatever else its environment lacks: a request that arrives
// without REQUEST_METHOD never gets a batch job's rights.
#pragma once

// The server runs without a web request (DBShellHooks) and the environment
// holds none of GATEWAY_INTERFACE, REQUEST_METHOD, SERVER_PROTOCOL,
// SERVER_SOFTWARE, SERVER_NAME, REMOTE_ADDR, QUERY_STRING, SCRIPT_NAME.
bool IsCommandLineJob();
