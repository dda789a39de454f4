// The three-way order of two numbers that every number-keyed B-tree item
// answers: +1 when a is greater, 0 when equal, -1 when smaller, by the
// signedness of the number type.
#pragma once

template <class Number>
int CompareKeyNumbers(Number a, Number b)
{
    return (a > b) - (a < b);
}
