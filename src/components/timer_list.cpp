/*
 * Holds the scene's event queue. events_ owns the events in posting order; a freed slot is nulled
 * and counted in removed_, and the vector is compacted once more than half its slots are empty.
 * Side indexes follow every Append, Free and done change: counts_ per sender and code answers
 * HasEvent, senders_ counts events per sender, by_sender_ keeps two linked lists per sender
 * (waiting with done 0, running otherwise), by_level_ lists slots per nonzero done level and
 * first_waiting_ is a cursor towards the first waiting event. saved_ tracks the bytes the queue
 * adds to its save entry and PostEvent refuses events that would overflow it.
 */
#include "components/timer_list.h"

#include <algorithm>

#include "components/vorn_base_list.h"
#include "components/vorn_object.h"
#include "engine/saved_entry_bound.h"
#include "foundation/errors.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/short_read_error.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace vorn {

namespace {

// The first saved-game version that stores done as an int32 instead of one byte.
constexpr std::int32_t kFirstVersionWithIntDone = 114;
// Smallest event record: empty label and name, code, one done byte, empty argument list.
constexpr std::int64_t kSmallestEventRecordBytes = 4 + 4 + 1 + 1 + 4;

bool SameTarget(const TTimerData& event, const TVornObject* object) {
  return object != nullptr && event.GetSender().Id() == object->GetId();
}

// The code takes the low byte and the id the bits above: id 5 with code 3 gives 0x503.
std::uint64_t CountKey(TObjectId id, std::uint8_t code) { return (static_cast<std::uint64_t>(id) << 8) | code; }

// An event's record beside its label, sender name and arguments: their lengths, its code and done,
// the argument count.
constexpr std::int64_t kEventFieldBytes = 4 + 4 + 1 + 4 + 4;

std::int64_t EventRecordBytes(const std::string& label, const TArrayString* arguments) {
  std::int64_t bytes = kEventFieldBytes + static_cast<std::int64_t>(label.size());
  // Each argument adds 4 bytes beside Bytes(): label "go" with two arguments whose Bytes() is 3
  // gives 17 + 2 + 3 + 8 = 30. The sender's name is charged apart, through Counted, so a rename
  // can adjust it.
  if (arguments != nullptr) bytes += arguments->Bytes() + 4 * static_cast<std::int64_t>(arguments->Count());
  return bytes;
}

// What the sender's name takes in the event's record; none once the sender is gone.
std::int64_t SenderNameBytes(const TTimerData& event) {
  const auto* sender = dynamic_cast<const TVornObject*>(event.GetSender().Get());
  return sender != nullptr ? SavedTextBytes(sender->GetName()) : 0;
}

}  // namespace

void TTimerData::SetDone(std::int32_t level) {
  const std::int32_t was = done_;
  done_ = level;
  // The queue is told only when the level really changes and the event belongs to one.
  if (queue_ != nullptr && level != was) queue_->DoneChanged(*this, was);
}

TTimerData* TTimerList::PostEvent(const TVornObject* object, const std::string& label,
                                  const TArrayString* arguments, std::uint8_t code) {
  // The sender's name is counted here only for the fit check; Append charges it through Counted.
  const std::int64_t bytes =
      EventRecordBytes(label, arguments) + (object != nullptr ? SavedTextBytes(object->GetName()) : 0);
  if (!SavedEntryFits(saved_, bytes)) {
    const std::string text = "an event would take " + SavedEntryName(saved_) + " past the " +
                             std::to_string(kMaxSaveEntryBytes >> 20) +
                             " MiB an entry of save.dat may hold: not posted";
    // Posted from a frame (an idle label), no command runs: the place is where the object was made.
    if (CurrentScriptLocation() == nullptr && object != nullptr && !object->MadeAt().page.empty()) {
      // Logged with the place the object was made; the refused event is not queued and null is
      // returned.
      LogScriptMistakeAt(text, "made at " + DescribeScriptLocation(object->MadeAt()));
    } else {
      LogScriptMistake(text);
    }
    return nullptr;
  }
  auto event = std::make_unique<TTimerData>(this, label, TObjectHandle(object), code);
  if (arguments != nullptr) event->Arguments().Assign(*arguments);
  Append(std::move(event));
  return events_.back().get();
}

void TTimerList::Append(std::unique_ptr<TTimerData> event) {
  // The slot is the event's index in events_, kept up to date by Compact.
  event->slot_ = events_.size();
  event->saved_bytes_ = EventRecordBytes(event->label_, &event->arguments_);
  saved_.AddOwn(event->saved_bytes_);
  Counted(*event, 1);
  LinkToSender(*event);
  // Loaded events may arrive already running and are indexed by their level.
  if (event->done_ != 0) by_level_[event->done_].push_back(event->slot_);
  events_.push_back(std::move(event));
}

void TTimerList::DoneChanged(TTimerData& event, std::int32_t was) {
  // Events freed or not held by this queue are ignored.
  if (event.slot_ >= events_.size() || events_[event.slot_].get() != &event) return;
  // Moving between waiting and running moves the event between the sender's two lists.
  if ((was == 0) != (event.done_ == 0)) {
    UnlinkFromSender(event);
    LinkToSender(event);
  }
  if (event.done_ != 0) {
    // The old level's list keeps the stale slot; FreeLevel skips it because done_ no longer
    // matches.
    by_level_[event.done_].push_back(event.slot_);
  } else if (was != 0 && event.slot_ < first_waiting_) {
    // An event back to waiting before the cursor moves the cursor back, so NextEvent finds it.
    first_waiting_ = event.slot_;
  }
}

void TTimerList::Counted(const TTimerData& event, int change) {
  const TObjectId id = event.GetSender().Id();
  // An event without a sender is not counted and its name is not charged.
  if (id == 0) return;
  saved_.AddOwn(change * SenderNameBytes(event));
  const std::uint64_t key = CountKey(id, event.GetCode());
  if (change > 0) {
    ++counts_[key];
    ++senders_[id];
    return;
  }
  // Entries are erased at zero, so the presence of a key alone answers HasEvent and QueuedFor.
  if (const auto found = counts_.find(key); found != counts_.end() && --found->second <= 0) counts_.erase(found);
  if (const auto found = senders_.find(id); found != senders_.end() && --found->second <= 0) senders_.erase(found);
}

int TTimerList::QueuedFor(const TVornObject& object) const {
  const auto found = senders_.find(object.GetId());
  return found != senders_.end() ? found->second : 0;
}

void TTimerList::SenderRenamed(const TVornObject& object, std::size_t old_bytes) {
  const int queued = QueuedFor(object);
  if (queued == 0) return;
  // Each queued event of the sender carries the name, so the charge changes by the difference
  // times their number.
  saved_.AddOwn(queued * (SavedTextBytes(object.GetName()) - static_cast<std::int64_t>(old_bytes)));
}

void TTimerList::LinkToSender(TTimerData& event) {
  const TObjectId id = event.GetSender().Id();
  if (id == 0) return;
  TSenderEvents& events = by_sender_[id];
  // The event becomes the head of its sender's waiting or running list; the entry is made if
  // missing.
  TTimerData*& head = event.done_ == 0 ? events.waiting : events.running;
  event.sender_previous_ = nullptr;
  event.sender_next_ = head;
  if (head != nullptr) head->sender_previous_ = &event;
  head = &event;
}

void TTimerList::UnlinkFromSender(TTimerData& event) {
  const TObjectId id = event.GetSender().Id();
  if (id == 0) return;
  if (event.sender_next_ != nullptr) event.sender_next_->sender_previous_ = event.sender_previous_;
  // Only a head has no previous; its sender's entry is updated instead.
  if (event.sender_previous_ != nullptr) {
    event.sender_previous_->sender_next_ = event.sender_next_;
  } else if (const auto found = by_sender_.find(id); found != by_sender_.end()) {
    // The first of its list: the list's head says which.
    TSenderEvents& events = found->second;
    if (events.waiting == &event) events.waiting = event.sender_next_;
    if (events.running == &event) events.running = event.sender_next_;
    // A sender with both lists empty loses its entry.
    if (events.waiting == nullptr && events.running == nullptr) by_sender_.erase(found);
  }
  event.sender_previous_ = nullptr;
  event.sender_next_ = nullptr;
}

void TTimerList::Free(std::size_t slot) {
  // The slot is nulled, not erased, so slot indexes stay valid inside loops; callers compact
  // afterwards.
  UnlinkFromSender(*events_[slot]);
  saved_.AddOwn(-events_[slot]->saved_bytes_);
  Counted(*events_[slot], -1);
  events_[slot].reset();
  ++removed_;
}

template <typename Predicate>
void TTimerList::EraseIf(Predicate doomed) {
  for (std::size_t slot = 0; slot < events_.size(); ++slot) {
    // Compaction waits until the scan has ended.
    if (events_[slot] && doomed(*events_[slot])) Free(slot);
  }
  CompactIfSparse();
}

void TTimerList::FreeLevel(std::vector<std::size_t>& slots, std::int32_t level) {
  for (const std::size_t slot : slots) {
    // Null slots and stale entries from earlier levels are skipped.
    if (events_[slot] && events_[slot]->done_ == level) Free(slot);
  }
}

void TTimerList::CompactIfSparse() {
  // 10 slots with 6 removed compacts; with 5 removed it does not.
  if (removed_ * 2 > events_.size()) Compact();
}

void TTimerList::Compact() {
  std::size_t kept = 0;
  std::size_t first_waiting = 0;
  by_level_.clear();
  for (std::size_t slot = 0; slot < events_.size(); ++slot) {
    // The cursor moves to the new index of the first live slot at or after it.
    if (slot == first_waiting_) first_waiting = kept;
    if (!events_[slot]) continue;
    TTimerData& event = *events_[slot];
    event.slot_ = kept;
    // by_level_ is rebuilt from the new slots, dropping stale entries.
    if (event.done_ != 0) by_level_[event.done_].push_back(kept);
    if (kept != slot) events_[kept] = std::move(events_[slot]);
    ++kept;
  }
  // A cursor past the end stays past the end.
  if (first_waiting_ >= events_.size()) first_waiting = kept;
  events_.resize(kept);
  removed_ = 0;
  first_waiting_ = first_waiting;
}

TTimerData* TTimerList::Item(int index) const {
  // Without holes the index is the slot; otherwise live events are counted through.
  if (removed_ == 0) return events_[static_cast<std::size_t>(index)].get();
  for (const auto& event : events_) {
    if (event && index-- == 0) return event.get();
  }
  return nullptr;
}

bool TTimerList::HasEvent(const TVornObject* object, std::uint8_t code) const {
  return object != nullptr && counts_.contains(CountKey(object->GetId(), code));
}

int TTimerList::FindEvent(const TVornObject* object, std::uint8_t code) const {
  // The index counts only live events, as Item does.
  if (!HasEvent(object, code)) return -1;
  int index = 0;
  for (const auto& event : events_) {
    if (!event) continue;
    if (event->GetCode() == code && SameTarget(*event, object)) return index;
    ++index;
  }
  return -1;
}

TTimerData* TTimerList::NextEvent() {
  // Skips freed and running slots; the cursor only moves forward here.
  while (first_waiting_ < events_.size() &&
         (!events_[first_waiting_] || events_[first_waiting_]->done_ != 0)) {
    ++first_waiting_;
  }
  return first_waiting_ < events_.size() ? events_[first_waiting_].get() : nullptr;
}

TScriptEvent* TTimerList::NextEventWhere(const std::function<TVerdict(TScriptEvent&)>& verdict) {
  TScriptEvent* taken = nullptr;
  NextEvent();
  for (std::size_t slot = first_waiting_; slot < events_.size(); ++slot) {
    if (!events_[slot] || events_[slot]->done_ != 0) continue;
    const TVerdict said = verdict(*events_[slot]);
    // kWait stops the scan, kTake returns the event without freeing it, and any other verdict
    // frees the event and goes on.
    if (said == TVerdict::kWait) break;
    if (said == TVerdict::kTake) {
      taken = events_[slot].get();
      break;
    }
    Free(slot);
  }
  // Compaction moves the owning pointers only, so the taken event's address stays valid.
  CompactIfSparse();
  return taken;
}

void TTimerList::RemoveByFlag(std::int32_t level) {
  if (level == 0) {
    // Waiting events have no level index, so every slot is scanned.
    EraseIf([](const TTimerData& event) { return event.GetDone() == 0; });
    return;
  }
  const auto found = by_level_.find(level);
  if (found == by_level_.end()) return;
  FreeLevel(found->second, level);
  by_level_.erase(found);
  CompactIfSparse();
}

void TTimerList::RemoveByFlagsUpTo(std::int32_t level) {
  if (level < 1) return;
  // Levels 1 to level, both included.
  const auto first = by_level_.lower_bound(1);
  const auto last = by_level_.upper_bound(level);
  for (auto it = first; it != last; ++it) FreeLevel(it->second, it->first);
  by_level_.erase(first, last);
  CompactIfSparse();
}

void TTimerList::RemoveDone() {
  // Frees every running event.
  for (auto& [level, slots] : by_level_) FreeLevel(slots, level);
  by_level_.clear();
  CompactIfSparse();
}

void TTimerList::RemoveEvent(const TScriptEvent* event) {
  const auto* ours = dynamic_cast<const TTimerData*>(event);
  // Events of another queue or already freed are ignored.
  if (ours == nullptr || ours->slot_ >= events_.size() || events_[ours->slot_].get() != ours) return;
  Free(ours->slot_);
  CompactIfSparse();
}

void TTimerList::RemovePendingOf(const TVornObject* object) {
  if (object == nullptr) return;
  bool removed = false;
  for (;;) {
    // Looked up afresh each time, since Free may erase the entry; only waiting events are freed.
    const auto found = by_sender_.find(object->GetId());
    if (found == by_sender_.end() || found->second.waiting == nullptr) break;
    Free(found->second.waiting->slot_);
    removed = true;
  }
  if (removed) CompactIfSparse();
}

void TTimerList::ForgetTarget(const TVornObject* object) {
  if (object == nullptr) return;
  const auto found = by_sender_.find(object->GetId());
  if (found == by_sender_.end()) return;
  // The heads are copied before the entry goes; the events stay queued but leave counts_ and
  // senders_ and lose their target.
  const TSenderEvents events = found->second;
  by_sender_.erase(found);
  for (TTimerData* list : {events.waiting, events.running}) {
    while (list != nullptr) {
      TTimerData* next = list->sender_next_;
      // Counted runs before Reset because it reads the sender's id and name.
      Counted(*list, -1);
      list->target_.Reset();
      list->sender_previous_ = nullptr;
      list->sender_next_ = nullptr;
      list = next;
    }
  }
}

void TTimerList::Clear() {
  events_.clear();
  counts_.clear();
  by_sender_.clear();
  senders_.clear();
  saved_.SetOwn(0);
  by_level_.clear();
  removed_ = 0;
  first_waiting_ = 0;
}

void TTimerList::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(Count()));
  for (const auto& event : events_) {
    if (!event) continue;
    WriteStrToStream(stream, event->GetLabel());
    std::string target_name;
    if (auto* target = dynamic_cast<TVornObject*>(event->GetSender().Get());
        target != nullptr && scene_ != nullptr && scene_->IndexOfObject(target) >= 0) {
      target_name = target->GetName();
    }
    WriteStrToStream(stream, target_name);
    WriteByteToStream(stream, event->GetCode());
    WriteIntToStream(stream, event->GetDone());
    event->GetArguments().SaveToStream(stream);
  }
}

void TTimerList::LoadFromStream(TStream& stream, std::int32_t version) {
  Clear();
  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0) throw EReadError("event queue record: bad event count");
  // Each event takes at least 14 bytes: 100 bytes left admit at most 7 events.
  if (count > stream.Remaining() / kSmallestEventRecordBytes) {
    throw EShortReadError("event queue record: " + std::to_string(count) + " events do not fit in the bytes left");
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::string label = ReadStrFromStream(stream);
    const std::string target_name = ReadStrFromStream(stream);
    const std::uint8_t code = ReadByteFromStream(stream);
    std::int32_t done;
    if (version >= kFirstVersionWithIntDone) {
      done = ReadIntFromStream(stream);
    } else {
      // Older saves hold one byte; any nonzero value becomes level 1.
      done = ReadByteFromStream(stream) != 0 ? 1 : 0;
    }
    // An empty name means no target; asking the scene for "" would answer the active layer.
    TVornObject* target = nullptr;
    if (!target_name.empty() && scene_ != nullptr) target = scene_->FindComponent(target_name);
    auto event = std::make_unique<TTimerData>(this, std::move(label), TObjectHandle(target), code);
    // Set directly rather than through SetDone, so Append indexes the level itself.
    event->done_ = done;
    event->Arguments().LoadFromStream(stream);
    Append(std::move(event));
  }
}

bool CanPostEvent(const TTimerList& queue, const TVornObject& object, const std::string& label,
                  std::uint8_t code, TPostKind kind) {
  // An empty label or a blocked object is always refused; plain posts need nothing else. Other
  // kinds are refused when the object already has an event of this code, and input also when the
  // object is paused or is a layer.
  if (label.empty()) return false;
  if (object.IsEventBlocked()) return false;
  if (kind == TPostKind::kPlain) return true;
  if (queue.HasEvent(&object, code)) return false;
  if (kind == TPostKind::kInput && (object.GetPaused() || object.IsLayer())) return false;
  return true;
}

}  // namespace vorn
