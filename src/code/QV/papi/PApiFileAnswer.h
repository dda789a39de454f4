// The answer of the download actions: a stored file's bytes as one base64
// text (no line breaks), the command's result.
#pragma once

class HPApiCommand;
class HValue;

// HServerException 10103 when the file cannot be opened.
const HValue* AnswerFileInBase64(HPApiCommand& command, const char* path);
