#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/component_area.h"
#include "components/film_seam.h"
#include "components/vorn_object.h"

namespace vorn {

struct ScriptLocation;
struct TPaintFrame;
class TVornControl;

// How many levels controls nest: a layer's children stand at level 1, theirs at level 2. Far
// beyond what a game builds, and it keeps every walk up a control's parents short. A script that
// would nest a control deeper leaves it where it was; a saved scene's control beyond it joins the
// deepest control the bound allows.
inline constexpr int kMaxNesting = 64;

// Within its lifetime a paint walks its own subtree to the end rather than handing it to the walk
// of a paint further out: a scene painted inside a control's paint (a cinema's) is finished
// before that control copies it. The depth counted so far stays, so the stack stays bounded.
class TSeparatePaintWalk {
 public:
  TSeparatePaintWalk();
  ~TSeparatePaintWalk();
  TSeparatePaintWalk(const TSeparatePaintWalk&) = delete;
  TSeparatePaintWalk& operator=(const TSeparatePaintWalk&) = delete;

 private:
  std::vector<TPaintFrame>* outer_;
};

// What one paint of a scene may draw, in pixels of the components' own rectangles under the
// rectangles it paints (a component a later opaque one covers draws nothing and costs nothing):
// hundreds of full screens, far beyond what any scene shows, and a fraction of a second of
// blending. The components painted after it is spent are drawn as nothing, told in one line.
inline constexpr std::int64_t kMaxScenePaintPixels = std::int64_t{1} << 28;

// The paint work of one scene: while one lives, the paints of controls on this thread (the
// scene's layers, the scenes nested in its cinemas) draw from its figure. Made where a scene's
// paint begins; one made inside another leaves the outer one in charge. When it ends it tells of
// the components the figure left undrawn, once for each first one and its place.
class TScenePaintWork {
 public:
  explicit TScenePaintWork(std::int64_t pixels = kMaxScenePaintPixels);
  ~TScenePaintWork();
  TScenePaintWork(const TScenePaintWork&) = delete;
  TScenePaintWork& operator=(const TScenePaintWork&) = delete;

 private:
  bool outermost_;
};

// For a control whose paint counts what it draws piece by piece (a bitmap-font label's glyphs) in
// place of its rectangle: takes `pixels` from the work of the scene paint running on this thread.
// False once that work is spent: the control draws no more, told as the first drawn as nothing,
// and those painted after it draw nothing. True where no scene paint runs.
bool TakeScenePaintWork(const TVornControl& control, std::int64_t pixels);

// While one lives, paints draw every component under the rectangles they paint, those an opaque
// one above covers included: the reference the skipping is held to.
class TPaintEveryComponent {
 public:
  TPaintEveryComponent();
  ~TPaintEveryComponent();
  TPaintEveryComponent(const TPaintEveryComponent&) = delete;
  TPaintEveryComponent& operator=(const TPaintEveryComponent&) = delete;

 private:
  bool previous_;
};

// A visual component: a rectangle in its parent's space with an anchor, a parent and ordered
// children, a clip rectangle, visibility, mouse and key event labels and a cursor. Parent and
// child links do not own: the scene's object list owns every control.
class TVornControl : public TVornComponent {
 public:
  explicit TVornControl(TVornBaseList* owner);
  ~TVornControl() override;

  // Adds the focus-choice request of a new control when nothing has the focus.
  void Create(std::unique_ptr<TVornObject> self) override;
  // Drops the focus when this control or a descendant had it, forgets the hover references.
  void Destroying() override;
  void Scrapped() override;

  TVornControl* AsControl() override { return this; }
  const TVornControl* AsControl() const override { return this; }

  // Renames another bearer of the name (a_3 -> a_4, a -> a_2) instead of scrapping it.
  void SetName(const std::string& name) override;

  // Parent and children.
  TVornControl* GetParent() const override { return parent_; }
  // Refused, with a log line, where this control or its deepest descendant would nest deeper than
  // kMaxNesting: the control stays where it was; a control without a parent goes onto the layer
  // of the parent asked for instead.
  void SetParent(TVornControl* parent) override;
  // The controls above this one: 0 for a layer and a control without a parent.
  int NestingLevel() const;
  // The levels of descendants below this control (0 without children), counted no further than
  // limit + 1.
  int LevelsBelow(int limit) const;
  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  TVornControl* GetChild(int index) const override;
  const std::vector<TVornControl*>& Children() const { return children_; }
  TVornBase* GetBase() const override;
  bool IsAncestorOf(const TVornObject* object) const override;
  bool InCabinet() const override;
  // Joins the children where a stable sort of them puts it, after the renamed children have
  // moved to their places (a parent change re-sorts the children).
  void AddChild(TVornControl* child);
  void RemoveChild(TVornControl* child);
  // A stable sort of the children by ChildBefore. Only the children whose name or order changed
  // since they were last placed move: a sort costs what they move past, not the whole list.
  void SortChildren();
  // Where the child stands among the children; -1 when it is not one.
  std::ptrdiff_t ChildIndex(const TVornControl* child) const;
  // Called before a child's priority or sub-priority changes: it keeps its place (and is found by
  // its old order) until the sort that follows.
  void ChildOrderChanging(TVornControl& child);
  // A child's name changed from `old_name`: a rename does not re-sort, so the child keeps its
  // place, and is found there by its old name, until the next sort.
  void ChildRenamed(TVornControl& child, std::string old_name);
  // Strict weak order of siblings: screen copy last, system names first, then priority plus
  // sub-priority, then the names' bytes.
  static bool ChildBefore(const TVornControl* a, const TVornControl* b);

  // Geometry.
  std::int32_t GetScreenLeft() const override;
  std::int32_t GetScreenTop() const override;
  std::int32_t GetDrawLeft() const override;
  std::int32_t GetDrawTop() const override;
  TPoint GetScreenAnchor() const override;
  TRect GetClipRect() const override;
  TPoint ClientToScreen(TPoint point) const override;
  TPoint ScreenToClient(TPoint point) const override;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  TRect GetSpareRect() const { return spare_rect_; }
  void SetSpareRect(const TRect& rect) { spare_rect_ = rect; }
  std::int32_t GetMotionLeft() const { return motion_left_; }
  std::int32_t GetMotionTop() const { return motion_top_; }
  // A changed motion position repaints the old place and the new one.
  void SetMotionLeft(std::int32_t value);
  void SetMotionTop(std::int32_t value);
  // Forgets the motion position without repainting: for a film freed with its control.
  void ResetMotionPosition() {
    motion_left_ = 0;
    motion_top_ = 0;
  }
  // The film driving the control, or none. A control holds one of its own (LoadMotion); picture
  // components that keep one film per state answer the current state's instead.
  virtual TControlFilm* GetMotion() const { return motion_.get(); }
  // While a motion is attached its position replaces left and top.
  virtual bool HasMotion() const { return GetMotion() != nullptr; }
  virtual bool IsMotionRunning() const {
    const TControlFilm* motion = GetMotion();
    return motion != nullptr && !motion->IsEnded();
  }
  // Replaces the control's own film with one loaded from the motion file. A file that cannot be
  // loaded raises its error and leaves the control without a film.
  void LoadMotion(const std::string& file_name);
  // Rewinds the control's own film.
  void RestartMotion();
  // Frees the control's own film: the control gets its own position and order back.
  void FreeMotion();

  // Steps the film; when the step reports its end, a control with auto scrap asks to be freed and
  // any other posts its play-end event.
  bool Tick() override;

  // Visibility and painting.
  bool GetVisibleFlag() const { return visible_ != 0; }
  bool IsShowing() const override;
  void Invalidate() override;
  void Paint() override;
  bool GetHighlight() const override { return highlight_; }
  void SetHighlight(bool flag) override;
  // A video never shows the highlight frame.
  virtual bool IsVideo() const { return false; }
  // The screen rectangle whose every pixel the control's own drawing sets, whatever lay there (a
  // copy or a fill, with no opacity below full, key colour or mask): what a paint drew there
  // before it never shows. Empty for the kinds and states where that is not certain.
  virtual TRect OpaqueRect() const { return {}; }
  // A rectangle the control's own drawing and its children's stay within, where the kind knows
  // one (false: anywhere in the drawing rectangle its parent gives it).
  virtual bool PaintExtent(TRect& /*extent*/) const { return false; }
  // Whether its own paint draws anything in the paint walk (a text field's host draws it apart, a
  // label without text draws nothing), so that its rectangle counts toward the paint's bound.
  virtual bool DrawsOwnPixels() const { return true; }
  // Whether its paint does more than draw (takes a movie's picture), so that it runs even where
  // none of it would show.
  virtual bool PaintsWhenCovered() const { return false; }
  // Where the command that made the control stood (null: none ran, a film's or a tick's making).
  const ScriptLocation* MadeAt() const { return made_at_.get(); }
  // Whether the frames an image film shows on this control turn its CAPTUREMASK on.
  virtual bool TakesFilmCaptureMask() const { return true; }

  // Run after the scene's tick for the controls in its text-field list, ticked or not.
  virtual void AfterSceneTick() {}

  // Moves to (left, top) for a caller that invalidated the rectangle the control stood in before
  // this change began: only the rectangle it ends in is invalidated, since the places between
  // were never painted. True when either coordinate moved (nothing is invalidated otherwise).
  bool MoveAfterInvalidate(std::int32_t left, std::int32_t top);

  // Notifications that walk the whole subtree.
  void PositionChanged();
  void ClipChanged();

  // Focus search: visible children last to first, depth first, then the control itself.
  TVornControl* FindFocusable();
  // The control under the point: none when this control is hidden or the point lies outside its
  // screen rectangle; else the children last to first (the first answer wins), else this control
  // when HitsSelf accepts. Walks without recursion, so any depth of nesting is safe.
  virtual TVornControl* HitTest(TPoint point, std::uint32_t mask);
  // A control whose rule differs from the walk's (it answers for some children or skips them) is
  // asked through its own HitTest when the walk reaches it.
  virtual bool HasOwnHitTest() const { return false; }

  // Properties.
  std::int32_t GetLeft() const override { return left_; }
  void SetLeft(std::int32_t value) override;
  std::int32_t GetTop() const override { return top_; }
  void SetTop(std::int32_t value) override;
  std::int32_t GetWidth() const override { return width_; }
  void SetWidth(std::int32_t value) override;
  std::int32_t GetHeight() const override { return height_; }
  void SetHeight(std::int32_t value) override;
  std::int32_t GetColor() const override { return color_; }
  void SetColor(std::int32_t value) override;
  std::int32_t GetOffsetX() const override { return offset_x_; }
  void SetOffsetX(std::int32_t value) override;
  std::int32_t GetOffsetY() const override { return offset_y_; }
  void SetOffsetY(std::int32_t value) override;
  bool GetVisible() const override;
  void SetVisible(bool value) override;
  std::uint8_t GetIgnoreMouse() const override { return ignore_mouse_; }
  void SetIgnoreMouse(std::uint8_t value) override { ignore_mouse_ = value; }
  std::string GetCursor() const override { return cursor_; }
  void SetCursor(const std::string& value) override { cursor_ = value; }
  bool GetPosZoomed() const override { return pos_zoomed_ != 0; }
  void SetPosZoomed(bool value) override;
  std::int32_t GetClipLeft() const override { return clip_left_; }
  void SetClipLeft(std::int32_t value) override;
  std::int32_t GetClipTop() const override { return clip_top_; }
  void SetClipTop(std::int32_t value) override;
  std::int32_t GetClipWidth() const override { return clip_width_; }
  void SetClipWidth(std::int32_t value) override;
  std::int32_t GetClipHeight() const override { return clip_height_; }
  void SetClipHeight(std::int32_t value) override;
  std::int32_t GetPlusX() const override { return plus_x_; }
  void SetPlusX(std::int32_t value) override;
  std::int32_t GetPlusY() const override { return plus_y_; }
  void SetPlusY(std::int32_t value) override;
  bool GetAniPaused() const override;
  void SetAniPaused(bool value) override { ani_paused_ = value ? 1 : 0; }
  bool GetPlaying() const override;
  bool GetHandleKey() const override { return handle_key_ != 0; }
  void SetHandleKey(bool value) override;

#define VORN_CONTROL_LABEL(Name, which)                                   \
  std::string Get##Name() const override { return Label(which); }          \
  void Set##Name(const std::string& value) override { SetLabel(which, value); }
  VORN_CONTROL_LABEL(OnMouseMove, kOnMouseMove)
  VORN_CONTROL_LABEL(OnMouseIn, kOnMouseIn)
  VORN_CONTROL_LABEL(OnMouseOut, kOnMouseOut)
  VORN_CONTROL_LABEL(OnLBtnDown, kOnLBtnDown)
  VORN_CONTROL_LABEL(OnLBtnUp, kOnLBtnUp)
  VORN_CONTROL_LABEL(OnRBtnDown, kOnRBtnDown)
  VORN_CONTROL_LABEL(OnRBtnUp, kOnRBtnUp)
  VORN_CONTROL_LABEL(OnWheelDown, kOnWheelDown)
  VORN_CONTROL_LABEL(OnWheelUp, kOnWheelUp)
  VORN_CONTROL_LABEL(OnKeyDown, kOnKeyDown)
  VORN_CONTROL_LABEL(OnKeyUp, kOnKeyUp)
  VORN_CONTROL_LABEL(OnKeyRepeat, kOnKeyRepeat)
  VORN_CONTROL_LABEL(OnFocusIn, kOnFocusIn)
  VORN_CONTROL_LABEL(OnFocusOut, kOnFocusOut)
#undef VORN_CONTROL_LABEL

  TScriptObject* GetParentObject() const override;

  // Whether the scene refused the area the control last asked for (component_area.h): it is then
  // made empty.
  bool IsMadeEmpty() const { return area_.Refused(); }
  // The work the control's text surfaces did at their last renders (text/ink_budget.h), which the
  // scene holds to kMaxSceneInk.
  virtual std::int64_t InkWork() const { return 0; }
  // The characters of text the control holds laid out, which the scene holds to
  // kMaxSceneCharacters.
  virtual std::int64_t TextCharacters() const { return 0; }
  // The scene nested in the control (a cinema's), whose components draw from the budgets of the
  // control's scene; null for most kinds.
  virtual const TVornBaseList* NestedScene() const { return nullptr; }

 protected:
  // The cursor and the event labels beside the object's texts.
  std::int64_t SavedRecordBytes() const override;
  // How the control's own flag decides its visibility; GetVisible walks the parents with it.
  enum class TOwnVisibility { kHidden, kNeedsParent, kShownAsRoot };
  virtual TOwnVisibility OwnVisibility() const {
    return visible_ != 0 ? TOwnVisibility::kNeedsParent : TOwnVisibility::kHidden;
  }
  // What this control adds to its parent's screen left (top): position, anchor, the parent's
  // scroll and plus x (y). A root's part is its whole screen position.
  virtual std::int64_t LocalScreenLeft() const;
  virtual std::int64_t LocalScreenTop() const;
  // Per-control hooks of PositionChanged and ClipChanged (native text windows move there).
  virtual void OnPositionChanged() {}
  virtual void OnClipChanged() {}
  // Drops the focus silently when this control or a descendant holds it.
  void ForgetFocus();
  // Whether the control itself takes a point its children left: bit `mode` of the mask (bit n
  // stands for mouse-ignore mode n; modes of 8 and above are never hit). Pictures test their
  // pixels here.
  virtual bool HitsSelf(TPoint point, std::uint32_t mask) const;
  // Whether the point lies on the control's screen area, given its screen corner as the hit walk
  // summed it (right and bottom edges excluded). Turned pictures answer with their turned box.
  virtual bool HitBoundsContain(TPoint point, std::int32_t screen_left, std::int32_t screen_top) const;
  // The film's end, reported by a step: true asks the scene to free the control.
  virtual bool MotionEnded();
  // Posts the play-end event (code of PR_ONPLAYEND) unless nobody listens or one waits already.
  void PostPlayEnd();

  // Size stored without invalidation or notification (pictures sizing themselves).
  void StoreWidth(std::int32_t value) { width_ = value; }
  void StoreHeight(std::int32_t value) { height_ = value; }
  // What the control holds by its area, for the kinds that make memory by it.
  // An ask may grant what was refused: the control's frames resume.
  TAreaCharge& AreaCharge() {
    WakeTicks();
    return area_;
  }
  // Made empty, without a film of its own and without an idle label: a control of a kind whose own
  // tick does nothing while made empty has nothing to do in a frame.
  bool MadeEmptyAndStill() const { return IsMadeEmpty() && GetMotion() == nullptr && GetOnIdle().empty(); }
  // InkWork and TextCharacters as running totals, which the scene's totals add up while the
  // control is in its list: the kinds that hold text keep them equal to what those answer, by
  // joining their text surfaces' own totals to them or by setting them at every change.
  TRunningTotal& InkTotal() { return ink_total_; }
  TRunningTotal& TextTotal() { return text_total_; }

  std::uint8_t visible_ = 1;

 private:
  friend class TVornBaseList;
  friend class TVornObject;

  enum TLabel : std::uint8_t {
    kOnMouseMove,
    kOnMouseIn,
    kOnMouseOut,
    kOnLBtnDown,
    kOnLBtnUp,
    kOnRBtnDown,
    kOnRBtnUp,
    kOnWheelDown,
    kOnWheelUp,
    kOnKeyDown,
    kOnKeyUp,
    kOnKeyRepeat,
    kOnFocusIn,
    kOnFocusOut,
    kLabelCount
  };
  const std::string& Label(TLabel which) const;
  void SetLabel(TLabel which, const std::string& value);

  // The control fields of the record, between the object fields and the child count.
  void SaveControlFields(TStream& stream) const;
  void LoadControlFields(TStream& stream, std::int32_t version);
  // A child read from a saved scene: linked at the end without a sort (the loader sorts once
  // after the last child) and without the repaint and focus steps of SetParent, which the scene
  // loader does once for the whole scene.
  void AdoptLoadedChild(TVornControl* child);
  // The sibling order's key of a child: the one it has, or the one it stands by among the children.
  struct TSiblingKey;
  static TSiblingKey KeyOf(const TVornControl* child);
  static TSiblingKey PlacedKeyOf(const TVornControl* child);
  static bool KeyBefore(const TSiblingKey& a, const TSiblingKey& b);
  // Links the child into the moved list with the key it has now, unless it is in it already.
  void MarkMoved(TVornControl& child);
  // Takes the child out of the moved list: its own key is the one it stands by again.
  void ForgetMoved(TVornControl& child);
  void ForgetAllMoved();
  // Moves the children of the moved list to where a stable sort puts them.
  void PlaceMovedChildren();
  // The child at that index alone stands out of order: it moves past the siblings it now sorts
  // beyond.
  void MoveChildToPlace(std::ptrdiff_t index);
  void StableSortChildren();
  // Whether this control and its descendants stay within kMaxNesting as a child of `parent`.
  bool NestsWithin(const TVornControl* parent) const;

  // Anchor contribution and position of steps 1 and 2, per axis.
  std::int64_t AnchorX() const;
  std::int64_t AnchorY() const;
  std::int64_t PositionX() const;
  std::int64_t PositionY() const;
  // Step 4: the parent's own surface maps positions through its 16.16 scale.
  bool UsesParentSurfaceScale(bool vertical) const;
  std::int64_t ScaledScreenOffset(bool vertical) const;
  // Paint's walk over the children: begin with the drawing rectangle the caller set, end by
  // restoring it and drawing the highlight frame.
  TPaintFrame StartPaintFrame();
  void FinishPaintFrame(const TPaintFrame& frame);
  // Invalidate before and after a change of a geometric or visual field.
  template <typename Field, typename Value>
  bool ChangeVisual(Field& field, Value value);

  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t offset_x_ = 0;
  std::int32_t offset_y_ = 0;
  TVornControl* parent_ = nullptr;
  std::int32_t color_ = 0;
  std::vector<TVornControl*> children_;
  // The children stand sorted by the keys they were placed by: their own, or for a child in the
  // moved list below, the one it had before. False while a saved scene's children are read in
  // (they are sorted once at the end).
  bool children_placed_ = true;
  // The children whose name or order changed since they were placed, linked through their
  // placed_ fields: the next sort moves them.
  TVornControl* first_moved_ = nullptr;
  // Where this control stood among its parent's children when last looked up or moved: siblings
  // shift by a few places between look-ups, so the search starts there.
  mutable std::ptrdiff_t sibling_hint_ = 0;
  // While this control is in its parent's moved list: the key it was placed by, and the links.
  struct TPlacedKey {
    bool moved = false;
    bool renamed = false;
    TNameRank rank = TNameRank::kOrdinary;
    std::int64_t order = 0;
    // Only when renamed: the name before the first rename.
    std::string name;
    TVornControl* previous = nullptr;
    TVornControl* next = nullptr;
  };
  TPlacedKey placed_;
  TRect spare_rect_{0, 0, 1, 1};
  // The event labels, made with the first one set: most controls have none, and a scene may hold
  // a hundred thousand controls.
  std::unique_ptr<std::array<std::string, kLabelCount>> labels_;
  std::uint8_t ignore_mouse_ = 0;
  std::string cursor_;
  std::uint8_t pos_zoomed_ = 0;
  bool highlight_ = false;
  std::int32_t clip_left_ = 0;
  std::int32_t clip_top_ = 0;
  std::int32_t clip_width_ = 0;
  std::int32_t clip_height_ = 0;
  std::int32_t motion_left_ = 0;
  std::int32_t motion_top_ = 0;
  std::int32_t plus_x_ = 0;
  std::int32_t plus_y_ = 0;
  std::uint8_t ani_paused_ = 0;
  std::uint8_t handle_key_ = 0;
  std::unique_ptr<TControlFilm> motion_;
  TAreaCharge area_;
  TRunningTotal ink_total_;
  TRunningTotal text_total_;
  // Shared by the controls one command made one after another.
  std::shared_ptr<const ScriptLocation> made_at_;
};

// An invisible container: nothing inside it is shown, painted, hit or ticked.
class TVornCabinet : public TVornControl {
 public:
  using TVornControl::TVornControl;
  std::uint8_t GetCompoType() const override { return 27; }
  void Paint() override {}

 protected:
  TOwnVisibility OwnVisibility() const override { return TOwnVisibility::kHidden; }
};

}  // namespace vorn
