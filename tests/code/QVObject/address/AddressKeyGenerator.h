// Random address index keys as the cards make them: readings of hiragana,
// katakana, Latin letters and blanks through the reading key, raw keys that
// also hold half-width katakana, kanji and digits, and empty keys; and the
// address key order written apart from its code: bytes weigh their signed
// value, a blank less than any byte, a prefix first.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/KanaFold.h"

namespace address_keys {

using Random = std::mt19937;

inline int Pick(Random& random, int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// The rule of the address key order, apart from its code: bytes weigh their
// signed value, a blank weighs less than any byte; a prefix comes first,
// which the lexicographic order of the weights gives.
inline std::vector<int> Weights(const std::string& key)
{
    std::vector<int> weights;
    for (char byte : key)
        weights.push_back(byte == ' ' ? -1000 : static_cast<signed char>(byte));
    return weights;
}

inline bool PlainLess(const std::string& a, const std::string& b)
{
    return Weights(a) < Weights(b);
}

inline const std::vector<std::string> kHiragana = {"あ", "い", "か", "が", "さ", "ぱ", "ゃ", "ん"};
inline const std::vector<std::string> kKatakana = {"ア", "イ", "カ", "ガ", "ヴ", "ッ", "ー", "ン"};
inline const std::vector<std::string> kHalfWidth = {"ｱ", "ｲ", "ｶ", "ﾞ", "ﾟ", "ｯ", "ﾝ", "ｰ"};
inline const std::vector<std::string> kKanji = {"山", "田", "川", "本", "佐", "藤"};
inline const std::vector<std::string> kLatin = {"A", "a", "B", "b", "Z", "z", "Ａ", "ｂ"};
inline const std::vector<std::string> kDigits = {"0", "1", "9", "１"};
inline const std::vector<std::string> kBlanks = {" ", "　"};

using PieceSets = std::vector<const std::vector<std::string>*>;

inline std::string Piece(Random& random, const PieceSets& sets)
{
    const std::vector<std::string>& set = *sets[Pick(random, static_cast<int>(sets.size()))];
    return set[Pick(random, static_cast<int>(set.size()))];
}

inline std::string MakeKey(Random& random)
{
    static const PieceSets raw = {&kHiragana, &kKatakana, &kHalfWidth, &kKanji, &kLatin, &kDigits, &kBlanks};
    static const PieceSets readings = {&kHiragana, &kKatakana, &kLatin, &kBlanks};
    const int kind = Pick(random, 10);
    if (kind == 0)
        return "";
    std::string text;
    for (int length = 1 + Pick(random, 4); length > 0; --length)
        text += Piece(random, kind < 5 ? readings : raw);
    if (kind >= 5)
        return text;
    // The reading key a card with this reading gets.
    HBasicString<> key;
    NormalizeReading(key, text.c_str());
    return key.GetText();
}

}  // namespace address_keys
