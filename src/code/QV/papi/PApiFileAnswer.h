// Files in and out of the API: the answer of the download actions (a
// stored file's bytes as one base64 text, no line breaks, the command's
// result) and an uploaded file's base64 text kept as a draft file.
#pragma once

#include <cstdint>

class HPApiCommand;
class HValue;

// HServerException 10103 when the file cannot be opened.
const HValue* AnswerFileInBase64(HPApiCommand& command, const char* path);

// The text as a draft file of the login user under that name; its id.
// Text that is no base64: "content", HQVException 19106; a file that
// cannot be written: HServerException 101.
uint32_t PApiDraftFileFromBase64(const char* text, const char* name);
