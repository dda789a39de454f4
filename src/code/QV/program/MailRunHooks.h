// The mail runs that the program starts on behalf of other parts: the
// new-mail count after a login, asked for by the system object, and the
// batch job "MailAutoReceive" of the scheduled task.
#pragma once

// Binds them; call once at program start.
void InstallMailRunHooks();
