// MailCompose: the state a compose page keeps between its requests (a
// preview copy and a copy that survives leaving the page, both below the
// request's draft object), saving the composed mail as a draft, and the
// wrapping of plain-text bodies at a display width for users who asked for
// automatic line breaks.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HProperties;

// The request's draft object (null when the request names none) and its
// children "PreviewData" and "SaveData", made (class "Object") on first use;
// HServerException 10102 for a guest.
HObject* GetComposeDraftObject();
HObject* GetPreviewDraftData();
HObject* GetSaveDataDraftData();

// Script method "Preview": the composed mail into "PreviewData", whose
// quoted text, once stored, is kept. 1; 10102 for a guest, 502 when the
// request has no draft object.
int SaveMailPreview(const HProperties& args);
// Script method "SaveData": "SaveData" rewritten from the request (its id
// lists stay children). 1; the same failures.
int SaveMailComposeData(const HProperties& args);
// Script method "Save": draftID 0 or less stores a new draft in the folder
// "SaveFID" names (else "Unsent") and returns its id; otherwise that draft
// is rewritten, filed there, and draftID returned. 10102 for a guest.
uint32_t SaveMailDraft(const HProperties& args, int32_t draftID);

// out = text wrapped at "MaxRows" columns (70 for 0) when the settings'
// "AutoNewLine" is exactly 1, else text unchanged.
void ApplyAutoNewLine(HObject* settings, const HBasicString<>& text, HBasicString<>& out);
// The same with the acting user's mail settings (script method
// "AutoNewLine"); 10102 for a guest.
void ApplyCurrentUserAutoNewLine(const HBasicString<>& text, HBasicString<>& out);

// Appends text with every line wrapped by WrapLineToWidth; the line ends
// ("\n", "\r") are copied as they are.
void WrapTextToWidth(HBasicString<>& out, const char* text, int length, int width);
// Appends the UTF-8 line (no line ends) broken with "\n" so that no output
// line is wider than width display columns: at line-break opportunities,
// within a segment wider than a line between grapheme clusters. A cluster
// wider than width leaves the rest of the line unbroken. Nothing is
// appended when ICU cannot open the text.
void WrapLineToWidth(HBasicString<>& out, const char* line, int length, int width);
