// DBImportConversion: an imported database or template file is brought to
// this release's layout by the conversion chain's last converter before
// anything reads it. The chain sits above the catalogue and the templates
// that import, so they reach it through this hook, bound with the stored
// classes.
#pragma once

class HObject;

using HDBImportConverter = void (*)(HObject* inner);

void SetDBImportConverter(HDBImportConverter convert);
// Runs the bound converter on the imported store's inner object; unbound,
// the import is refused (HServerException 501) rather than read unconverted.
void ConvertImportedApplication(HObject* inner);
