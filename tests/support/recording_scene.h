/*
 * Gives the engine a scene and objects that keep a log of what they are asked instead of doing
 * real work. TRecordingScene owns every TRecordingObject in one vector and keeps two fixed layer
 * objects beside it. It finds parents and children by scanning that vector for parent pointers, so
 * order depends on creation order alone. It installs itself as the script scene on construction
 * and puts back the previous scene on destruction, so scenes must end in reverse order of
 * creation. Add and AddComponent clear the object's calls after setup, so a test's log holds only
 * what the engine did afterwards.
 */
#pragma once

// Recording doubles of the scene and its objects for tests of what the engine asks of them. Every
// setter the engine calls on an object is logged as (property index, kind, value) in call order;
// getters answer what was set or configured, else the object seam's neutral values. The scene
// logs its operations and hands out recording transitions.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call_man.h"
#include "engine/scene_services.h"
#include "engine/script_object.h"
#include "engine/script_scene.h"
#include "engine/vorn_parser.h"

namespace vorn::testing {

// kind: 'S' string, 'I' integer (font styles log their bits), 'B' byte, 'L' boolean, 'F' float,
// 'X' an operation that is no property (value = its name). cell: the extra argument, else -1.
struct TPropCall {
  // Name uses index 0; operations and extra-argument accessors use -1.
  int index = -1;
  char kind = 'X';
  std::string value;
  // Vertical border alignment logs 100 + cell, so cell 3 logs 3 for horizontal and 103 for
  // vertical; particle parameters log their number here.
  int cell = -1;

  // The defaulted comparison checks all four fields, so a test can compare whole expected vectors
  // of calls with ==.
  friend bool operator==(const TPropCall&, const TPropCall&) = default;
};

// Goes through double and std::to_string, which prints six decimals: 1.5 logs as "1.500000".
inline std::string FloatText(long double x) { return std::to_string(static_cast<double>(x)); }

// Each generated or written setter logs a TPropCall and stores the value; each getter answers from
// the stores and falls back to the TScriptObject base getter, or to a fixed value for the
// extra-argument ones.
class TRecordingObject : public TScriptObject {
 public:
  // Cleared by TRecordingScene::Add after setup, so it starts with the engine's first call.
  std::vector<TPropCall> calls;
  bool is_layer = false;
  bool sizes_from_picture = false;
  // Returned as GetCompoType; InCabinet and the scene's IsCabinet treat 27 as a cabinet.
  std::uint8_t kind = 0;
  TCaretPoint caret{};
  std::int32_t caret_height = 0;
  bool playing = false;
  std::int32_t play_state = -1;
  // Keyed by expression; a second AssignExpression for the same key replaces the first parser.
  std::map<TObjectExpression, std::unique_ptr<TVornParser>> expressions;

  // Configured or stored values by property index (bytes and styles under ints).
  std::map<int, std::int32_t> ints;
  std::map<int, std::string> strings;
  std::map<int, bool> bools;
  std::map<int, long double> floats;
  std::map<int, std::string> cell_strings;  // by cell
  // Keyed by cell; a cell that was never set answers 0.
  std::map<int, std::uint8_t> halign, valign;
  // Keyed by particle parameter number; unset numbers answer 0.
  std::map<int, long double> params;

  // Per-item state by item index (unset items answer the seam's neutral values), the item strings
  // IndexOfItem searches, and every item query and write in call order ("check? 2", "enabled 3 0").
  std::map<int, bool> item_checked, item_enabled, item_visible;
  std::vector<std::string> item_strings;
  // Mutable so the const item getters and IndexOfItem can log their queries.
  mutable std::vector<std::string> item_log;
  // A drawn object's client origin on the screen; objects that are not drawn convert nothing.
  bool drawn = false;
  TPoint screen_origin{};

  // An empty name cannot be found by FindComponent or FindControl, because the empty name resolves
  // to the current layer first.
  explicit TRecordingObject(std::string name = {}) : name_(std::move(name)) {}

  const std::string& GetName() const override { return name_; }
  void SetName(const std::string& name) override {
    Log(0, 'S', name);
    name_ = name;
  }
  const std::string& GetTag() const override { return tag_; }
  void SetTag(const std::string& tag) override {
    Log(151, 'S', tag);
    tag_ = tag;
  }
  std::int32_t GetPriority() const override { return priority_; }
  void SetPriority(std::int32_t value) override {
    Log(12, 'I', std::to_string(value));
    priority_ = value;
  }
  TScriptObject* GetParentObject() const override { return parent_; }
  // Refuses itself and its descendants as parent, as the object model does.
  void SetParentObject(TScriptObject* parent) override {
    // The parent is logged before the check, so a refused parent still shows in calls. If A is B's
    // parent, B.SetParentObject(B) or A.SetParentObject(B) logs B's name and leaves the parent as
    // it was. A null parent logs an empty string and clears the parent.
    Log(1, 'S', parent != nullptr ? parent->GetName() : std::string());
    for (TScriptObject* p = parent; p != nullptr; p = p->GetParentObject()) {
      if (p == this) return;
    }
    parent_ = parent;
  }
  bool IsLayer() const override { return is_layer; }
  std::uint8_t GetCompoType() const override { return kind; }
  void Invalidate() override { Op("Invalidate"); }
  std::int32_t GetPlayState() const override { return play_state; }
  // Logged as an operation, not a property, so PropertyCalls drops it.
  void SetPlayState(std::int32_t state) override {
    Op("PlayState " + std::to_string(state));
    play_state = state;
  }
  bool SizesFromPicture() const override { return sizes_from_picture; }
  void UpdateAutoWidth() override { Op("UpdateAutoWidth"); }
  void UpdateAutoHeight() override { Op("UpdateAutoHeight"); }
  void AssignExpression(TObjectExpression which, const TVornParser& source) override {
    // Logs the expression's enum value and the source's operation count, then keeps a parser of
    // its own filled by Assign.
    Op("Expression " + std::to_string(static_cast<int>(which)) + " ops " +
       std::to_string(source.Operations().size()));
    auto copy = std::make_unique<TVornParser>();
    copy->Assign(source);
    expressions[which] = std::move(copy);
  }

// Expanded once per property by the list macros below. The getter falls back to the base class
// only while nothing is stored at that index. The setter logs first and then stores.
#define VORN_REC_STRING(i, Name, fallback)                                           \
  std::string Get##Name() const override {                                          \
    auto it = strings.find(i);                                                      \
    return it != strings.end() ? it->second : TScriptObject::Get##Name();           \
  }                                                                                 \
  void Set##Name(const std::string& value) override {                               \
    Log(i, 'S', value);                                                             \
    strings[i] = value;                                                             \
  }
#define VORN_REC_INT(i, Name, fallback)                                              \
  std::int32_t Get##Name() const override {                                         \
    auto it = ints.find(i);                                                         \
    return it != ints.end() ? it->second : TScriptObject::Get##Name();              \
  }                                                                                 \
  void Set##Name(std::int32_t value) override {                                     \
    Log(i, 'I', std::to_string(value));                                             \
    ints[i] = value;                                                                \
  }
// Styles are kept as their bit form in ints and rebuilt with FromBits, so a set followed by a get
// round-trips through ToBits.
#define VORN_REC_STYLE(i, Name, fallback)                                            \
  TFontStyleSet Get##Name() const override {                                        \
    auto it = ints.find(i);                                                         \
    return it != ints.end() ? TFontStyleSet::FromBits(it->second)                   \
                            : TScriptObject::Get##Name();                           \
  }                                                                                 \
  void Set##Name(TFontStyleSet value) override {                                    \
    Log(i, 'I', std::to_string(value.ToBits()));                                    \
    ints[i] = value.ToBits();                                                       \
  }
// std::to_string promotes the byte to int, so 7 logs as "7", not as a character.
#define VORN_REC_BYTE(i, Name, fallback)                                             \
  std::uint8_t Get##Name() const override {                                         \
    auto it = ints.find(i);                                                         \
    return it != ints.end() ? static_cast<std::uint8_t>(it->second)                 \
                            : TScriptObject::Get##Name();                           \
  }                                                                                 \
  void Set##Name(std::uint8_t value) override {                                     \
    Log(i, 'B', std::to_string(value));                                             \
    ints[i] = value;                                                                \
  }
#define VORN_REC_BOOL(i, Name, fallback)                                             \
  bool Get##Name() const override {                                                 \
    auto it = bools.find(i);                                                        \
    return it != bools.end() ? it->second : TScriptObject::Get##Name();             \
  }                                                                                 \
  void Set##Name(bool value) override {                                             \
    Log(i, 'L', value ? "true" : "false");                                          \
    bools[i] = value;                                                               \
  }
  // String and event properties share the strings map; int, style and byte properties share ints.
  // Each one is distinguished only by its index.
  VORN_STRING_PROPERTIES(VORN_REC_STRING)
  VORN_EVENT_PROPERTIES(VORN_REC_STRING)
  VORN_INT_PROPERTIES(VORN_REC_INT)
  VORN_STYLE_PROPERTIES(VORN_REC_STYLE)
  VORN_BYTE_PROPERTIES(VORN_REC_BYTE)
  VORN_BOOL_PROPERTIES(VORN_REC_BOOL)
#undef VORN_REC_STRING
#undef VORN_REC_INT
#undef VORN_REC_STYLE
#undef VORN_REC_BYTE
#undef VORN_REC_BOOL

  // Extra-argument accessors log index -1 and the cell; the test checks the cell.
  std::string GetBorderSource(int cell) const override {
    // A cell never set answers an empty string.
    auto it = cell_strings.find(cell);
    return it != cell_strings.end() ? it->second : std::string();
  }
  void SetBorderSource(int cell, const std::string& value) override {
    calls.push_back({-1, 'S', value, cell});
    cell_strings[cell] = value;
  }
  std::uint8_t GetBorderHAlign(int cell) const override {
    auto it = halign.find(cell);
    return it != halign.end() ? it->second : 0;
  }
  void SetBorderHAlign(int cell, std::uint8_t value) override {
    calls.push_back({-1, 'B', std::to_string(value), cell});
    halign[cell] = value;
  }
  std::uint8_t GetBorderVAlign(int cell) const override {
    auto it = valign.find(cell);
    return it != valign.end() ? it->second : 0;
  }
  void SetBorderVAlign(int cell, std::uint8_t value) override {
    // The log shifts the cell by 100, but valign stores it under the plain cell.
    calls.push_back({-1, 'B', std::to_string(value), 100 + cell});
    valign[cell] = value;
  }
  long double GetParticleParam(int number) const override {
    auto it = params.find(number);
    return it != params.end() ? it->second : 0.0L;
  }
  void SetParticleParam(int number, long double value) override {
    // The parameter number goes in the cell field, and the value is logged through FloatText.
    calls.push_back({-1, 'F', FloatText(value), number});
    params[number] = value;
  }

  // Unset items answer false for checked and true for enabled and visible; every query is logged
  // as in "check? 2".
  bool GetItemChecked(int item) const override { return Item(item_checked, "check? ", item, false); }
  void SetItemChecked(int item, bool flag) override { SetItem(item_checked, "check ", item, flag); }
  bool GetItemEnabled(int item) const override { return Item(item_enabled, "enabled? ", item, true); }
  void SetItemEnabled(int item, bool flag) override { SetItem(item_enabled, "enabled ", item, flag); }
  bool GetItemVisible(int item) const override { return Item(item_visible, "visible? ", item, true); }
  void SetItemVisible(int item, bool flag) override { SetItem(item_visible, "visible ", item, flag); }
  // Logs "index of <text>" and answers the first exact match. With duplicate strings the lower
  // index wins; with none it answers -1.
  int IndexOfItem(const std::string& text) const override {
    item_log.push_back("index of " + text);
    for (std::size_t i = 0; i < item_strings.size(); ++i) {
      if (item_strings[i] == text) return static_cast<int>(i);
    }
    return -1;
  }

  // With drawn set and origin (100,50), client (3,4) becomes (103,54), and ScreenToClient maps it
  // back.
  TPoint ClientToScreen(TPoint point) const override {
    return drawn ? TPoint{point.x + screen_origin.x, point.y + screen_origin.y} : point;
  }
  TPoint ScreenToClient(TPoint point) const override {
    return drawn ? TPoint{point.x - screen_origin.x, point.y - screen_origin.y} : point;
  }
  // The first layer among the object itself and its ancestors.
  TScriptObject* GetLayerObject() const override {
    // Starts at the object itself, so a layer answers itself. The const_cast is needed because the
    // walk holds const pointers.
    for (const TScriptObject* o = this; o != nullptr; o = o->GetParentObject()) {
      if (o->IsLayer()) return const_cast<TScriptObject*>(o);
    }
    return nullptr;
  }
  bool InCabinet() const override {
    // Starts at the parent, so a cabinet counts as in a cabinet only when one of its ancestors is
    // a cabinet.
    for (const TScriptObject* o = parent_; o != nullptr; o = o->GetParentObject()) {
      if (o->GetCompoType() == 27) return true;
    }
    return false;
  }

  TCaretPoint GetCaretPoint() const override { return caret; }
  std::int32_t GetCaretHeight() const override { return caret_height; }
  bool GetPlaying() const override { return playing; }

  // The property calls only (operations dropped).
  std::vector<TPropCall> PropertyCalls() const {
    std::vector<TPropCall> out;
    for (const TPropCall& c : calls) {
      if (c.kind != 'X') out.push_back(c);
    }
    return out;
  }
  // The names of the logged calls in order: "3" for property 3, "cell 4" for an extra-argument
  // accessor, the operation's name for the rest.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> out;
    for (const TPropCall& c : calls) {
      if (c.kind == 'X') out.push_back(c.value);
      else if (c.index < 0) out.push_back("cell " + std::to_string(c.cell));
      else out.push_back(std::to_string(c.index));
    }
    return out;
  }

 private:
  void Log(int index, char kind, std::string value) { calls.push_back({index, kind, std::move(value), -1}); }
  void Op(std::string name) { calls.push_back({-1, 'X', std::move(name), -1}); }
  // Logs the query word and item, as in "enabled? 3", before looking up the stored flag.
  bool Item(const std::map<int, bool>& items, const char* what, int item, bool fallback) const {
    item_log.push_back(what + std::to_string(item));
    auto it = items.find(item);
    return it != items.end() ? it->second : fallback;
  }
  void SetItem(std::map<int, bool>& items, const char* what, int item, bool flag) {
    // Logs "enabled 3 0" for item 3 set to false, then stores the flag.
    item_log.push_back(what + std::to_string(item) + (flag ? " 1" : " 0"));
    items[item] = flag;
  }

  std::string name_;
  std::string tag_;
  std::int32_t priority_ = 0;
  TScriptObject* parent_ = nullptr;
};

// Logs the engine's parameter, text and start calls. duration is filled by the scene's
// SwitchLayer, and elapsed by its SetTransitionParam.
class TRecordingTransition : public TScriptTransition {
 public:
  std::vector<std::string> log;
  std::int32_t duration = 0;
  std::int32_t elapsed = 0;
  void SetParam(int number, std::int32_t value) override {
    log.push_back("param" + std::to_string(number) + "=" + std::to_string(value));
  }
  void SetText(const std::string& text) override { log.push_back("text=" + text); }
  void Start() override { log.push_back("start"); }
};

// CreateComponent makes this kind for kind 26. Its motion settings go to its own log, not to
// calls.
class TRecordingPropMotion : public TRecordingObject, public TScriptPropMotion {
 public:
  using TRecordingObject::TRecordingObject;
  std::vector<std::string> log;
  void SetTargetName(const std::string& name) override { log.push_back("target " + name); }
  void SetPropertyIndex(std::uint8_t index) override { log.push_back("property " + std::to_string(index)); }
  void SetTargetValue(long double value) override { log.push_back("value " + FloatText(value)); }
  void SetMotionDuration(std::int32_t ms) override { log.push_back("duration " + std::to_string(ms)); }
  void SetEasingMode(std::uint8_t mode) override { log.push_back("easing " + std::to_string(mode)); }
};

// A scene of recording objects with two layers. Objects are kept in creation order; a control's
// children are the objects whose parent it is, in that order. Installs itself as the script scene
// while it lives and records what the scene-side commands ask of it.
class TRecordingScene : public TScriptScene, public TScriptSceneServices {
 public:
  // Matches the compo type that InCabinet looks for among ancestors.
  static constexpr std::uint8_t kCabinet = 27;

  // Naming the layers logs calls, which are cleared so a test sees none of the setup. The previous
  // scene is saved before installing this one, so the destructor can restore it.
  TRecordingScene() {
    layers[0].SetName("\x01" "BASE0");
    layers[1].SetName("\x01" "BASE1");
    for (auto& layer : layers) {
      layer.is_layer = true;
      layer.calls.clear();
    }
    previous_ = GetScriptScene();
    SetScriptScene(this);
  }
  ~TRecordingScene() override { SetScriptScene(previous_); }
  TRecordingScene(const TRecordingScene&) = delete;
  TRecordingScene& operator=(const TRecordingScene&) = delete;

  // Indexed by current_layer; the other layer is always current_layer ^ 1.
  TRecordingObject layers[2];
  int current_layer = 0;
  // Owns every non-layer object; Remove and ResetScene destroy them, so pointers handed out
  // earlier must not be used after that.
  std::vector<std::unique_ptr<TRecordingObject>> objects;
  // Scene operations in call order ("create 8", "delete box", "switch 1 kind 3 ...").
  std::vector<std::string> log;
  // Every name FindControl was asked for, in order, including the layer names.
  std::vector<std::string> find_control_calls;
  std::vector<int> created_kinds;
  // Configures each new component before the command sees it.
  std::function<void(TRecordingObject&)> on_create;
  std::vector<std::unique_ptr<TRecordingTransition>> transitions;
  // The newest transition from SwitchLayer. A forced or nonzero-kind switch clears it, and a
  // kind-0 switch that is not forced keeps it.
  TRecordingTransition* running = nullptr;
  // Answered by GetSceneWidth and GetSceneHeight, and also given as the size of each screen copy.
  std::int32_t width = 640;
  std::int32_t height = 480;
  TPlainEventQueue queue;

  // A control under the parent (the active layer when none is given), of that kind; what setting
  // it up logged is cleared.
  template <class T = TRecordingObject>
  T& Add(std::string name, TScriptObject* parent = nullptr, std::uint8_t kind = 0) {
    // The kind is set before parenting. The default parent is the layer that is active at the
    // call, and the log of that parenting is cleared before return.
    auto object = std::make_unique<T>(std::move(name));
    object->kind = kind;
    T& added = *object;
    objects.push_back(std::move(object));
    added.SetParentObject(parent != nullptr ? parent : &layers[current_layer]);
    added.calls.clear();
    return added;
  }
  // A component that is no control (a timer, a sound): no parent, never found as a control.
  TRecordingObject& AddComponent(std::string name, std::uint8_t kind = 0) {
    // Has no parent, so no control counts it as a child. It is remembered in non_controls_ so that
    // FindControl refuses it, although FindComponent and ListNames still see it.
    objects.push_back(std::make_unique<TRecordingObject>(std::move(name)));
    objects.back()->kind = kind;
    non_controls_.push_back(objects.back().get());
    return *objects.back();
  }
  bool IsDeleted(const TScriptObject* object) const {
    // Matches by id, so a marked object stays in objects and counts as a child, yet FindComponent
    // skips it.
    for (TObjectId id : deleted_) {
      if (object->GetId() == id) return true;
    }
    return false;
  }
  // The names of the children of the parent, in order.
  std::vector<std::string> ChildNames(const TScriptObject& parent) const {
    std::vector<std::string> names;
    for (int i = 0; i < GetChildCount(parent); ++i) names.push_back(GetChild(parent, i)->GetName());
    return names;
  }
  void Remove(const TScriptObject* object) {
    // Destroys the owned object and shifts the positions that IndexOfObject reports for later
    // objects.
    std::erase_if(objects, [object](const auto& o) { return o.get() == object; });
  }

  // --- TScriptScene ---
  TScriptObject* FindComponent(std::string_view name) override {
    // The empty name and the BASE0 name both give the current layer, not layer 0; with
    // current_layer 1 both answer layers[1]. After the layers, the first undeleted object with
    // that name in creation order wins.
    if (name.empty() || name == "\x01" "BASE0") return &layers[current_layer];
    if (name == "\x01" || name == "\x01" "BASE1") return &layers[current_layer ^ 1];
    for (auto& o : objects) {
      if (o->GetName() == name && !IsDeleted(o.get())) return o.get();
    }
    return nullptr;
  }
  TScriptObject* FindControl(std::string_view name) override {
    // Recorded before any lookup, so even layer names and refused components appear.
    find_control_calls.emplace_back(name);
    if (name.empty()) return &layers[current_layer];
    if (name == "\x01") return &layers[current_layer ^ 1];
    // Unlike FindComponent, the BASE names here pick fixed layers whatever layer is active.
    if (name == "\x01" "BASE0") return &layers[0];
    if (name == "\x01" "BASE1") return &layers[1];
    TScriptObject* found = FindComponent(name);
    // A component added through AddComponent answers nullptr here, even when FindComponent finds
    // it by name.
    for (const TRecordingObject* component : non_controls_) {
      if (found == component) return nullptr;
    }
    return found;
  }
  int IndexOfObject(const TScriptObject* object) const override {
    // The position in objects; layers and unknown objects answer -1.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].get() == object) return static_cast<int>(i);
    }
    return -1;
  }
  TScriptEventQueue& GetEventQueue() override { return queue; }
  TScriptObject* CreateComponent(std::uint8_t kind) override {
    log.push_back("create " + std::to_string(kind));
    created_kinds.push_back(kind);
    // Named from the count before the push: with three objects the new one is "auto3".
    const std::string name = "auto" + std::to_string(objects.size());
    if (kind == 26) {
      objects.push_back(std::make_unique<TRecordingPropMotion>(name));
    } else {
      objects.push_back(std::make_unique<TRecordingObject>(name));
    }
    TRecordingObject& object = *objects.back();
    object.kind = kind;
    // Runs before the engine gets the object. Setters it calls stay in calls, since nothing clears
    // them here, and the new object has no parent.
    if (on_create) on_create(object);
    return &object;
  }
  TScriptObject* GetCurrentLayer() override { return &layers[current_layer]; }
  // Objects in creation order; layers are not listed.
  int ListNames(std::vector<std::string>& names, std::uint8_t kind, const TScriptObject* parent) override {
    // Appends to names without clearing it and returns how many it added. Kind 0 and a null parent
    // each match everything, and objects marked deleted are listed too.
    int added = 0;
    for (const auto& o : objects) {
      if (kind != 0 && o->GetCompoType() != kind) continue;
      if (parent != nullptr && o->GetParentObject() != parent) continue;
      names.push_back(o->GetName());
      ++added;
    }
    return added;
  }
  int GetActiveLayerIndex() const override { return current_layer; }
  // Masks the index, so 2 gives layer 0 and 3 gives layer 1.
  TScriptObject* GetLayer(int index) override { return &layers[index & 1]; }
  std::int32_t GetSceneWidth() const override { return width; }
  std::int32_t GetSceneHeight() const override { return height; }

  // --- TScriptSceneServices ---
  int GetChildCount(const TScriptObject& parent) const override {
    int count = 0;
    // Counts objects marked deleted as well.
    for (const auto& o : objects) count += o->GetParentObject() == &parent ? 1 : 0;
    return count;
  }
  TScriptObject* GetChild(const TScriptObject& parent, int index) const override {
    for (const auto& o : objects) {
      // The post-decrement counts down once per matching child: index 1 skips the first match and
      // returns the second. Past the end it answers nullptr.
      if (o->GetParentObject() == &parent && index-- == 0) return o.get();
    }
    return nullptr;
  }
  void MarkDeleted(TScriptObject& object) override {
    // Only logs and records the id; the object stays owned and in objects.
    log.push_back("delete " + object.GetName());
    deleted_.push_back(object.GetId());
  }
  bool IsCabinet(const TScriptObject& object) const override { return object.GetCompoType() == kCabinet; }
  void Replay(TScriptObject& object) override { log.push_back("replay " + object.GetName()); }
  void Paint() override { log.push_back("paint"); }
  TScreenCopy CreateScreenCopy() override {
    log.push_back("copy");
    // Each call adds another owned object with the same fixed name and returns it with the scene's
    // current size.
    objects.push_back(std::make_unique<TRecordingObject>("\x01\x01"));
    return {objects.back().get(), width, height};
  }
  TScriptTransition* SwitchLayer(int layer, int kind, std::uint8_t direction, bool forced, std::int32_t elapsed,
                                 std::int32_t duration) override {
    // SwitchLayer(1, 3, 1, false, 200, 500) logs "switch 1 kind 3 reverse at 200 for 500".
    log.push_back("switch " + std::to_string(layer) + " kind " + std::to_string(kind) + (direction != 0 ? " reverse" : "") +
                  (forced ? " forced" : "") + " at " + std::to_string(elapsed) + " for " + std::to_string(duration));
    // Masked as in GetLayer, so layer 2 activates layer 0.
    current_layer = layer & 1;
    if (forced || kind != 0) running = nullptr;
    // Kind 0 creates no transition and returns nullptr, whether or not the previous one was
    // cleared above.
    if (kind == 0) return nullptr;
    transitions.push_back(std::make_unique<TRecordingTransition>());
    running = transitions.back().get();
    running->duration = duration;
    return running;
  }
  // Answers the running transition's duration, or 0 with none running.
  std::int32_t GetTransitionParam() const override { return running != nullptr ? running->duration : 0; }
  void SetTransitionParam(std::int32_t elapsed) override {
    // Logged even when no transition is running, in which case nothing is stored.
    log.push_back("elapsed " + std::to_string(elapsed));
    if (running != nullptr) running->elapsed = elapsed;
  }
  void ResetScene() override {
    log.push_back("reset scene");
    // Destroys every owned object. The layers, their calls, the deleted ids and the transitions
    // stay.
    objects.clear();
    non_controls_.clear();
  }

 private:
  // Components from AddComponent that FindControl must refuse.
  std::vector<const TRecordingObject*> non_controls_;
  // Ids passed to MarkDeleted, checked by IsDeleted.
  std::vector<TObjectId> deleted_;
  // The scene that was installed before this one, put back by the destructor.
  TScriptScene* previous_ = nullptr;
};

}  // namespace vorn::testing
