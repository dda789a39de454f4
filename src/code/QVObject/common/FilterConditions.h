// The condition list of a filter, shared by the personal-folder filters and
// the mail filters: "ConditionCount" conditions stored as "Type<i>",
// "Text<i>" and "Expr<i>", combined with "OR" (any) or else all. The
// operators are "CO" contains, "NCO" does not contain, "SA" same (ASCII case
// ignored), "NSA" not the same, "BE" begins with; texts compare as UTF-8
// bytes. What a field type reads is the caller's: it passes the test of one
// usable condition.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class HObject;

enum class HFilterOperator { kNone, kContains, kNotContains, kSame, kNotSame, kBeginsWith };

// ASCII case ignored; kNone for anything else.
HFilterOperator ParseFilterOperator(const char* text);
// The negative operators, which a list field must pass for every entry.
bool IsNegativeFilterOperator(HFilterOperator op);

// A null value, text or operator never matches.
bool MatchFilterText(const char* value, const char* text, HFilterOperator op);
bool MatchFilterText(const char* value, const char* text, const char* op);

// "Type<i>", "Text<i>", "Expr<i>".
std::string FilterConditionName(const char* prefix, int32_t index);

// Evaluates the filter's conditions in order. A condition is usable when its
// type is not empty and its operator is one of the five; an unusable one
// fails the list in all-mode and is skipped in any-mode. test answers a
// usable condition (type, text, operator).
using HFilterConditionTest = std::function<bool(const char* type, const char* text, HFilterOperator op)>;
bool MatchFilterConditionList(HObject* filter, const HFilterConditionTest& test);
// The same in the mode given, whatever the filter's "OR" says (the spam
// filters are always any-mode).
bool MatchFilterConditionList(HObject* filter, const HFilterConditionTest& test, bool anyMode);

// The single condition "Subject", empty text, "CO": a form left blank.
bool IsBlankFilterCondition(HObject* source, int32_t count);
