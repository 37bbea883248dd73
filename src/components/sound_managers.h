#pragma once

// Which media manager plays a sound file, and how a sound reaches that manager. The application's
// managers are the globals of the media library; a test puts managers of its own in their place.

#include <string>

namespace vorn {

class TDMediaItem;
class TMediaManager;

enum class TSoundManagerKind { kNone, kMidi, kWmp, kOgg, kCdda };

// By the lower-cased extension: ".mid" and ".sgt" MIDI, ".wma", ".asf" and ".wmv" the media
// player, ".ogg" and ".wav" Ogg; any other name beginning "CD_" is a CD audio track.
TSoundManagerKind SoundManagerKindOf(const std::string& source);
bool IsCdTrackName(const std::string& source);

// The managers sounds are opened with.
class TSoundManagerTable {
 public:
  virtual ~TSoundManagerTable() = default;
  // Null when that manager does not exist.
  virtual TMediaManager* Get(TSoundManagerKind kind) = 0;
};

// Installs a table (null: the media library's globals) and answers the one before.
TSoundManagerTable* SetSoundManagerTable(TSoundManagerTable* table);
TMediaManager* SoundManager(TSoundManagerKind kind);

// Gives the item back to the manager that made it, which frees it.
void ReleaseSoundItem(TDMediaItem* item);

}  // namespace vorn
