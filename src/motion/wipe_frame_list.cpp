/*
 * Stores and restores a transition track's fields after the base track record, and turns mask
 * names into a folder-relative form on save and back into openable names on load. Save writes the
 * type, the mask, two parameters and the direction in that order. Load reads them back in the same
 * order, but stops after the type for records of version 100 or less.
 */
#include "motion/wipe_frame_list.h"

#include <memory>

#include "foundation/stream_encoding.h"
#include "motion/box_frame_list.h"
#include "motion/film_manager.h"

namespace vorn {

namespace {

// Records of films up to this version hold only the transition type.
constexpr std::int32_t kLastVersionWithTypeOnly = 100;

}  // namespace

// Example: with folder "films\" the mask "films\a.bmp" is stored as "a.bmp", while "x\films\a.bmp"
// stays whole; an empty folder leaves every name as it is.
std::string StoredMaskName(const std::string& mask, const std::string& folder) {
  // Only a folder at the very front is the film's: one met further on belongs to the name.
  if (!folder.empty() && mask.compare(0, folder.size(), folder) == 0) return mask.substr(folder.size());
  return mask;
}

std::string ResolvedMaskName(const std::string& stored, const std::string& folder) {
  if (stored.empty()) return stored;
  // A leading backslash or a character followed by a colon marks the name as absolute. So
  // "C:\m.bmp" is kept, while "m.bmp" with folder "films\" becomes "films\m.bmp".
  if (stored[0] == '\\' || (stored.size() > 1 && stored[1] == ':')) return stored;
  return folder + stored;
}

TWipeFrameList::TWipeFrameList(TFilmManager& film) : TCustomFrameList(film) {
  AddFrame(std::make_unique<TBoxFrame>(*this));
  SetLength(1);
}

void TWipeFrameList::ForgetWipe() { Film().ForgetPreviousWipe(); }

std::uint8_t TWipeFrameList::GetScratchByte(int index) const {
  return index >= 0 && index < kScratchBytes ? scratch_[static_cast<std::size_t>(index)] : 0;
}

void TWipeFrameList::SetScratchByte(int index, std::uint8_t value) {
  if (index >= 0 && index < kScratchBytes) scratch_[static_cast<std::size_t>(index)] = value;
}

void TWipeFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  WriteByteToStream(stream, wipe_type_);
  // The folder prefix is stripped so that ResolvedMaskName can put back whatever folder the film
  // is loaded from.
  WriteStrToStream(stream, StoredMaskName(mask_, folder));
  WriteInt(stream, param0_);
  WriteInt(stream, param1_);
  WriteByteToStream(stream, direction_);
}

void TWipeFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  ReadByte(stream, wipe_type_);
  // Older records end after the type, so the mask, parameters and direction keep whatever values
  // they already held.
  if (version <= kLastVersionWithTypeOnly) return;
  std::string stored;
  // The mask is replaced only when a string was read; the parameters and direction are read
  // regardless.
  if (ReadStr(stream, stored)) mask_ = ResolvedMaskName(stored, folder);
  ReadInt(stream, param0_);
  ReadInt(stream, param1_);
  ReadByte(stream, direction_);
}

}  // namespace vorn
