/*
 * Holds the process-wide film maker pointer and the fallbacks used when no maker is installed.
 * GetFilmMaker returns the installed maker or a static null maker, whose films raise the
 * missing-file error on load. LoadControlFilm creates a film through the current maker and gives
 * null when LoadUnlessUnreadable reports that the file could not be read.
 */
#include "components/film_seam.h"

#include <utility>

#include "components/unreadable_file.h"
#include "engine/script_text.h"
#include "foundation/archive.h"
#include "foundation/sjis.h"
#include "foundation/vr_errors.h"

namespace vorn {
namespace {

// This is null until SetFilmMaker installs a maker. SetFilmMaker only swaps the pointer and never
// deletes a maker.
TFilmMaker* g_film_maker = nullptr;

}  // namespace

void TNullFilm::LoadMotion(const std::string& file_name) { throw EVrFileNotFound(FormatFileNotFound(file_name)); }

std::unique_ptr<TParticleFilm> TFilmMaker::CreateParticleFilm(const std::string& file_name) {
  throw EVrFileNotFound(FormatFileNotFound(file_name));
}

std::unique_ptr<TControlFilm> TNullFilmMaker::CreateFilm(TVornControl& /*holder*/) {
  return std::make_unique<TNullFilm>();
}

std::unique_ptr<TControlFilm> LoadControlFilm(TVornControl& holder, const std::string& file_name) {
  std::unique_ptr<TControlFilm> film = GetFilmMaker().CreateFilm(holder);
  // When the file cannot be read, the film is dropped and the caller gets null rather than an
  // unloaded film.
  if (!LoadUnlessUnreadable(file_name, [&] { film->LoadMotion(file_name); })) film.reset();
  return film;
}

bool IsMotionFileName(const std::string& name) {
  return Cp932SameText(script_text::ExtractFileExt(name), ".vmn");
}

TFilmMaker& GetFilmMaker() {
  static TNullFilmMaker none;
  // The null maker is constructed on the first call and shared from then on.
  return g_film_maker != nullptr ? *g_film_maker : none;
}

TFilmMaker* SetFilmMaker(TFilmMaker* maker) { return std::exchange(g_film_maker, maker); }

}  // namespace vorn
