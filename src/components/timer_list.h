#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script_scene.h"
#include "foundation/array_string.h"
#include "foundation/running_total.h"

namespace vorn {

class TStream;
class TTimerList;
class TVornBaseList;
class TVornObject;

// One queued script event. The target is held by handle: once the object is freed the event still
// runs its handler but has no sender.
class TTimerData : public TScriptEvent {
 public:
  TTimerData(TTimerList* queue, std::string label, TObjectHandle target, std::uint8_t code)
      : queue_(queue), label_(std::move(label)), target_(target), code_(code) {}

  const std::string& GetLabel() const override { return label_; }
  TObjectHandle GetSender() const override { return target_; }
  std::uint8_t GetCode() const override { return code_; }
  std::int32_t GetDone() const override { return done_; }
  // Tells the queue, which keeps its running events by level.
  void SetDone(std::int32_t level) override;
  const TArrayString& GetArguments() const override { return arguments_; }

  TTimerList* GetQueue() const { return queue_; }
  TArrayString& Arguments() { return arguments_; }

 private:
  TTimerList* queue_;
  std::string label_;
  TObjectHandle target_;
  std::uint8_t code_;
  std::int32_t done_ = 0;
  TArrayString arguments_;
  // Where the queue holds it, and its neighbours among the sender's waiting or running events;
  // kept by the queue.
  std::size_t slot_ = 0;
  TTimerData* sender_previous_ = nullptr;
  TTimerData* sender_next_ = nullptr;
  // What its record takes in a saved game beside its sender's name: its fields, label and
  // arguments.
  std::int64_t saved_bytes_ = 0;

  friend class TTimerList;
};

// The scene's queue of script events, in posting order. It stores what it is given: posters apply
// the post rule (CanPostEvent) themselves, since some of them skip it on purpose.
class TTimerList : public TScriptEventQueue {
 public:
  explicit TTimerList(TVornBaseList* scene = nullptr) : scene_(scene) {}

  // Appends an event with done 0 and a copy of the arguments (when given); checks nothing.
  TTimerData* PostEvent(const TVornObject* object, const std::string& label,
                        const TArrayString* arguments, std::uint8_t code);
  // Index of the first event (waiting or running) of that object and code, -1 when none.
  int FindEvent(const TVornObject* object, std::uint8_t code) const;
  // Whether such an event is queued, without a walk: every object with a waiting continuous
  // event asks this each frame.
  bool HasEvent(const TVornObject* object, std::uint8_t code) const;
  TTimerData* NextEvent() override;
  TScriptEvent* NextEventWhere(const std::function<TVerdict(TScriptEvent&)>& verdict) override;
  void RemoveByFlag(std::int32_t level) override;
  void RemoveByFlagsUpTo(std::int32_t level) override;
  void RemoveDone() override;
  void RemoveEvent(const TScriptEvent* event) override;
  // Removes that object's waiting events; its running ones stay. Costs what it removes: a timer
  // set again and again, or objects deleted by the thousand, must not walk the queue each time.
  void RemovePendingOf(const TVornObject* object);
  // A freed object's running events stay until their handler ends, without a target.
  void ForgetTarget(const TVornObject* object);
  void Clear() override;

  int Count() const { return static_cast<int>(events_.size() - removed_); }
  TTimerData* Item(int index) const;

  // What the queue's record takes in a saved game: each event's fields, label and arguments and
  // the name its sender bears now, kept as a running total (part of the scene's while the scene
  // counts toward a saved game). A post that would take the game past what it may hold is not
  // made (PostEvent answers null), told in one line.
  TRunningTotal& SavedTotal() { return saved_; }
  // How many queued events name the object as their sender: each saves its name.
  int QueuedFor(const TVornObject& object) const;
  // The object's name of `old_bytes` bytes changed: the events naming it save the new one.
  void SenderRenamed(const TVornObject& object, std::size_t old_bytes);

  // Queue record: int32 count, then per event label, target name, code, done and arguments.
  void SaveToStream(TStream& stream) const;
  // Replaces the queue by the record. Targets are looked up by name in the scene's object list.
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  friend class TTimerData;

  // Keeps the per-(object, code) counts with every addition and removal, and what the events
  // count toward the saved game.
  void Counted(const TTimerData& event, int change);
  // Links the event into its sender's waiting or running events, by its done value; unlinks it
  // from the one it is in.
  void LinkToSender(TTimerData& event);
  void UnlinkFromSender(TTimerData& event);
  void Append(std::unique_ptr<TTimerData> event);
  void DoneChanged(TTimerData& event, std::int32_t was);
  // Frees the event in that slot, leaving the slot empty until the next Compact.
  void Free(std::size_t slot);
  template <typename Predicate>
  void EraseIf(Predicate doomed);
  // Frees the running events of one level, found through its list.
  void FreeLevel(std::vector<std::size_t>& slots, std::int32_t level);
  // Closes the empty slots once they are as many as the events, so every removal costs its share.
  void CompactIfSparse();
  void Compact();

  TVornBaseList* scene_;
  // In posting order; a freed event leaves an empty slot, so removals do not shift the rest.
  std::vector<std::unique_ptr<TTimerData>> events_;
  std::size_t removed_ = 0;
  // Every slot before it is empty or running: the frame looks for a waiting event at every step.
  std::size_t first_waiting_ = 0;
  // The slots of the running events of each level, in no order; an entry may be stale (the slot
  // emptied or the event moved to another level), which the level's removal checks.
  std::map<std::int32_t, std::vector<std::size_t>> by_level_;
  // Queued events per (sender id, code); senders that are gone are not counted.
  std::unordered_map<std::uint64_t, int> counts_;
  // Each sender's events, the waiting and the running apart, in no order: the queue's order is the
  // slots'. Senders without events have no entry.
  struct TSenderEvents {
    TTimerData* waiting = nullptr;
    TTimerData* running = nullptr;
  };
  std::unordered_map<TObjectId, TSenderEvents> by_sender_;
  // How many events each sender has queued, waiting or running; senders that are gone are not
  // counted.
  std::unordered_map<TObjectId, int> senders_;
  TRunningTotal saved_;
};

// The post rule every poster applies before PostEvent: a label to run, an object that is not
// blocked, for de-duplicated events none of the same object and code queued (running ones count
// too), and for button-down and key events an object that is neither paused nor a layer.
enum class TPostKind {
  kPlain,         // posted whenever the label is set and the object is not blocked
  kDeduplicated,  // continuous and repeatable events: at most one queued per object and code
  kInput,         // button-down and key events: de-duplicated, and never from paused objects or layers
};
bool CanPostEvent(const TTimerList& queue, const TVornObject& object, const std::string& label,
                  std::uint8_t code, TPostKind kind);

}  // namespace vorn
