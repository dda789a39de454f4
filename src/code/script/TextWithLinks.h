// Plain text shown as HTML: line breaks as "<br>", blank runs and tabs kept
// visible, URLs, program links and mail addresses as links, and reply
// references (">>12") as anchors that show the replied-to entry.
#pragma once

// Off while a viewer writes its own layout; on by default.
void SetBlankPreservation(bool on);

void PutTextWithLinks(const char* text, const char* replyPrefix, bool noBreak, bool escapeAmp,
                      bool escapeApos, bool newline);
// One line: its links, its text and "<br>" unless noBreak.
void PutLineWithLinks(const char* line, int length, const char* replyPrefix, bool noBreak,
                      bool escapeAmp, bool escapeApos);
// The text with blanks and tabs made visible from column on; answers the
// columns added.
int PutHtmlWithSpaces(const char* text, int length, int column, bool escapeAmp, bool escapeApos);
