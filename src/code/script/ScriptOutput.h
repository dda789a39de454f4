// Writing page text from the template language: every byte goes through the
// process's page output (TXTools/process/HPageOutput.h), which the shell points at
// its converting, buffering sink.
#pragma once

void WriteOutput(const char* text, int length);
// A zero-terminated text.
void WriteOutput(const char* text);
void WriteNumber(long number);
