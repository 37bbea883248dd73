/*
 * Records drawing calls on a memory surface that then carries them out. Each override records its
 * name, its arguments as text, the source surface, a rectangle and the current DirtyRect, then
 * forwards to TMemoryDIBX inside a Nested guard. While the guard lives depth_ is above zero, and
 * Record drops every call, so calls the base class makes on this surface through virtual dispatch
 * never reach Calls. Tests read what the caller asked for through Count, Named and DrawingTexts.
 * FailLock and ThrowOnStretch make Lock or StretchDraw fail, and each records the call first, so
 * the attempt still shows.
 */
#pragma once

// A memory surface that records every drawing call it receives, with its arguments, and then
// carries it out. Tests read the calls to check what an operation asked of a surface.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/memory_dibx.h"

namespace vorn::test {

// One call as the caller made it. Every field is filled by Record and never changes afterwards.
struct RecordedCall {
  std::string name;
  // The arguments in a fixed order, e.g. "49,-20 src 0,0,4,2 key 0 flip 0,0 opacity 128".
  std::string args;
  // The source surface of a blit (nullptr for fills and the rest).
  const TCustomDIBX* source = nullptr;
  // The destination rectangle of fills and stretches (else empty).
  TRect rect{};
  // The surface's DirtyRect when the call came.
  TRect dirty{};

  // A call with no argument text, such as Draw, reads as its bare name.
  std::string Text() const { return args.empty() ? name : name + " " + args; }
};

// Only the calls made from outside are recorded, not those the surface makes on itself.
class RecordingDIBX : public TMemoryDIBX {
 public:
  using TMemoryDIBX::TMemoryDIBX;

  // In the order the calls arrived, outermost calls only. Tests may clear or edit it between
  // steps.
  std::vector<RecordedCall> Calls;
  // Lock answers nullptr while set.
  bool FailLock = false;
  // StretchDraw raises std::runtime_error while set.
  bool ThrowOnStretch = false;

  // Number of recorded calls whose name matches exactly; 0 when there are none.
  int Count(std::string_view name) const {
    int n = 0;
    for (const auto& c : Calls) n += c.name == name ? 1 : 0;
    return n;
  }
  // Copies of the matching calls, in their recorded order.
  std::vector<RecordedCall> Named(std::string_view name) const {
    std::vector<RecordedCall> out;
    for (const auto& c : Calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The calls other than Lock, as text.
  std::vector<std::string> DrawingTexts() const {
    std::vector<std::string> out;
    for (const auto& c : Calls)
      if (c.name != "Lock") out.push_back(c.Text());
    return out;
  }

  // left, top, right and bottom joined by commas, so a rectangle with left 1, top 2, right 3,
  // bottom 4 reads "1,2,3,4".
  static std::string R(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }
  static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // Horizontal, then vertical, each as 0 or 1, so a horizontal flip alone reads "1,0".
  static std::string Flip(bool h, bool v) { return P(h ? 1 : 0, v ? 1 : 0); }

  // Fill takes no rectangle, so the surface's bounds are recorded as the rect it covers.
  void Fill(std::uint32_t value) override {
    Record("Fill", std::to_string(value), nullptr, GetBoundsRect());
    Nested nested(depth_);
    TMemoryDIBX::Fill(value);
  }
  void FillRect(const TRect& rect, std::uint32_t value) override {
    Record("FillRect", R(rect) + " " + std::to_string(value), nullptr, rect);
    Nested nested(depth_);
    TMemoryDIBX::FillRect(rect, value);
  }
  void AddColorRect(const TRect& rect, std::uint32_t color) override {
    Record("AddColorRect", R(rect) + " " + Hex(color), nullptr, rect);
    Nested nested(depth_);
    TMemoryDIBX::AddColorRect(rect, color);
  }
  void SubColorRect(const TRect& rect, std::uint32_t color) override {
    Record("SubColorRect", R(rect) + " " + Hex(color), nullptr, rect);
    Nested nested(depth_);
    TMemoryDIBX::SubColorRect(rect, color);
  }
  // Recorded only when the caller adds it. If the base adds dirty rectangles itself while drawing,
  // those calls come nested and are dropped.
  void AddDirtyRect(const TRect& rect) override {
    Record("AddDirtyRect", R(rect), nullptr, rect);
    Nested nested(depth_);
    TMemoryDIBX::AddDirtyRect(rect);
  }
  // The rect stays empty for Lock. With FailLock set, nullptr is returned after recording, and the
  // base never runs.
  std::uint8_t* Lock(int x, int y) override {
    Record("Lock", P(x, y), nullptr, TRect{});
    if (FailLock) return nullptr;
    Nested nested(depth_);
    return TMemoryDIBX::Lock(x, y);
  }
  // The argument text is empty, so Text() gives just "Draw".
  void Draw(TCustomDIBX& source) override {
    Record("Draw", "", &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::Draw(source);
  }
  void DrawRect(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool useKey, bool flipH,
                bool flipV) override {
    Record("DrawRect", P(x, y) + " src " + R(srcRect) + " key " + Bit(useKey) + " flip " +
                           Flip(flipH, flipV),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawRect(x, y, source, srcRect, useKey, flipH, flipV);
  }
  // The mask surface is not in the text; only the source pointer is kept.
  void DrawMask(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool flipH, bool flipV,
                TCustomDIBX* mask) override {
    Record("DrawMask", P(x, y) + " src " + R(srcRect) + " flip " + Flip(flipH, flipV), &source,
           TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawMask(x, y, source, srcRect, flipH, flipV, mask);
  }
  void DrawOpacity(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool useKey,
                   bool flipH, bool flipV, std::uint32_t opacity) override {
    Record("DrawOpacity", P(x, y) + " src " + R(srcRect) + " key " + Bit(useKey) + " flip " +
                              Flip(flipH, flipV) + " opacity " + std::to_string(opacity),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawOpacity(x, y, source, srcRect, useKey, flipH, flipV, opacity);
  }
  void DrawRotate(int x, int y, int zoomX, int zoomY, TCustomDIBX& source, const TRect& srcRect,
                  int pivotX, int pivotY, int angle, bool useKey, bool flipH, bool flipV,
                  std::uint32_t opacity) override {
    Record("DrawRotate", P(x, y) + " zoom " + P(zoomX, zoomY) + " src " + R(srcRect) + " pivot " +
                             P(pivotX, pivotY) + " angle " + std::to_string(angle) + " key " +
                             Bit(useKey) + " flip " + Flip(flipH, flipV) + " opacity " +
                             std::to_string(opacity),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawRotate(x, y, zoomX, zoomY, source, srcRect, pivotX, pivotY, angle, useKey,
                            flipH, flipV, opacity);
  }
  void StretchDraw(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect, bool useKey,
                   bool flipH, bool flipV, std::uint32_t opacity) override {
    Record("StretchDraw", R(destRect) + " src " + R(srcRect) + " key " + Bit(useKey) + " flip " +
                              Flip(flipH, flipV) + " opacity " + std::to_string(opacity),
           &source, destRect);
    // The throw comes after recording and before the guard exists. depth_ is untouched, the
    // surface is unchanged, and Calls still shows the attempt.
    if (ThrowOnStretch) throw std::runtime_error("stretch");
    Nested nested(depth_);
    TMemoryDIBX::StretchDraw(destRect, source, srcRect, useKey, flipH, flipV, opacity);
  }
  void DrawMaskOpacity(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool flipH, bool flipV,
                       TCustomDIBX* mask, std::uint32_t opacity) override {
    Record("DrawMaskOpacity", P(x, y) + " src " + R(srcRect) + " flip " + Flip(flipH, flipV) + " opacity " +
                                  std::to_string(opacity),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawMaskOpacity(x, y, source, srcRect, flipH, flipV, mask, opacity);
  }
  void DrawAdd(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool useKey, bool flipH, bool flipV,
               std::uint32_t opacity) override {
    Record("DrawAdd", P(x, y) + " src " + R(srcRect) + " key " + Bit(useKey) + " flip " + Flip(flipH, flipV) +
                          " opacity " + std::to_string(opacity),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawAdd(x, y, source, srcRect, useKey, flipH, flipV, opacity);
  }
  void DrawMaskAdd(int x, int y, TCustomDIBX& source, const TRect& srcRect, bool flipH, bool flipV,
                   TCustomDIBX* mask, std::uint32_t opacity) override {
    Record("DrawMaskAdd", P(x, y) + " src " + R(srcRect) + " flip " + Flip(flipH, flipV) + " opacity " +
                              std::to_string(opacity),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawMaskAdd(x, y, source, srcRect, flipH, flipV, mask, opacity);
  }
  // The tiled draws, with every argument.
  void StretchDrawTiled(const TRect& destRect, int stepX, int stepY, int zoomX, int zoomY, TCustomDIBX& source,
                        const TRect& srcRect, bool useKey, bool flipH, bool flipV, std::uint32_t opacity,
                        int offsetX, int offsetY) override {
    // The tiled draws keep destRect in rect as well, so tests can check coverage without parsing
    // the text.
    Record("StretchDrawTiled", R(destRect) + " step " + P(stepX, stepY) + " zoom " + P(zoomX, zoomY) + " src " +
                                   R(srcRect) + " key " + Bit(useKey) + " flip " + Flip(flipH, flipV) +
                                   " opacity " + std::to_string(opacity) + " offset " + P(offsetX, offsetY),
           &source, destRect);
    Nested nested(depth_);
    TMemoryDIBX::StretchDrawTiled(destRect, stepX, stepY, zoomX, zoomY, source, srcRect, useKey, flipH, flipV,
                                  opacity, offsetX, offsetY);
  }
  void StretchDrawMaskTiled(const TRect& destRect, int stepX, int stepY, int zoomX, int zoomY, TCustomDIBX& source,
                            const TRect& srcRect, TCustomDIBX* mask, bool flipH, bool flipV, std::uint32_t opacity,
                            int offsetX, int offsetY) override {
    Record("StretchDrawMaskTiled", R(destRect) + " step " + P(stepX, stepY) + " zoom " + P(zoomX, zoomY) +
                                       " src " + R(srcRect) + " flip " + Flip(flipH, flipV) + " opacity " +
                                       std::to_string(opacity) + " offset " + P(offsetX, offsetY),
           &source, destRect);
    Nested nested(depth_);
    TMemoryDIBX::StretchDrawMaskTiled(destRect, stepX, stepY, zoomX, zoomY, source, srcRect, mask, flipH, flipV,
                                      opacity, offsetX, offsetY);
  }
  // The pattern is recorded as the source, so tests can tell which surface was tiled.
  void DrawScaledTiled(const TRect& destRect, int zoomX, int zoomY, TCustomDIBX& pattern, int offsetX, int offsetY,
                       bool useKey, bool flipH, bool flipV, std::uint32_t opacity) override {
    Record("DrawScaledTiled", R(destRect) + " zoom " + P(zoomX, zoomY) + " offset " + P(offsetX, offsetY) +
                                  " key " + Bit(useKey) + " flip " + Flip(flipH, flipV) + " opacity " +
                                  std::to_string(opacity),
           &pattern, destRect);
    Nested nested(depth_);
    TMemoryDIBX::DrawScaledTiled(destRect, zoomX, zoomY, pattern, offsetX, offsetY, useKey, flipH, flipV, opacity);
  }
  void DrawScaledTiledMask(const TRect& destRect, int zoomX, int zoomY, TCustomDIBX& pattern, int offsetX,
                           int offsetY, bool flipH, bool flipV, TCustomDIBX* mask, std::uint32_t opacity) override {
    Record("DrawScaledTiledMask", R(destRect) + " zoom " + P(zoomX, zoomY) + " offset " + P(offsetX, offsetY) +
                                      " flip " + Flip(flipH, flipV) + " opacity " + std::to_string(opacity),
           &pattern, destRect);
    Nested nested(depth_);
    TMemoryDIBX::DrawScaledTiledMask(destRect, zoomX, zoomY, pattern, offsetX, offsetY, flipH, flipV, mask, opacity);
  }
  // There is no key or opacity here, so the text holds only the offset and the flip.
  void FillPattern(const TRect& destRect, TCustomDIBX& pattern, int offsetX, int offsetY, bool flipH,
                   bool flipV) override {
    Record("FillPattern", R(destRect) + " offset " + P(offsetX, offsetY) + " flip " + Flip(flipH, flipV), &pattern,
           destRect);
    Nested nested(depth_);
    TMemoryDIBX::FillPattern(destRect, pattern, offsetX, offsetY, flipH, flipV);
  }
  void DrawShrinkMono(int x, int y, TCustomDIBX& source, const TRect& srcRect,
                      std::uint32_t color, bool flipH, bool flipV, std::uint32_t opacity,
                      int factor) override {
    // The colour is written in hex, unlike the other numbers, which are in decimal.
    Record("DrawShrinkMono", P(x, y) + " src " + R(srcRect) + " color " + Hex(color) + " flip " +
                                 Flip(flipH, flipV) + " opacity " + std::to_string(opacity) +
                                 " factor " + std::to_string(factor),
           &source, TRect{});
    Nested nested(depth_);
    TMemoryDIBX::DrawShrinkMono(x, y, source, srcRect, color, flipH, flipV, opacity, factor);
  }

 private:
  // Booleans show as "1" or "0", to match how Flip writes them.
  static std::string Bit(bool b) { return b ? "1" : "0"; }
  // Eight uppercase hex digits, most significant first, so 255 reads "0x000000FF".
  static std::string Hex(std::uint32_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
    return s;
  }
  // Calls the surface makes on itself while carrying out a recorded one are not the caller's.
  struct Nested {
    explicit Nested(int& depth) : depth_(depth) { ++depth_; }
    ~Nested() { --depth_; }
    int& depth_;
  };

  // DirtyRect is taken before the call runs, so it shows the state the caller drew into.
  void Record(const char* name, std::string args, const TCustomDIBX* source, const TRect& rect) {
    if (depth_ == 0) Calls.push_back(RecordedCall{name, std::move(args), source, rect, DirtyRect});
  }

  // Count of recorded calls in progress on this surface; 0 means the next call comes from outside.
  int depth_ = 0;
};

}  // namespace vorn::test
