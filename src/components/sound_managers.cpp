/*
 * Chooses a media manager for a sound name by extension or "CD_" prefix, and answers the manager
 * of a kind from an installed table, or else from the media library's globals.
 */
#include "components/sound_managers.h"

#include "engine/script_text.h"
#include "foundation/sjis.h"
#include "media/media_managers.h"

namespace vorn {

namespace {

// Not owned here; null until SetSoundManagerTable installs one.
TSoundManagerTable* installed_table = nullptr;

}  // namespace

// A case-sensitive prefix test; names shorter than three characters compare unequal.
bool IsCdTrackName(const std::string& source) { return source.compare(0, 3, "CD_") == 0; }

TSoundManagerKind SoundManagerKindOf(const std::string& source) {
  const std::string extension = Cp932LowerCase(script_text::ExtractFileExt(source));
  if (extension == ".mid" || extension == ".sgt") return TSoundManagerKind::kMidi;
  if (extension == ".wma" || extension == ".asf" || extension == ".wmv") return TSoundManagerKind::kWmp;
  if (extension == ".ogg" || extension == ".wav") return TSoundManagerKind::kOgg;
  // Extensions are checked first, so "CD_01.ogg" is an Ogg sound.
  return IsCdTrackName(source) ? TSoundManagerKind::kCdda : TSoundManagerKind::kNone;
}

TSoundManagerTable* SetSoundManagerTable(TSoundManagerTable* table) {
  TSoundManagerTable* previous = installed_table;
  installed_table = table;
  return previous;
}

TMediaManager* SoundManager(TSoundManagerKind kind) {
  // An installed table answers every kind, kNone included.
  if (installed_table != nullptr) return installed_table->Get(kind);
  switch (kind) {
    case TSoundManagerKind::kMidi:
      return MidiManager;
    case TSoundManagerKind::kWmp:
      return WmpManager;
    case TSoundManagerKind::kOgg:
      return OggManager;
    case TSoundManagerKind::kCdda:
      return CddaManager;
    case TSoundManagerKind::kNone:
      break;
  }
  return nullptr;
}

void ReleaseSoundItem(TDMediaItem* item) {
  // A null item, or one without a manager, is left alone.
  if (item != nullptr && item->manager() != nullptr) item->manager()->Remove(item);
}

}  // namespace vorn
