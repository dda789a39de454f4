// Files in and out of the API: the answer of the download actions (a
// stored file's bytes as one base64 text, no line breaks, the command's
// result), the installation's limit for a file the client sends, and an
// uploaded file's base64 text kept as a draft file.
#pragma once

#include <cstdint>

class HPApiCommand;
class HValue;

// HServerException 10103 when the file cannot be opened.
const HValue* AnswerFileInBase64(HPApiCommand& command, const char* path);

// HQVException 14906 when the bytes a file's base64 text stands for are
// over the installation's limit for attached files, as a page's upload is
// measured; called for every file of a request before any is stored.
void RequireAttachableSize(const char* base64);

// The text as a draft file of the login user under that name; its id.
// Text that is no base64: "content", HQVException 19106; a file that
// cannot be written: HServerException 101.
uint32_t PApiDraftFileFromBase64(const char* text, const char* name);
