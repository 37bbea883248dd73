/*
 * The message window holds one TZkWord document, lays its markup out into pages and reveals the
 * current page step by step on each Tick. SetText lays out new markup, NextPage has mes_data_
 * build pages from the document, and SetIndex moves between pages. Setters and page changes only
 * raise render_pending_ and reset_pending_, and Tick does the render they ask for before its
 * reveal step. For text that came from a text command, each page's start is recorded in the
 * backlog and the read marks. Page surfaces are charged to the scene's area budget and drawn
 * inside a memory scope; when either refuses, the window is made empty and a log line is written.
 */
#include "components/vorn_mes.h"

#include <algorithm>

#include "components/mes_links.h"
#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_text.h"
#include "foundation/array_string.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_location.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "text/font_pixel.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

// SetAntiAlias switches the document's Quality between this value and 0.
constexpr std::int32_t kFullQuality = 3;
// What drawing a page's glyphs takes beside its surfaces and the glyph cache's pixels: the font
// engine's working memory and the cache's bookkeeping.
constexpr std::int64_t kPageRenderBeside = std::int64_t{8} << 20;

// Event arguments are split into lines, one argument per line.
std::vector<std::string> Lines(const std::string& text) { return script_text::SplitLines(text); }

}  // namespace

TVornMes::TVornMes(TVornBaseList* owner) : TVornControl(owner), document_(std::make_unique<TZkWord>()) {
  document_->Quality = kFullQuality;
  document_->Paging = 1;
  document_->DelayScale = text_delay_;
  // Document events reach ONNOTIFY through OnDocumentEvent; the ink and held-text counters join
  // InkTotal and TextTotal.
  document_->OnEvent = [this](TZkWord& /*sender*/, const std::string& value) { OnDocumentEvent(value); };
  document_->Ink.JoinTo(&InkTotal());
  document_->HeldTotal().JoinTo(&TextTotal());
}

TVornMes::~TVornMes() {
  // Pages refer to the document's glyphs.
  pages_.clear();
}

TWdPage* TVornMes::CurrentPage() const {
  // An out-of-range index, including the -1 that NextPage leaves, gives nullptr.
  if (index_ < 0 || index_ >= GetCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index_)].get();
}

void TVornMes::PlaceDocument() const {
  TZkWord& doc = *document_;
  doc.Left = GetScreenLeft();
  doc.Top = GetScreenTop();
  const TCustomDIBX* surface = GetSurface();
  // The document draws for the surface's bit depth, or for 32 bits when there is no surface.
  doc.SurfaceBitCount = surface != nullptr ? const_cast<TCustomDIBX*>(surface)->GetBitCount() : 32;
}

bool TVornMes::RefuseWhileExpanding(const char* what) const {
  // While the document is expanding variables, SetText, NextPage and SetIndex are refused, and a
  // line is logged.
  if (!document_->IsExpanding()) return false;
  LogLine(std::string("message window ") + GetName() + ": " + what + " refused while its variables are evaluated");
  return true;
}

void TVornMes::FreePages() {
  pages_.clear();
}

// The next tick renders the current page with its glyphs hidden; they are hidden at once too, so
// that TEXT never answers glyphs the reveal has not reached.
void TVornMes::MarkForReset() {
  render_pending_ = 1;
  reset_pending_ = 1;
  for (const auto& page : pages_) page->Hide();
}

void TVornMes::CommitEntry() {
  // The window's open backlog entry is closed and its pending read mark is dropped.
  if (TMesBacklog* backlog = GetMesBacklog()) backlog->CommitEntry(GetName());
  if (TMesReadMarks* marks = GetMesReadMarks()) marks->DropPending(GetName());
}

void TVornMes::BeginRecord(TWdPage& page) {
  // Only text from a text command with a source page is recorded.
  if (source_kind_ != kMesSourceTextCommand || source_page_.empty()) return;
  page.UpdateVarText();
  const TWdGlyph* first = page.FirstUnitGlyph();
  const TWdGlyph* last = page.LastUnitGlyph();
  // These are the character positions of the first and last unit glyph, or 0 when the page has
  // none.
  const auto start = static_cast<std::int32_t>(first != nullptr ? document_->CharPosOf(first) : 0);
  const auto end = static_cast<std::int32_t>(last != nullptr ? document_->CharPosOf(last) : 0);
  if (TMesBacklog* backlog = GetMesBacklog()) {
    backlog->BeginEntry(*this, source_page_, page.VarText(), index_, start, end, source_command_);
  }
  if (TMesReadMarks* marks = GetMesReadMarks()) marks->SetPending(GetName(), source_page_, index_, source_command_);
}

void TVornMes::SetText(const std::string& value) {
  if (RefuseWhileExpanding("a new text")) return;
  // The text given is kept whole for the saved game, however much of it the scene has room for.
  CheckRecordGrowth(SavedTextBytes(value) - SavedTextBytes(last_text_), "a component's text");
  Invalidate();
  mes_data_.ViewPage().Clear();
  last_text_ = value;
  RecountSavedRecord();
  CommitEntry();
  offset_ = 0;
  FreePages();
  // Markup the document refuses (an A tag without HREF) raises here: nothing is laid out and no
  // page starts.
  document_->GlyphRoom = SceneTextRoom(GetOwner(), document_->HeldCharacters());
  document_->SetMarkup(value);
  document_->ExpandVars(0, -1);
  document_->Layout(pages_, 0, -1);
  // After SetText, page 0 is current and shown from the top.
  index_ = 0;
  scroll_y_ = 0;
  if (!pages_.empty()) {
    MarkForReset();
    StartPage();
  }
}

std::string TVornMes::GetText() const {
  const TWdPage* page = CurrentPage();
  return page != nullptr ? page->GetShownText() : std::string();
}

void TVornMes::NextPage(bool start) {
  if (RefuseWhileExpanding("a page change")) return;
  Invalidate();
  // Pages built by mes_data_ keep no text of their own, so the saved record is recounted without
  // it.
  last_text_.clear();
  RecountSavedRecord();
  CommitEntry();
  // BeginRecord reads the current page here, before FreePages destroys it.
  if (TWdPage* page = CurrentPage()) BeginRecord(*page);
  FreePages();
  // index_ stays -1 after building, so no page is current until SetIndex picks one.
  index_ = -1;
  document_->GlyphRoom = SceneTextRoom(GetOwner(), document_->HeldCharacters());
  mes_data_.BuildPages(*document_, pages_, pack_ != 0, offset_);
  if (!pages_.empty()) {
    if (start) StartPage();
    MarkForReset();
  }
}

void TVornMes::SetIndex(std::int32_t index) {
  // An invalid index, or the current one, does nothing and is not logged.
  if (index < 0 || index >= GetCount() || index == index_) return;
  if (RefuseWhileExpanding("a page change")) return;
  // The previous page's entry is closed only when a page was current.
  if (CurrentPage() != nullptr) CommitEntry();
  index_ = index;
  scroll_y_ = 0;
  // The index was checked above, so this page exists.
  TWdPage& page = *CurrentPage();
  page.ScrollOffset = 0;
  StartPage();
  BeginRecord(page);
  page.ResetReveal();
  MarkForReset();
  Invalidate();
}

void TVornMes::StartPage() {
  // Without an ONPLAYSTART label, no read mark is looked up and no start delay is set.
  if (on_play_start_.empty()) return;
  bool read = false;
  if (source_kind_ == kMesSourceTextCommand && !source_page_.empty()) {
    if (const TMesReadMarks* marks = GetMesReadMarks()) read = marks->IsRead(source_page_, source_command_, index_);
  }
  // The single argument is "1" when this page of the source command is already marked read.
  Post(on_play_start_, PR_ONPLAYSTART, {read ? "1" : "0"}, false);
  // Tick skips one frame after this.
  start_delay_ = 1;
}

void TVornMes::OnDocumentEvent(const std::string& value) {
  if (on_notify_.empty()) return;
  Post(on_notify_, PR_ONNOTIFY, Lines(value), false);
}

void TVornMes::Post(const std::string& label, std::uint8_t code, const std::vector<std::string>& arguments,
                    bool deduplicated) {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  // Posting happens only when CanPostEvent allows it for this label, code and kind.
  if (!CanPostEvent(scene->Events(), *this, label, code, deduplicated ? TPostKind::kDeduplicated : TPostKind::kPlain)) {
    return;
  }
  TArrayString list;
  for (const std::string& argument : arguments) list.Add(argument);
  // With no arguments, no list is passed.
  scene->Events().PostEvent(this, label, arguments.empty() ? nullptr : &list, code);
}

void TVornMes::SetReadSource(const std::string& page_name, std::int32_t command_index) {
  source_page_ = page_name;
  source_command_ = command_index;
  // The source page and command are part of the saved record, so it is recounted.
  RecountSavedRecord();
}

void TVornMes::ClearHistData() {
  mes_data_.ClearRefs();
  mes_data_.ViewPage().Clear();
}

void TVornMes::AddHistEntry(const std::string& page_name, std::int32_t command_index) {
  THistEntry entry;
  entry.page_name = page_name;
  entry.command_index = command_index;
  entry.start = 0;
  entry.end = -1;
  entry.height = 0;
  mes_data_.ViewPage().AddEntry(std::move(entry));
}

// ---- properties ----

template <typename Value>
void TVornMes::ChangeLook(Value& field, Value value) {
  // An equal value does nothing; any change invalidates and asks for a re-render without resetting
  // the reveal.
  if (field == value) return;
  Invalidate();
  field = value;
  render_pending_ = 1;
  Invalidate();
}

void TVornMes::SetFontHeight(std::int32_t value) {
  // The size is clamped to the font-size ceiling, and the log names the window.
  ChangeLook(document_->FontSize, FontSizeWithinCeiling(value, "message window " + LogText(GetName())));
}
void TVornMes::SetLineSpace(std::int32_t value) { ChangeLook(document_->LineSpace, value); }
void TVornMes::SetFontBorder(std::int32_t value) {
  ChangeLook(document_->BorderWidth, FontBorderWithinCeiling(value, "message window " + LogText(GetName())));
}
void TVornMes::SetFontShadow(std::int32_t value) {
  ChangeLook(document_->ShadowOffset, FontShadowWithinCeiling(value, "message window " + LogText(GetName())));
}
void TVornMes::SetFontColor(std::int32_t value) { ChangeLook(document_->TextColor, value); }
void TVornMes::SetFontLinkColor(std::int32_t value) { ChangeLook(document_->LinkColor, value); }
void TVornMes::SetFontHoverColor(std::int32_t value) { ChangeLook(document_->LinkHoverColor, value); }
void TVornMes::SetFontBorderColor(std::int32_t value) { ChangeLook(document_->BorderColor, value); }
void TVornMes::SetFontShadowColor(std::int32_t value) { ChangeLook(document_->ShadowColor, value); }

void TVornMes::SetFontName(const std::string& value) {
  document_->FontName = value;
  // A new font name is not compared with the old one; a re-render is asked for only when a page is
  // current.
  if (CurrentPage() != nullptr) {
    render_pending_ = 1;
    Invalidate();
  }
}

void TVornMes::SetAntiAlias(bool value) {
  const std::int32_t quality = value ? kFullQuality : 0;
  if (document_->Quality == quality) return;
  document_->Quality = quality;
  if (CurrentPage() != nullptr) render_pending_ = 1;
  Invalidate();
}

void TVornMes::SetAlpha(std::int32_t value) {
  document_->Opacity = value;
  Invalidate();
}

// A negative DELAY is stored as 0.
void TVornMes::SetDelay(std::int32_t value) { document_->FadeTime = std::max(0, value); }

void TVornMes::SetTextDelay(std::int32_t value) {
  text_delay_ = value;
  document_->DelayScale = value;
}

void TVornMes::ApplyStopped() {
  // The document stops when either pause flag is set; for example, paused_ 0 and text_paused_ 1
  // gives stopped 1.
  const std::uint8_t stopped = paused_ != 0 || text_paused_ != 0 ? 1 : 0;
  if (stopped == document_->Stopped) return;
  document_->Stopped = stopped;
  if (stopped == 0) {
    // On resuming, the current page's wait is reset.
    if (TWdPage* page = CurrentPage()) page->ResetWait();
  }
}

void TVornMes::SetPaused(bool value) {
  paused_ = value ? 1 : 0;
  ApplyStopped();
}

void TVornMes::SetTextPaused(bool value) {
  text_paused_ = value ? 1 : 0;
  ApplyStopped();
}

void TVornMes::SetScrollY(std::int32_t value) {
  if (value == scroll_y_) return;
  scroll_y_ = value;
  if (TWdPage* page = CurrentPage()) {
    // Scrolling also resets the page's wait.
    page->ScrollOffset = value;
    page->ResetWait();
  }
  Invalidate();
}

bool TVornMes::GetPlaying() const {
  const TWdPage* page = CurrentPage();
  // The window is playing while pages follow the current one or the reveal still runs. For
  // example, index 1 of 3 pages is playing even when fully revealed.
  return page != nullptr && (index_ < GetCount() - 1 || page->IsRevealing());
}

std::int32_t TVornMes::GetPlayState() const {
  const TWdPage* page = CurrentPage();
  return page != nullptr && page->IsRevealing() ? LP_PLAY : LP_STOP;
}

void TVornMes::SetWidth(std::int32_t value) {
  TVornControl::SetWidth(value);
  document_->VisibleWidth = value;
  // Width and height changes both ask again for the area at the document's visible height.
  AskPageArea(document_->VisibleHeight);
}

void TVornMes::SetHeight(std::int32_t value) {
  TVornControl::SetHeight(value);
  document_->VisibleHeight = value;
  AskPageArea(document_->VisibleHeight);
}

bool TVornMes::AskPageArea(std::int32_t height, const ScriptLocation* asked_at) {
  const std::int32_t width = document_->VisibleWidth;
  const std::int64_t pixels = AreaPixels(width, height);
  // When the area is granted, this returns true. Otherwise both surfaces shrink to 0x0, the ink is
  // forgotten, and it returns false.
  if (AreaCharge().Ask(GetOwner(), "message window", LogText(GetName()), AreaText(width, height), pixels,
                       PixelBytes(pixels, kTextPixelBytes), asked_at)) {
    return true;
  }
  document_->ColorSurface.SetSize(0, 0, 32);
  document_->AlphaSurface.SetSize(0, 0, 8);
  document_->Ink.Forget();
  return false;
}

// A window made empty renders no page: its text is laid out and revealed, but nothing is drawn.
// The page's surfaces reach below the text area as far as its rows do (up to kMaxSurfacePixels),
// and the scene holds them to its budget: the window asks for them as the command that gave the
// text would.
void TVornMes::RenderPage(TWdPage& page, bool reset) {
  // The page's surface height, which can pass the visible height, is charged as if asked where the
  // text was given.
  if (!AskPageArea(page.SurfaceHeight(), document_->Ink.Place())) {
    if (reset) page.Hide();
    return;
  }
  document_->InkRoom = SceneInkRoom(GetOwner(), document_->Ink.Work());
  // The scene's grant is no promise that the process still has the bytes: the surfaces and the
  // glyphs drawn into them are made in a scope, which refuses what would pass the process's cap.
  const std::int32_t height = page.SurfaceHeight();
  // The scope budget is the area's pixel bytes, plus the glyph cache's largest size, plus
  // kPageRenderBeside.
  const std::int64_t budget = ScopeBudget(AreaPixels(document_->VisibleWidth, height), kTextPixelBytes,
                                          TFontPixelManager::kMaxPixelBytes + kPageRenderBeside);
  // If the scope refuses, the failure lambda empties the surfaces, abandons the ink, zeroes the
  // area charge's own total, hides the glyphs on a reset and logs the place.
  WithinScope(TMemoryScopeKind::kPicture, budget, [&] { page.Render(reset); }, [&] {
    document_->ColorSurface.SetSize(0, 0, 32);
    document_->AlphaSurface.SetSize(0, 0, 8);
    document_->Ink.Abandon();
    AreaCharge().Total().SetOwn(0);
    if (reset) page.Hide();
    const ScriptLocation* place = document_->Ink.Place();
    std::string at;
    if (place != nullptr) {
      at = " (" + DescribeScriptLocation(*place) + ")";
    } else if (GetOwner() != nullptr && GetOwner()->LoadingSavedScene()) {
      at = " (saved game)";
    }
    LogLine("message window " + LogText(GetName()) + ": " + AreaText(document_->VisibleWidth, height) +
            " of text take more memory than the player has left: made empty" + at);
  });
}

void TVornMes::SetOnNotify(const std::string& value) {
  on_notify_ = value;
  // The document raises events only while an ONNOTIFY label is set.
  document_->EventsOn = value.empty() ? 0 : 1;
}

// ---- frame work ----

bool TVornMes::Tick() {
  if (start_delay_ >= 1) {
    --start_delay_;
    return false;
  }
  TVornBaseList* scene = GetOwner();
  // No reveal step runs while this window's ONPLAYSTART event is still queued.
  if (scene != nullptr && scene->Events().HasEvent(this, PR_ONPLAYSTART)) return false;
  TWdPage* page = CurrentPage();
  if (page == nullptr) return false;
  PlaceDocument();
  if (render_pending_ != 0) {
    // A pending render consumes both flags, so the reset applies to one render only.
    RenderPage(*page, reset_pending_ != 0);
    render_pending_ = 0;
    reset_pending_ = 0;
  }
  bool finished = false;
  std::string text;
  page->RevealStep(FrameDelta, finished, text);
  // The step may have run script-visible callbacks; the page may be gone.
  if (CurrentPage() != page) return false;
  // ONPLAYING gets the text the step revealed.
  if (!text.empty() && !on_playing_.empty()) Post(on_playing_, PR_ONPLAYING, {text}, false);
  if (finished) {
    // A finished page commits its pending read mark before ONPLAYEND is posted.
    if (TMesReadMarks* marks = GetMesReadMarks()) marks->CommitPending(GetName());
    if (!on_play_end_.empty()) Post(on_play_end_, PR_ONPLAYEND, {}, false);
  }
  InvalidateDirty();
  return false;
}

void TVornMes::InvalidateDirty() {
  TVornBase* layer = GetBase();
  if (layer != nullptr) {
    // Dirty rectangles go to the layer and are then cleared, even with no layer.
    for (const TRect& rect : document_->DirtyRects) layer->InvalidateRect(rect);
  }
  document_->DirtyRects.clear();
}

void TVornMes::Paint() {
  TWdPage* page = CurrentPage();
  TVornBase* layer = GetBase();
  if (page != nullptr && layer != nullptr && GetVisible()) {
    TCustomDIBX* surface = layer->GetSurface();
    if (surface != nullptr) {
      PlaceDocument();
      TZkWord& doc = *document_;
      doc.Target = surface;
      TRect clip = surface->GetDirtyRect();
      // An empty dirty rectangle means the whole surface is drawn.
      if (RectIsEmpty(clip)) clip = surface->GetBoundsRect();
      doc.ClipRect = clip;
      page->Draw();
      // Target is reset so the document keeps no pointer to the layer's surface outside Paint.
      doc.Target = nullptr;
    }
  }
  TVornControl::Paint();
}

void TVornMes::MouseMove() {
  TWdPage* page = CurrentPage();
  TVornBase* layer = GetBase();
  if (page == nullptr || layer == nullptr || !GetVisible()) {
    TVornControl::MouseMove();
    return;
  }
  PlaceDocument();
  // No link is hovered while paused or while the page is still revealing.
  if (paused_ != 0 || page->IsRevealing()) {
    page->SetHoverLink(-1, -1);
  } else {
    page->SetHoverLink(layer->Mouse().x, layer->Mouse().y);
  }
  InvalidateDirty();
}

void TVornMes::MouseOut(TVornObject* next) {
  TWdPage* page = CurrentPage();
  TVornBase* layer = GetBase();
  if (page == nullptr || layer == nullptr || !GetVisible()) {
    TVornControl::MouseOut(next);
    return;
  }
  page->SetHoverLink(-1, -1);
  InvalidateDirty();
}

void TVornMes::LBtnDown() {
  TWdPage* page = CurrentPage();
  TVornBaseList* scene = GetOwner();
  TVornBase* layer = GetBase();
  const TWdGlyph* hover = page != nullptr ? page->HoverGlyph() : nullptr;
  // The press falls to the base control when there is no ONLINK label, no hovered glyph, no scene
  // or layer, or the event may not be posted.
  if (on_link_.empty() || hover == nullptr || scene == nullptr || layer == nullptr ||
      !CanPostEvent(scene->Events(), *this, on_link_, PR_ONLINK, TPostKind::kDeduplicated)) {
    TVornControl::LBtnDown();
    return;
  }
  // The arguments are the hovered link's text followed by the lines of its link value.
  std::vector<std::string> arguments{page->GetHoverLinkText()};
  for (std::string& line : Lines(hover->GetLink())) arguments.push_back(std::move(line));
  Post(on_link_, PR_ONLINK, arguments, true);
  // The press is consumed by clearing the layer's left-pressed flag.
  layer->Mouse().left_pressed = 0;
}

bool TVornMes::HitsSelf(TPoint point, std::uint32_t mask) const {
  if (!TVornControl::HitsSelf(point, mask)) return false;
  // With capture_link_ set, only glyphs carrying a link count as hits; otherwise the whole control
  // box does.
  if (capture_link_ == 0) return true;
  TWdPage* page = CurrentPage();
  if (page == nullptr) return false;
  PlaceDocument();
  const TWdGlyph* hit = page->HitTest(point.x, point.y);
  return hit != nullptr && !hit->GetLink().empty();
}

void TVornMes::ReleaseSurfaces() {
  document_->ReleaseSurfaces();
  TVornControl::ReleaseSurfaces();
}

void TVornMes::RestoreSurfaces() {
  document_->RestoreSurfaces();
  TVornControl::RestoreSurfaces();
  if (TWdPage* page = CurrentPage()) {
    PlaceDocument();
    // After a restore the current page is rendered again without a reset, so glyphs already
    // revealed stay shown.
    RenderPage(*page, false);
    Invalidate();
  }
}

}  // namespace vorn
