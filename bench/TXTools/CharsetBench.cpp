// UTF-8 <-> Shift_JIS through the cached IBM-943 converter on a few KB of
// mixed Japanese text (kanji, kana, half-width kana, ASCII, NEC specials),
// with and without characters that must become references.
#include <string>

#include <benchmark/benchmark.h>

#include "TXTools/charset/HCharset.h"

namespace {

// Appends whole phrases until the text has at least 4096 bytes, so it ends a little over that and
// never inside a character. The emoji and the Hangul have no place in Shift_JIS.
std::string MixedJapaneseText(bool withUnmappable)
{
    std::string text;
    while (text.size() < 4096) {
        text += "本日の会議は①番会議室で行います。ｶﾀｶﾅ表記とASCII text 123、";
        text += "㈱サンプルの髙﨑さんからⅠ期の報告があります。\n";
        if (withUnmappable)
            text += "😀 한국 ";
    }
    return text;
}

// Argument 0 is text that maps throughout, 1 adds the unmappable characters; the gap between the
// two is the cost of handling them.
void BM_EncodeShiftJIS(benchmark::State& state)
{
    const std::string source = MixedJapaneseText(state.range(0) != 0);
    const HBasicString<> text(source.data(), static_cast<int>(source.size()));
    HBasicString<0, char> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.EncodeShiftJIS(out, true, nullptr));
        benchmark::DoNotOptimize(out.GetText());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_EncodeShiftJIS)->Arg(0)->Arg(1);

void BM_DecodeShiftJIS(benchmark::State& state)
{
    const std::string source = MixedJapaneseText(false);
    const HBasicString<> text(source.data(), static_cast<int>(source.size()));
    HBasicString<0, char> bytes;
    // Encoded once outside the loop, from the text without unmappable characters, so each pass
    // decodes the same bytes.
    text.EncodeShiftJIS(bytes, false, nullptr);
    HBasicString<> decoded;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoded.DecodeShiftJIS(bytes));
        benchmark::DoNotOptimize(decoded.GetText());
    }
    // Counts Shift_JIS bytes, while the encoder counts UTF-8 bytes, so the two rates do not
    // compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.GetLength()));
}
BENCHMARK(BM_DecodeShiftJIS);

void BM_RepairUTF8Valid(benchmark::State& state)
{
    const std::string source = MixedJapaneseText(true);
    HBasicString<> text(source.data(), static_cast<int>(source.size()));
    // The text is valid from the start, so a pass has nothing to repair and the next one meets the
    // same input: this times the check alone.
    for (auto _ : state)
        text.RepairUTF8();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_RepairUTF8Valid);

} // namespace
