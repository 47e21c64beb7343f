// Scanning and linking a page against Boost.Regex alone finding the same
// numbers in the same text.
//
// Two kinds of page:
// - a directory: paragraphs of about 160 bytes with one number each (about
//   6,500 numbers in 1 MB) in the common forms, in bold, among dates and
//   prices, which make the regular expression itself slow;
// - prose: ordinary sentences in paragraphs, wrapped in the markup as pages
//   are, with a number every ~150 bytes (or, for the rows by count, a given
//   number of numbers spread over 2 MB).
//
// The baseline runs the scanner's pattern, compiled with the same grammar and
// flags, over the page text the scanner searches, and visits every match as
// the scanner's search does; it checks that it finds as many numbers as the
// scanner links.
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "PageScanner.h"
#include "browser/html_document.h"

namespace {

const char* const kForms[] = {"212-555-%04d", "(303) 555-%04d", "404.555.%04d", "1-505-555-%04d",
                              "617 555 %04d"};

std::string Number(int n) {
  char number[32];
  std::snprintf(number, sizeof number, kForms[n % 5], n % 10000);
  return number;
}

std::string Directory(size_t bytes) {
  std::string page = "<html><head><title>Directory</title></head><body>\n";
  for (int n = 0; page.size() < bytes; ++n) {
    page += "<p class='entry'>Store number " + std::to_string(n) + " is open daily from nine; call <b>" +
            Number(n) + "</b> or write to us, dated 2024-12-15, prices from $1,234.56 for two.</p>\n";
  }
  page += "</body></html>\n";
  return page;
}

// Prose of `bytes` with `numbers` numbers spread evenly over it: sentences
// with the odd year, price, time or hyphenated word; source lines wrap at
// about 80 bytes, paragraphs hold about 700 bytes.
std::string Prose(size_t bytes, size_t numbers) {
  static const char* kWords[] = {"the",    "office", "opens",  "at",      "nine",   "and",      "our",
                                 "team",   "will",   "gladly", "answer",  "any",    "question", "about",
                                 "orders", "or",     "your",   "account", "during", "business", "hours",
                                 "please", "have",   "number", "ready",   "when",   "you",      "speak",
                                 "with",   "us",     "for",    "help",    "today",  "since"};
  // One word in 25 or so.
  static const char* kOdd[] = {"2019", "$25.00", "9-5", "24/7", "e-mail", "follow-up", "15%", "200"};
  // Bytes of words between numbers, a number taking about 16 itself.
  const size_t every =
      numbers ? std::max<size_t>(1, (bytes - std::min(bytes, numbers * 16)) / numbers) : bytes;
  std::string page = "<html><head><title>Contact</title></head><body>\n<h1>Contact us</h1>\n<p>";
  uint32_t seed = 12345;
  size_t line = 0, paragraph = 0, since = 0;
  int n = 0;
  while (page.size() < bytes || static_cast<size_t>(n) < numbers) {
    std::string token;
    if (since >= every && static_cast<size_t>(n) < numbers) {
      token = (n % 3 == 0 ? "<b>" + Number(n) + "</b>" : Number(n)) + ",";
      since = 0;
      ++n;
    } else {
      seed = seed * 1103515245u + 12345u;
      token = (seed >> 24) % 25 == 0 ? kOdd[(seed >> 16) % (sizeof kOdd / sizeof *kOdd)]
                                     : kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
      if (page.back() == '.' || page.back() == '>') token[0] = static_cast<char>(std::toupper(token[0]));
      if ((seed >> 8) % 11 == 0) token += ".";
    }
    if (line + token.size() > 80) {
      page += "\n";
      line = 0;
    } else if (line > 0) {
      page += " ";
      ++line;
    }
    page += token;
    line += token.size();
    paragraph += token.size() + 1;
    since += token.size() + 1;
    if (paragraph > 700) {
      page += "</p>\n<p>";
      paragraph = line = 0;
    }
  }
  page += "</p>\n</body></html>\n";
  return page;
}

ComPtr<kt::browser::HtmlDocument> Load(const std::string& page) {
  ComPtr<kt::browser::HtmlDocument> doc;
  kt::browser::HtmlDocument::LoadHtml(page, "file:///bench.html", "", &doc);
  return doc;
}

std::string PageText(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  ComPtr<IHTMLBodyElement> element;
  ComPtr<IHTMLTxtRange> range;
  doc->get_body(body.GetAddressOf());
  body->QueryInterface(element.GetAddressOf());
  element->createTextRange(range.GetAddressOf());
  BSTR text = nullptr;
  range->get_text(&text);
  std::string out = kt::com::AnsiFromUtf16(kt::com::BstrView(text));
  SysFreeString(text);
  return out;
}

size_t CountLinks(kt::browser::HtmlDocument* doc) {
  std::string html = doc->Html();
  size_t count = 0;
  for (size_t at = html.find("qvc://"); at != std::string::npos; at = html.find("qvc://", at + 1)) ++count;
  return count;
}

void ScanAndLink(benchmark::State& state, const std::string& page) {
  size_t links = 0;
  CPageScanner scanner;  // the toolbar keeps one
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = Load(page);
    state.ResumeTiming();
    scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{});
    state.PauseTiming();
    links = CountLinks(doc.Get());
    doc = nullptr;
    state.ResumeTiming();
  }
  state.counters["numbers"] = static_cast<double>(links);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void RegexAlone(benchmark::State& state, const std::string& page) {
  auto doc = Load(page);
  const std::string text = PageText(doc.Get());
  // The scanner's grammar: normal syntax, no collation, escapes in sets.
  boost::basic_regex<char, boost::cpp_regex_traits<char>> pattern(CPageScanner::kPhonePattern,
                                                                  boost::regex_constants::perl);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    boost::regex_grep(
        [&](const boost::match_results<const char*>& m) {
          benchmark::DoNotOptimize(m[0].first);
          ++found;
          return true;
        },
        text.data(), text.data() + text.size(), pattern);
  }
  // The same matching work: as many numbers as the scanner links.
  CPageScanner scanner;
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{});
  if (found != CountLinks(doc.Get()))
    state.SkipWithError("the baseline finds other numbers than the scanner");
  state.counters["numbers"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

size_t Kilobytes(const benchmark::State& state) { return static_cast<size_t>(state.range(0)) * 1024; }

void BM_ScanAndLink(benchmark::State& state) { ScanAndLink(state, Directory(Kilobytes(state))); }
void BM_RegexAlone(benchmark::State& state) { RegexAlone(state, Directory(Kilobytes(state))); }
void BM_ScanAndLinkProse(benchmark::State& state) {
  ScanAndLink(state, Prose(Kilobytes(state), Kilobytes(state) / 150));
}
void BM_RegexAloneProse(benchmark::State& state) {
  RegexAlone(state, Prose(Kilobytes(state), Kilobytes(state) / 150));
}
// Rows by count: the same 2 MB of prose with more and more numbers.
void BM_ScanAndLinkNumbers(benchmark::State& state) {
  ScanAndLink(state, Prose(2048 * 1024, static_cast<size_t>(state.range(0))));
}
void BM_RegexAloneNumbers(benchmark::State& state) {
  RegexAlone(state, Prose(2048 * 1024, static_cast<size_t>(state.range(0))));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int kb : {256, 512, 1024, 2048, 4096}) b->Arg(kb);
  b->Unit(benchmark::kMillisecond);
}
void Counts(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 5000, 10000, 20000, 40000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ScanAndLink)->Apply(Sizes);
BENCHMARK(BM_RegexAlone)->Apply(Sizes);
BENCHMARK(BM_ScanAndLinkProse)->Apply(Sizes);
BENCHMARK(BM_RegexAloneProse)->Apply(Sizes);
BENCHMARK(BM_ScanAndLinkNumbers)->Apply(Counts);
BENCHMARK(BM_RegexAloneNumbers)->Apply(Counts);

}  // namespace
