/*
 * Moves text between the player's CP932 bytes with CRLF line ends and SDL's UTF-8 clipboard text
 * with LF. Every other format stays in others_ and never reaches the desktop. Once the display is
 * lost, the text operations leave SDL alone and report no text.
 */
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/sdl/sdl_display_loss.h"
#include "platform/text_converter.h"

namespace vorn::platform::sdl {

void SdlClipboard::SetData(std::uint32_t format, std::vector<std::uint8_t> bytes) {
  if (format != kClipboardFormatText) {
    others_.SetData(format, std::move(bytes));
    return;
  }
  std::string cp932(bytes.begin(), bytes.end());
  // Keeps the bytes before the first NUL; with no NUL, find gives npos and all are kept.
  cp932 = cp932.substr(0, cp932.find('\0'));
  std::string text;
  text.reserve(cp932.size());
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    // Drops the CR of each CRLF, so "a\r\nb" becomes "a\nb"; a lone CR stays.
    if (cp932[i] == '\r' && i + 1 < cp932.size() && cp932[i + 1] == '\n') continue;
    text.push_back(cp932[i]);
  }
  if (!DisplayLost()) SDL_SetClipboardText(Cp932ToUtf8(text).c_str());
}

std::optional<std::vector<std::uint8_t>> SdlClipboard::GetData(std::uint32_t format) const {
  if (format != kClipboardFormatText) return others_.GetData(format);
  // The desktop's clipboard went with the display.
  if (DisplayLost() || SDL_HasClipboardText() == SDL_FALSE) return std::nullopt;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return std::nullopt;
  std::string text;
  for (const char* p = utf8; *p != '\0'; ++p) {
    // Adds a CR before each LF that lacks one, so "a\nb" becomes "a\r\nb" and an existing "\r\n"
    // is left alone.
    if (*p == '\n' && (p == utf8 || p[-1] != '\r')) text.push_back('\r');
    text.push_back(*p);
  }
  // The text is released only after it has been copied out.
  SDL_free(utf8);
  const std::string cp932 = Utf8ToCp932(text);
  return std::vector<std::uint8_t>(cp932.begin(), cp932.end());
}

bool SdlClipboard::HasFormat(std::uint32_t format) const {
  if (format != kClipboardFormatText) return others_.HasFormat(format);
  return !DisplayLost() && SDL_HasClipboardText() != SDL_FALSE;
}

void SdlClipboard::Clear() {
  others_.Clear();
  if (!DisplayLost()) SDL_SetClipboardText("");
}

}  // namespace vorn::platform::sdl
