// Character-set services over ICU converters: the program's mapping from
// charset names to ICU converter names, charset detection and detecting
// conversion, and display widths of UTF-8 text. The conversions themselves are
// members of HBasicString (Decode, Encode, RepairUTF8).
#pragma once

#include <unicode/ucnv.h>

#include "TXTools/strings/HBasicString.h"

// The ICU converter name for a charset name (ASCII case ignored): null gives
// "UTF-8", "Shift_JIS" the IBM-943 table, "EUC-JP" the IBM EUC-JP table,
// "ISO-2022-JP" the JIS8 form of ICU's ISO-2022, "GB2312" and "GBK" gb18030;
// any other name is returned as given.
const char* GetConverterName(const char* charset);
// The ICU converter name for writing mail in a charset: "ISO-2022-JP" is
// ICU's plain form (ASCII, JIS X 0201 Roman, JIS X 0208 only, as RFC 1468
// has it), every other name as GetConverterName gives it.
const char* GetMailConverterName(const char* charset);
// The name GetMailConverterName gives for "ISO-2022-JP".
extern const char kMailIso2022JpConverter[];
// A new ICU converter (closed by the caller with ucnv_close) for an ICU
// converter name; null when ICU has none of that name.
UConverter* OpenConverter(const char* name);

// What a conversion met, filled in by the program's conversion callbacks.
struct HConversionReport {
    bool error = false;        // malformed input
    bool substituted = false;  // a character the target charset lacks
    bool characterReferences = false;  // such characters written as "&#N;"
};
// Installs for good the program's from-Unicode callback on the converter: a
// character the charset lacks sets report->substituted and is written as
// "&#N;" (decimal, with report->characterReferences) or as the converter's
// substitution; malformed input sets report->error and becomes the
// substitution. The report must live as long as the converter is used.
// False when ICU refuses the callback.
bool SetReportingFromUnicodeCallback(UConverter* converter, HConversionReport* report);

// Sets name to the charset that ICU's detector reports for the bytes (markup
// ignored); name is unchanged when detection fails or finds nothing.
void DetectCharset(HBasicString<>& name, const char* bytes, int length);

// Detects the charset of the bytes and converts them to UTF-8 into out. Text
// detected as UTF-8 or ASCII, or not detected, is taken as UTF-8 and repaired.
// When the detected charset has no converter, out is left unchanged.
void DecodeAutoDetect(HBasicString<>& out, const char* bytes, int length);

// Display columns of UTF-8 text (length < 0: up to the zero byte): combining
// marks 0; by East Asian Width, narrow and half-width 1, ambiguous, wide and
// full-width 2, neutral 0.
int GetDisplayWidth(const char* text, int length);
