// The mail application's questions to the program shell, bound once at
// program start: the request's stores given up around a mail server's
// session and taken back, a rotated sign-in token kept while they are
// given up, and the content types of attached files.
#pragma once

// Binds the mail store hooks, the token store hooks and the content type
// lookup to the system object and its MIME type table.
void InstallMailHooks();
