// The mail application's questions to the program shell, bound once at
// program start: the request's stores given up around a mail server's
// session and taken back, a rotated sign-in token kept while they are
// given up, the content types of attached files; and the mail runs the
// program starts: the new-mail count after a login and the batch job
// "MailAutoReceive" of the scheduled task.
#pragma once

// Binds the mail store hooks, the token store hooks and the content type
// lookup to the system object and its MIME type table, and the mail runs.
void InstallMailHooks();
