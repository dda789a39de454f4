// HTML fragments written to the page output: embedded values in the HTML,
// CSV, file and JSON modes, markup pieces and form elements (options, number
// lists, date and time selectors). Numbers are written with "%ld"; values
// are escaped where a value can hold markup, names and handlers written by
// the templates are not.
#pragma once

#include "TXTools/values/HDate.h"
#include "TXTools/values/HTime.h"

// The output mode of embedded values, set for the process by the system
// object; when several are set the first of CSV, file and JSON wins, with
// none HTML applies.
void SetEmbedModes(bool csv, bool file, bool json);
// An embedded value in the current mode.
void PutEmbeddedText(const char* text, int length);

// Embedded values. Pass length -1 for a zero-terminated text.
void PutHtmlEscaped(const char* text, bool escapeAmp, bool escapeApos, int length = -1);
// Quotes doubled, CRs dropped, each line feed a raw line break of the
// response or, where it declines, "&#010;".
void PutCsvText(const char* text, int length = -1);
// Unescaped, CRs dropped.
void PutFileText(const char* text, int length = -1);
// The inside of a JSON string.
void PutJsonText(const char* text, int length = -1);

// Markup pieces.
void PutTagStart(const char* name);
void PutTagEnd();
void PutEndTag(const char* name);
void PutAttributeName(const char* name);
void PutAttribute(const char* name, const char* value);
void PutValueAttribute(const char* value);
void PutValueNumber(long n);
// Nothing unless n > 0.
void PutNumberAttribute(const char* name, long n);
void PutChecked(bool flag);
void PutLong(long n);

enum HInputType { kInputText = 0, kInputCheckbox = 1, kInputRadio, kInputImage, kInputFile, kInputButton };
void PutInputStart(int type);
void PutInputStartNamed(int type, const char* name);
void PutInputStartNumbered(int type, long n);

// An option; without a label the value is the text and no value attribute
// is written. Each extra attribute is written only when name and value exist.
void PutOption(const char* value, const char* label, bool selected);
void PutOptionWithAttributes(const char* value, const char* label, bool selected,
                             const char* name1, const char* value1, const char* name2,
                             const char* value2);
// "<select name=" with name "." part, and the onChange handler when given.
void PutSelectStart(const char* name, const char* part, const char* onChange);
// Options from..to by step with current selected; emptyBefore8 puts an empty
// choice before 8 (selected when current is outside the range).
void PutNumberOptions(long from, long to, long current, const char* unit, bool emptyBefore8,
                      bool zeroPad, long step);
// Year, month and day selects named name.Year, name.Month and name.Day.
void PutDateSelect(const char* name, HDate date, bool withEmpty, int firstYear, int lastYear,
                   const char* onChange, bool addThisYear);
// Hour, minute and (withSeconds) second selects.
void PutTimeSelect(const char* name, HTime time, bool withEmpty, bool to23,
                   int minuteStep, const char* onChange, bool withSeconds);

// The request parameter "LoadLightbox" as an integer; 0 when absent.
int GetLoadLightbox();
