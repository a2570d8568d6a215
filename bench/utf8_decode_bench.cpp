// Throughput of the one UTF-8 decoder as its callers use it: character by character for
// terminal cells (a mixed text of ASCII, Latin, CJK and emoji, and the same text with a
// broken byte every 16), and whole texts to UCS-2 in the UTF-8 code page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kqutl16/text.h"
#include "os/code_page_override.h"
#include "os/utf8.h"
#include "winui/text_cells.h"

namespace {

std::string mixedText(bool broken) {
  std::string text;
  while (text.size() < 64 * 1024) text += "Server \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 42; ";
  if (broken) {
    for (size_t i = 0; i < text.size(); i += 16) text[i] = '\xFF';
  }
  return text;
}

void decodeCells(benchmark::State& state) {
  const std::string text = mixedText(state.range(0) != 0);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < text.size();) {
      winui::Utf8Char c = winui::decodeUtf8At(text, i);
      sum += c.codePoint;
      i += c.length;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(decodeCells)->Arg(0)->Arg(1);

void decodeToUcs2(benchmark::State& state) {
  osSetSystemCodePage(osCodePageUtf8);
  const std::string text = mixedText(state.range(0) != 0);
  std::vector<uint16_t> out(text.size() + 1);
  for (auto _ : state) {
    size_t count = 0;
    benchmark::DoNotOptimize(xoAnsiToUCS2(out.data(), out.size(), text.c_str(), -1, nullptr, &count, 0));
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(decodeToUcs2)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
