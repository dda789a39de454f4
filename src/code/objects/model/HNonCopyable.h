// HNonCopyable<T>: a base that forbids copying and assigning T, for classes
// that own items or buffers that must never be shared by a shallow copy.
#pragma once

template <class T>
class HNonCopyable {
public:
    HNonCopyable(const HNonCopyable&) = delete;
    HNonCopyable& operator=(const HNonCopyable&) = delete;

protected:
    HNonCopyable() = default;
    ~HNonCopyable() = default;
};
