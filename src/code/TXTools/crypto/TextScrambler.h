// The text scrambler: a reversible encoding of a short text as letters with a
// check symbol, so that a value can travel in a cookie without being readable
// at a glance. It is obfuscation, not encryption: the tables are fixed in the
// program and anyone holding them can reverse it.
//
// Scrambled form of n bytes: 2n data symbols (one per hexadecimal digit),
// one check symbol, one symbol for the table position the data began at.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The letter for a symbol value 0..46; 0 for any other value.
char ScrambleValueSymbol(int value);
// The value 0..46 of a letter of the alphabet; -1 for any other character.
int ScrambleSymbolValue(char symbol);

// out becomes the scrambled form of the zero-terminated text (null: the empty
// text). start is the first table position (taken modulo 24), or, when
// negative, a random one. Returns 1.
int ScrambleText(HBasicString<>& out, const char* text, int start);

// Reverses ScrambleText. False for a text of odd length or shorter than two
// symbols, for a character outside the alphabet, and when the check symbol
// does not match (out then holds the decoded bytes all the same). The start
// position is reported through start when it is not null.
bool UnscrambleText(HBasicString<>& out, const char* scrambled, int* start);
