// The HServerException codes that the page template language raises.
#pragma once

namespace ScriptError {
inline constexpr int kInternal = 101;             // run-time nesting beyond the limit
inline constexpr int kSyntax = 301;               // template or expression syntax, misused var
inline constexpr int kUndefinedSubroutine = 303;  // call of a literal name that is not defined
inline constexpr int kTimeParts = 10404;          // 24 o'clock with minutes, seconds or hundredths
} // namespace ScriptError
