// The message window's part of a saved scene, and its rebuild after a game load.

#include <utility>

#include "components/saved_records.h"
#include "components/vorn_mes.h"
#include "foundation/errors.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

// The record holds the page-building offset above this version, the idle label above 103 and
// the capture-link flag from 120 on.
constexpr std::int32_t kOffsetAfterVersion = 112;
constexpr std::int32_t kIdleLabelAfterVersion = 103;
constexpr std::int32_t kCaptureLinkVersion = 120;

}  // namespace

// Adds only the variable-length texts (the font name, the last text, the source page, the six
// event labels and the three spare texts) to the base record's size; the fixed-size fields and the
// reveal block are not added here.
std::int64_t TVornMes::SavedRecordBytes() const {
  std::int64_t bytes = TVornControl::SavedRecordBytes() + SavedTextBytes(document_->FontName) +
                       SavedTextBytes(last_text_) + SavedTextBytes(source_page_) + SavedTextBytes(on_playing_) +
                       SavedTextBytes(on_play_start_) + SavedTextBytes(on_play_end_) + SavedTextBytes(on_link_) +
                       SavedTextBytes(on_notify_) + SavedTextBytes(on_idle_);
  for (const std::string& text : spare_text_) bytes += SavedTextBytes(text);
  return bytes;
}

// Writes in exactly the order LoadClassFields reads: base fields, document settings, the message
// data, the scalar fields and labels, then the reveal block with its length in front; any change
// here must be mirrored there.
void TVornMes::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  document_->SaveSettings(stream);
  // The current page's variable text is refreshed and copied into every entry of the view page
  // before the message data is written; const_cast is needed because this method is const.
  if (TWdPage* page = CurrentPage()) {
    page->UpdateVarText();
    // Entries of the view page are laid out again from their variable texts after a load.
    TVornHistData& view = const_cast<TVornNewMesData&>(mes_data_).ViewPage();
    for (int i = 0; i < view.Count(); ++i) view.Entry(i).var_text = page->VarText();
  }
  mes_data_.SaveToStream(stream);
  WriteByteToStream(stream, pack_);
  WriteIntToStream(stream, offset_);
  WriteStrToStream(stream, last_text_);
  WriteIntToStream(stream, index_);
  WriteIntToStream(stream, scroll_y_);
  WriteIntToStream(stream, spare_int_);
  for (const std::string& text : spare_text_) WriteStrToStream(stream, text);
  WriteStrToStream(stream, on_playing_);
  WriteStrToStream(stream, on_play_start_);
  WriteStrToStream(stream, on_play_end_);
  WriteStrToStream(stream, on_link_);
  WriteStrToStream(stream, on_notify_);
  WriteByteToStream(stream, paused_);
  WriteByteToStream(stream, text_paused_);
  WriteIntToStream(stream, text_delay_);
  WriteByteToStream(stream, source_kind_);
  WriteStrToStream(stream, source_page_);
  WriteIntToStream(stream, source_command_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, capture_link_);
  // The pages' reveal states go into a memory stream first, so that their total length can be
  // written ahead of them and bounds the read on load.
  TMemoryStream reveal;
  for (const auto& page : pages_) page->SaveState(reveal);
  WriteIntToStream(stream, static_cast<std::int32_t>(reveal.Size()));
  if (reveal.Size() > 0) stream.WriteBuffer(reveal.Memory(), static_cast<std::size_t>(reveal.Size()));
}

// Fields missing from older versions are handled per field: offset_ becomes 0 up to version 112,
// while on_idle_ (read from version 104) and capture_link_ (read from 120) keep their current
// values when absent.
void TVornMes::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  document_->LoadSettings(stream, version);
  // Loaded font metrics are clamped to their ceilings; the window's name goes into any log line.
  document_->FontSize = FontSizeWithinCeiling(document_->FontSize, "message window " + LogText(GetName()));
  document_->BorderWidth = FontBorderWithinCeiling(document_->BorderWidth, "message window " + LogText(GetName()));
  document_->ShadowOffset = FontShadowWithinCeiling(document_->ShadowOffset, "message window " + LogText(GetName()));
  // Asks for surfaces at the loaded visible height before the rest is read; when refused, the
  // window is made empty.
  AskPageArea(document_->VisibleHeight);
  mes_data_.LoadFromStream(stream, version);
  pack_ = ReadByteFromStream(stream);
  offset_ = version > kOffsetAfterVersion ? ReadIntFromStream(stream) : 0;
  last_text_ = ReadStrFromStream(stream);
  index_ = ReadIntFromStream(stream);
  scroll_y_ = ReadIntFromStream(stream);
  spare_int_ = ReadIntFromStream(stream);
  for (std::string& text : spare_text_) text = ReadStrFromStream(stream);
  on_playing_ = ReadStrFromStream(stream);
  on_play_start_ = ReadStrFromStream(stream);
  on_play_end_ = ReadStrFromStream(stream);
  on_link_ = ReadStrFromStream(stream);
  on_notify_ = ReadStrFromStream(stream);
  paused_ = ReadByteFromStream(stream);
  text_paused_ = ReadByteFromStream(stream);
  text_delay_ = ReadIntFromStream(stream);
  source_kind_ = ReadByteFromStream(stream);
  source_page_ = ReadStrFromStream(stream);
  source_command_ = ReadIntFromStream(stream);
  if (version > kIdleLabelAfterVersion) on_idle_ = ReadStrFromStream(stream);
  if (version >= kCaptureLinkVersion) capture_link_ = ReadByteFromStream(stream);
  const std::int32_t size = ReadIntFromStream(stream);
  // A negative length, or one larger than what is left in the stream, throws before any buffer is
  // allocated.
  if (size < 0 || size > stream.Remaining()) throw EReadError("message window: reveal state beyond the data");
  saved_reveal_.assign(static_cast<std::size_t>(size), 0);
  if (size > 0) stream.ReadBuffer(saved_reveal_.data(), static_cast<std::size_t>(size));
  // Marks saved_reveal_ as holding state for RestoreAfterLoad to apply.
  has_saved_reveal_ = true;
  // The pages are made again by RestoreAfterLoad.
  pages_.clear();
  // Document events are turned on only when a notify label is set.
  document_->EventsOn = on_notify_.empty() ? 0 : 1;
}

// Meant to run after LoadClassFields. Rebuilding the pages through SetText or NextPage overwrites
// the index, the scroll and the source fields, so they are captured first and put back afterwards.
void TVornMes::RestoreAfterLoad() {
  const std::int32_t index = index_;
  const std::int32_t scroll = scroll_y_;
  const std::uint8_t kind = source_kind_;
  std::string page_name = source_page_;
  const std::int32_t command = source_command_;
  // Without message data the pages come from the last text; otherwise NextPage builds them from
  // the data.
  if (mes_data_.IsEmpty()) {
    SetText(last_text_);
  } else {
    NextPage(false);
  }
  index_ = index;
  scroll_y_ = scroll;
  source_kind_ = kind;
  source_page_ = std::move(page_name);
  source_command_ = command;
  // The record size is counted again now that the restored texts are back in place.
  RecountSavedRecord();
  if (TWdPage* page = CurrentPage()) {
    PlaceDocument();
    page->ScrollOffset = scroll;
    page->ResetReveal();
    RenderPage(*page, false);
  } else {
    // No page at the restored index leaves the window with no current page.
    index_ = -1;
  }
  TMemoryStream block(std::move(saved_reveal_));
  saved_reveal_.clear();
  has_saved_reveal_ = false;
  // Each page reads its reveal state from the block in list order, the same order SaveClassFields
  // wrote them in.
  for (const auto& page : pages_) page->LoadState(block);
  // Clears the pending flags so that the next tick does not render or reset over the restored
  // state.
  render_pending_ = 0;
  reset_pending_ = 0;
}

}  // namespace vorn
