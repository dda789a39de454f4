// Notes on this folder (QV/program):
//
// What this folder holds: the program entry, the product's server object, and
// the start-up binding of the late-bound services (`AddressHooks`: the
// address book's read rules for "Address" and "Quaden", the schedule mail's
// company lookups, the private persons in a user's data deletion;
// `ReportHooks`: the "Report" store and file area read as the owning report
// allows, the schedule's event links; `WorkFlowHooks`: the route's
// pending-request mails and notices, the "WorkFlow" store and file area read
// as the owning request allows; `MailHooks`: the stores given up around a
// mail server's session and taken back, a rotated token kept in a store of
// its own, the MIME table for attachments, the new-mail count after a login
// and the batch job "MailAutoReceive"; `UpgradeHooks`: the mail application's
// upgrade steps and the first run's configuration and scheme upgrades).
//
// The late-bound services of the application code, bound once at program
// start in one place: the shell's own (request, settings, session, stores)
// and the application's answers to each other's hooks. Whatever stays
// unbound belongs to a part of the system that is not in this program.
#pragma once

// Binds every hook the program can answer; runs before the first request.
void InstallProgramServices();
