// Scanning and linking a page against Boost.Regex alone finding the same
// numbers in the same text. The page is made of paragraphs of about 160 bytes
// with one number each (about 6,500 numbers in 1 MB) in the common forms,
// with markup around some of them.
//
// The baseline runs the scanner's pattern, compiled with the same grammar and
// flags, over the page text the scanner searches, and visits every match as
// the scanner's search does; it checks that it finds as many numbers as the
// scanner links.
#include <benchmark/benchmark.h>

#include <boost/regex.hpp>

#include <string>

#include "PageScanner.h"
#include "browser/html_document.h"

namespace {

std::string MakePage(size_t bytes) {
  static const char* kForms[] = {"212-555-%04d", "(303) 555-%04d", "404.555.%04d", "1-505-555-%04d",
                                 "617 555 %04d"};
  std::string page = "<html><head><title>Directory</title></head><body>\n";
  int n = 0;
  while (page.size() < bytes) {
    char number[32];
    std::snprintf(number, sizeof number, kForms[n % 5], n % 10000);
    page += "<p class='entry'>Store number " + std::to_string(n) + " is open daily from nine; call <b>" +
            number + "</b> or write to us, dated 2024-12-15, prices from $1,234.56 for two.</p>\n";
    ++n;
  }
  page += "</body></html>\n";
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

void BM_ScanAndLink(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) * 1024);
  size_t links = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = Load(page);
    CPageScanner scanner;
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

void BM_RegexAlone(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) * 1024);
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

BENCHMARK(BM_ScanAndLink)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexAlone)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
