// The administrator password's command-line steps, bound at program start:
//   qv.cgi -x FirstAdminPassword   a random first password when none is
//                                  stored, printed once; else nothing
//   qv.cgi -x AdminPassword        a new password, read from standard input
// The password never is an argument, so that no process list shows it.
#pragma once

void InstallAdminHooks();
