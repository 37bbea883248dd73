#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/mes_data.h"
#include "components/vorn_control.h"
#include "engine/scene_services.h"
#include "text/zk_word.h"

namespace vorn {

class TWdPage;

// Where a message window's text comes from.
enum : std::uint8_t {
  kMesSourceNone = 0,
  kMesSourceTextCommand = 1,  // pages are recorded in the backlog and marked read
  kMesSourceHistory = 2,      // a range shown from the backlog
};

// The message window: story text laid out into pages with its own text document, revealed
// typewriter-style every frame, with events for the progress, cues and links, and reports to the
// backlog and the already-read registry of which page of which text command is on screen.
class TVornMes : public TVornControl, public TScriptMessageWindow {
 public:
  explicit TVornMes(TVornBaseList* owner);
  ~TVornMes() override;

  std::uint8_t GetCompoType() const override { return 13; }

  // ---- content ----
  // Replaces the text with markup; the source kind and reference stay as they are.
  void SetText(const std::string& value) override;
  // The characters uncovered so far on the current page.
  std::string GetText() const override;
  // The window shows only the given text, not its old text followed by it.
  void AppendText(const std::string& text) override { SetText(text); }
  void NextPage(bool start);
  void SetIndex(std::int32_t index) override;
  std::int32_t GetIndex() const override { return index_; }
  std::int32_t GetCount() const override { return static_cast<std::int32_t>(pages_.size()); }
  void StartPage();
  void OnDocumentEvent(const std::string& value);
  // After a game load: pages and reveal state again from what was loaded.
  void RestoreAfterLoad();

  // ---- TScriptMessageWindow ----
  void SetReadTracking(bool flag) override { source_kind_ = flag ? kMesSourceTextCommand : kMesSourceNone; }
  void SetReadSource(const std::string& page_name, std::int32_t command_index) override;
  void SetPageMode(std::uint8_t mode) override { pack_ = mode; }
  void SetPageStart(std::int32_t start) override { offset_ = start; }
  void ClearHistData() override;
  void AddHistEntry(const std::string& page_name, std::int32_t command_index) override;
  void NextPage() override { NextPage(false); }

  // ---- properties ----
  std::int32_t GetFontHeight() const override { return document_->FontSize; }
  void SetFontHeight(std::int32_t value) override;
  std::string GetFontName() const override { return document_->FontName; }
  void SetFontName(const std::string& value) override;
  std::int32_t GetLineSpace() const override { return document_->LineSpace; }
  void SetLineSpace(std::int32_t value) override;
  std::int32_t GetFontBorder() const override { return document_->BorderWidth; }
  void SetFontBorder(std::int32_t value) override;
  std::int32_t GetFontShadow() const override { return document_->ShadowOffset; }
  void SetFontShadow(std::int32_t value) override;
  std::int32_t GetFontColor() const override { return document_->TextColor; }
  void SetFontColor(std::int32_t value) override;
  std::int32_t GetFontLinkColor() const override { return document_->LinkColor; }
  void SetFontLinkColor(std::int32_t value) override;
  std::int32_t GetFontHoverColor() const override { return document_->LinkHoverColor; }
  void SetFontHoverColor(std::int32_t value) override;
  std::int32_t GetFontBorderColor() const override { return document_->BorderColor; }
  void SetFontBorderColor(std::int32_t value) override;
  std::int32_t GetFontShadowColor() const override { return document_->ShadowColor; }
  void SetFontShadowColor(std::int32_t value) override;
  bool GetAntiAlias() const override { return document_->Quality > 0; }
  void SetAntiAlias(bool value) override;
  std::int32_t GetAlpha() const override { return document_->Opacity; }
  void SetAlpha(std::int32_t value) override;
  std::int32_t GetDelay() const override { return document_->FadeTime; }
  void SetDelay(std::int32_t value) override;
  std::int32_t GetTextDelay() const override { return text_delay_; }
  void SetTextDelay(std::int32_t value) override;
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override;
  bool GetTextPaused() const override { return text_paused_ != 0; }
  void SetTextPaused(bool value) override;
  std::int32_t GetScrollY() const override { return scroll_y_; }
  void SetScrollY(std::int32_t value) override;
  TCaretPoint GetCaretPoint() const override { return {document_->CaretX, document_->CaretY}; }
  std::int32_t GetCaretHeight() const override { return document_->CaretHeight; }
  bool GetPlaying() const override;
  std::int32_t GetPlayState() const override;
  bool GetCaptureLink() const override { return capture_link_ != 0; }
  void SetCaptureLink(bool value) override { capture_link_ = value ? 1 : 0; }
  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  std::string GetOnPlaying() const override { return on_playing_; }
  void SetOnPlaying(const std::string& value) override { on_playing_ = value; }
  std::string GetOnPlayStart() const override { return on_play_start_; }
  void SetOnPlayStart(const std::string& value) override { on_play_start_ = value; }
  std::string GetOnPlayEnd() const override { return on_play_end_; }
  void SetOnPlayEnd(const std::string& value) override { on_play_end_ = value; }
  std::string GetOnLink() const override { return on_link_; }
  void SetOnLink(const std::string& value) override { on_link_ = value; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  std::string GetOnNotify() const override { return on_notify_; }
  void SetOnNotify(const std::string& value) override;
  // The document's paging flag.
  bool GetPaging() const { return document_->Paging != 0; }
  std::int64_t InkWork() const override { return document_->Ink.Work(); }
  std::int64_t TextCharacters() const override { return document_->HeldCharacters(); }
  void SetPaging(bool value) { document_->Paging = value ? 1 : 0; }

  // ---- frame work ----
  bool Tick() override;
  void Paint() override;
  void MouseMove() override;
  void MouseOut(TVornObject* next) override;
  void LBtnDown() override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  // ---- state, for the backlog and tests ----
  TZkWord& Document() const { return *document_; }
  TWdPage* CurrentPage() const;
  TVornNewMesData& MesData() { return mes_data_; }
  std::uint8_t SourceKind() const { return source_kind_; }
  void SetSourceKind(std::uint8_t kind) { source_kind_ = kind; }
  const std::string& SourcePageName() const { return source_page_; }
  std::int32_t SourceCommandIndex() const { return source_command_; }
  bool Pack() const { return pack_ != 0; }
  std::int32_t Offset() const { return offset_; }
  void SetOffset(std::int32_t value) { offset_ = value; }
  std::int32_t StartDelay() const { return start_delay_; }
  const std::string& LastText() const { return last_text_; }
  bool RenderPending() const { return render_pending_ != 0; }

 protected:
  bool HitsSelf(TPoint point, std::uint32_t mask) const override;
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  // Screen position and target depth of the document, from the window and its layer.
  void PlaceDocument() const;
  bool RefuseWhileExpanding(const char* what) const;
  // Asks the scene for the page's surfaces at this height (the window's own at its size):
  // refused, the window is made empty.
  bool AskPageArea(std::int32_t height, const ScriptLocation* asked_at = CurrentScriptLocation());
  void RenderPage(TWdPage& page, bool reset);
  void FreePages();
  void MarkForReset();
  void BeginRecord(TWdPage& page);
  void CommitEntry();
  void InvalidateDirty();
  void Post(const std::string& label, std::uint8_t code, const std::vector<std::string>& arguments, bool deduplicated);
  template <typename Value>
  void ChangeLook(Value& field, Value value);
  void ApplyStopped();

  std::unique_ptr<TZkWord> document_;
  TWdPageList pages_;
  TVornNewMesData mes_data_;
  std::int32_t index_ = -1;
  std::int32_t scroll_y_ = 0;
  std::int32_t spare_int_ = 0;
  std::string spare_text_[3];
  std::string on_playing_;
  std::string on_play_start_;
  std::string on_play_end_;
  std::string on_link_;
  std::string on_notify_;
  std::string on_idle_;
  std::uint8_t paused_ = 0;
  std::uint8_t text_paused_ = 0;
  std::int32_t text_delay_ = 256;
  std::uint8_t source_kind_ = kMesSourceNone;
  std::string source_page_;
  std::int32_t source_command_ = 0;
  std::uint8_t pack_ = 0;
  std::int32_t offset_ = 0;
  std::int32_t start_delay_ = 0;
  std::uint8_t render_pending_ = 0;
  std::uint8_t reset_pending_ = 0;
  std::string last_text_;
  std::uint8_t capture_link_ = 0;
  std::vector<std::uint8_t> saved_reveal_;
  bool has_saved_reveal_ = false;
};

}  // namespace vorn
