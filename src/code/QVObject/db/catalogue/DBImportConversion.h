// DBImportConversion: an imported database or template file is brought to
// this release's layout by the conversion chain's last converter before
// anything reads it, and a database file of another installation loses the
// users, groups and addresses its notification conditions and reminders
// name. The chain and the notification library sit above the catalogue and
// the templates that import, so they reach both through these hooks, bound
// with the stored classes.
#pragma once

class HObject;

using HDBImportConverter = void (*)(HObject* inner);

void SetDBImportConverter(HDBImportConverter convert);
// Runs the bound converter on the imported store's inner object; unbound,
// the import is refused (HServerException 501) rather than read unconverted.
void ConvertImportedApplication(HObject* inner);

using HDBImportTargetClearer = void (*)(HObject* inner);

void SetDBImportTargetClearer(HDBImportTargetClearer clear);
// Runs the bound clearer; unbound, the import is refused (HServerException
// 501) rather than left to notify whoever has those ids here.
void ClearImportedNotifyTargets(HObject* inner);
