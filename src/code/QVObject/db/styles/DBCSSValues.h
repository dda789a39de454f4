// The stored texts a style-sheet writer may put into a declaration. Format
// settings are stored as free text, so each is checked against the small
// grammar its declaration takes before it is written: a colour is "#rgb",
// "#rrggbb" or a CSS colour name, an alignment is a CSS keyword. What fails
// is dropped, so no stored text can end a rule, a declaration or the
// style element that holds the sheet.
#pragma once

// Null and empty are no colour.
bool IsCSSColor(const char* text);
// ASCII letters and "-", not beginning with "-"; null and empty are none.
bool IsCSSKeyword(const char* text);
// A class name to prefix selectors: ASCII letters, digits, "-" and "_",
// beginning with a letter.
bool IsCSSClassName(const char* text);
