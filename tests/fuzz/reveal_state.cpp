// A page's reveal state from a saved game (any bytes), loaded into a fixed laid-out page with a
// variable, an event and three rows; the page then reveals a few frames and saves again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "text/wd_row.h"
#include "text/zk_word.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::TZkWord doc;
  doc.VisibleWidth = 48;
  doc.VisibleHeight = 24;
  doc.Paging = 0;
  doc.FadeTime = 50;
  doc.EventsOn = 1;
  doc.OnEvent = [](vorn::TZkWord&, const std::string&) {};
  doc.SetText({"a<VAR NAME=\"v\">b<EVENT VALUE=\"e\">c<BR>de<A HREF=\"x\">fg</A><BR>h"});
  doc.VariableValues = {"v=xy\x01z"};
  doc.ExpandVars(0, -1);
  vorn::TWdPageList pages;
  doc.Layout(pages, 0, -1);
  if (pages.empty()) return 0;
  vorn::TWdPage& page = *pages.front();
  page.Render(true);
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  page.LoadState(stream);
  for (int i = 0; i < 8; ++i) {
    bool finished = false;
    std::string text;
    page.RevealStep(16, finished, text);
    page.SetHoverLink(30, 30);
  }
  vorn::TMemoryStream out;
  page.SaveState(out);
  return 0;
}
