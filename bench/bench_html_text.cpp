// HTML text speed: the plain text of a page, and a replacement outside its tags, at 1 MB
// and at 8 MB so that growth shows. The page is made of typical article markup:
// paragraphs, links, bold and italic runs, entities, a comment and a script now and then.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/html_text.h"
#include "foundation/rtf.h"
#include "foundation/text_search.h"

namespace {

std::string MakePage(std::size_t bytes) {
  static const std::string kBlocks[] = {
      "<P>The <B>quick</B> brown fox jumps over the <A href=\"http://example.org/dog\">lazy dog</A>.</P>\r\n",
      "<P class=text>Caf&#233; &amp; cr&egrave;me &nbsp;&lt;tags&gt; <I>italic words</I> and more text.</P>\r\n",
      "<!-- a comment between paragraphs --><BR>\r\n",
      "<DIV style=\"MARGIN: 0px\"><SPAN class=extract>An extract of the article</SPAN></DIV>\r\n",
      "<script type=\"text/javascript\">var x = 1; if (x < 2) { x = 3; }</script>\r\n",
      "<TABLE><TR><TD>cell one</TD><TD>cell two</TD></TR></TABLE>\r\n",
  };
  std::string page = "<HTML><HEAD><TITLE>Page</TITLE></HEAD><BODY>\r\n";
  for (std::size_t k = 0; page.size() < bytes; ++k) page += kBlocks[k % std::size(kBlocks)];
  return page + "</BODY></HTML>";
}

void BM_HtmlToText(benchmark::State& state) {
  const std::string page = MakePage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::HtmlToText(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_HtmlToText)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_HtmlReplaceOutsideTags(benchmark::State& state) {
  const std::string page = MakePage(static_cast<std::size_t>(state.range(0)));
  std::string result;
  for (auto _ : state) {
    qv::HtmlReplaceInString(page, "lazy dog", "sleepy cat", 0, result);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_HtmlReplaceOutsideTags)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadRtf(benchmark::State& state) {
  std::u16string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += u"Paragraph with caf\u00e9 and \u20ac\tand more\n";
  const std::string rtf = qv::PlainTextToRtf(text);
  for (auto _ : state) benchmark::DoNotOptimize(qv::ReadRtf(rtf));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_ReadRtf)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
