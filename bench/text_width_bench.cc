// TextWidth throughput on four corpora, with utf8proc and the C library's wcswidth measuring the
// same texts for reference:  build/default/bench/text_width_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <utf8proc.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "textwidth/text_width.h"

namespace quorvant {
namespace {

using Corpus = std::vector<std::string>;

// Pure ASCII, where the byte count equals the number of columns: the cheapest input for a measurer
// that decodes UTF-8.
Corpus AsciiCorpus() {
  return {
      "The quick brown fox jumps over the lazy dog near the riverbank.",
      "Rates are quoted in yuan per 100 units of foreign currency.",
      "Spot exchange buying rate, cash buying rate, spot selling rate",
      "Data published by the bank; refreshed every few minutes today.",
  };
}

// Nothing but wide characters, the punctuation being fullwidth too: three bytes of UTF-8 stand for
// two columns.
Corpus ChineseCorpus() {
  return {
      "中国工商银行外汇牌价，人民币兑换外币的参考汇率。",
      "现汇买入价现钞买入价现汇卖出价现钞卖出价发布时间",
      "以上数据仅供参考，实际交易以银行柜台成交价为准。",
      "美元欧元日元港币英镑澳大利亚元加拿大元瑞士法郎",
  };
}

// The cells of a few rows of the quote table, header included.
Corpus QuoteCellCorpus() {
  Corpus cells = {"币种",       "缩写",       "现汇买入价", "现钞买入价",
                  "现汇卖出价", "现钞卖出价", "发布时间"};
  const std::vector<std::vector<std::string>> rows = {
      {"美元", "USD", "710.52", "710.52", "713.50", "713.50", "2025-11-04 10:30:00"},
      {"欧元", "EUR", "818.49", "793.06", "824.23", "826.91", "2025-11-04 10:30:00"},
      {"日元", "JPY", "4.6281", "4.4843", "4.6605", "4.6605", "2025-11-04 10:30:00"},
      {"港币", "HKD", "91.37", "90.66", "91.73", "91.73", "2025-11-04 10:30:00"},
      {"澳大利亚元", "AUD", "465.10", "450.65", "468.36", "469.86", "2025-11-04 10:30:00"},
  };
  for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

// The quote cells again, each between a colour sequence and a reset. The four colours take turns,
// so the fifth cell starts with the first again; they differ in length and parameters.
Corpus ColouredCorpus() {
  Corpus coloured;
  const char* const colours[] = {"\x1b[31m", "\x1b[1;32m", "\x1b[38;5;208m", "\x1b[4;34m"};
  std::size_t i = 0;
  for (const std::string& cell : QuoteCellCorpus()) {
    coloured.push_back(colours[i++ % std::size(colours)] + cell + "\x1b[0m");
  }
  return coloured;
}

// Adds up the widths of single code points and knows nothing of escape sequences: a cell "USD" in
// "\x1b[31m" and "\x1b[0m" counts 4 + 3 + 3 = 10 columns, as only the ESC bytes are free.
int Utf8procWidth(const std::string& text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  int width = 0;
  while (left > 0) {
    utf8proc_int32_t code_point;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &code_point);
    // A negative length is an error code. Stepping over one byte keeps the loop moving, and the
    // replacement character stands in for what could not be decoded.
    if (length < 0) {
      length = 1;
      code_point = 0xFFFD;
    }
    width += utf8proc_charwidth(code_point);
    bytes += length;
    left -= length;
  }
  return width;
}

// wcswidth gives -1 as soon as it meets a non-printable character such as ESC.
int LibcWidth(const std::string& text) {
  // Kept between calls, so that after the longest text has been seen no allocation is timed.
  thread_local std::vector<wchar_t> wide;
  // UTF-8 never decodes to more wide characters than it has bytes; the extra one is for the
  // terminator.
  wide.resize(text.size() + 1);
  const std::size_t count = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  if (count == static_cast<std::size_t>(-1)) return -1;
  return wcswidth(wide.data(), count);
}

int QuorvantWidth(const std::string& text) { return TextWidth(text); }

// The least that a cache lookup costs: hashing the text and taking a lock. Measuring cheaper
// than this leaves nothing for a cache to save.
int HashAndLock(const std::string& text) {
  // Shared by all calls but never contended here, so this is the price of a free lock.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  // No width at all: the cast only fits the hash to the signature that MeasureCorpus takes.
  return static_cast<int>(std::hash<std::string>()(text));
}

void MeasureCorpus(benchmark::State& state, Corpus (*make_corpus)(),
                   int (*measure)(const std::string&)) {
  // Built before the loop, so making the strings is not timed. One iteration measures every text
  // once, hence the throughput counts the bytes of the whole corpus per iteration.
  const Corpus corpus = make_corpus();
  std::size_t bytes = 0;
  for (const std::string& text : corpus) bytes += text.size();
  for (auto _ : state) {
    for (const std::string& text : corpus) benchmark::DoNotOptimize(measure(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The argument serves twice, as the function that makes the corpus and, pasted, as part of the
// label: AsciiCorpus gives AsciiCorpus_quorvant.
#define WIDTH_BENCHMARKS(corpus)                                              \
  BENCHMARK_CAPTURE(MeasureCorpus, corpus##_quorvant, corpus, QuorvantWidth); \
  BENCHMARK_CAPTURE(MeasureCorpus, corpus##_utf8proc, corpus, Utf8procWidth); \
  BENCHMARK_CAPTURE(MeasureCorpus, corpus##_wcswidth, corpus, LibcWidth)

WIDTH_BENCHMARKS(AsciiCorpus);
WIDTH_BENCHMARKS(ChineseCorpus);
WIDTH_BENCHMARKS(QuoteCellCorpus);
WIDTH_BENCHMARKS(ColouredCorpus);
BENCHMARK_CAPTURE(MeasureCorpus, QuoteCellCorpus_hash_and_lock, QuoteCellCorpus, HashAndLock);

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) {
  // mbstowcs and wcswidth follow LC_CTYPE; in the "C" locale a program starts with, LibcWidth
  // could not read the Chinese texts as UTF-8.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  quorvant::InitTextWidth({});
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so anything left is a mistake and ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
