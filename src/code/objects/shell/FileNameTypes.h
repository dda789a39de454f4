// Kinds of files told by their names: the extension, pictures the pages show
// inline, scripts.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The text after the last "."; false, out unchanged, without a "." or with
// nothing after it.
bool GetFileExtension(const char* name, HBasicString<>& out);
// gif, png, jpg, jpeg, jpe or pjpeg, in any letter case.
bool IsImageFileName(const char* name);
// js in any letter case.
bool IsJavaScriptFileName(const char* name);
