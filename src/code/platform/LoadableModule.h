// Shared modules that lie beside the program's executable, loaded on first
// use: a library that few requests need is then not loaded by every start.
#pragma once

// The symbol of the module file (a name, not a path) in the executable's
// folder; null when the module or the symbol is missing. The module stays
// loaded for the rest of the process.
void* FindModuleSymbol(const char* moduleFileName, const char* symbol);
