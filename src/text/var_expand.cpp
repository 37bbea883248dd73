// Variable operators: their value turned into character glyphs inside the document.

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/build_vorn_parser.h"
#include "engine/custom_param.h"
#include "engine/param_collection.h"
#include "engine/script_text.h"
#include "engine/vorn_parser.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "text/wd_char.h"
#include "text/wd_operators.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// Expressions may run script functions that change other documents, whose variables then expand
// in turn; past the bound a value inserts nothing.
int g_expand_nesting = 0;

// Counts one expansion of a document, for the bound and for the document's own flag.
class ExpandNesting {
 public:
  explicit ExpandNesting(int& document_count) : document_count_(document_count) {
    ++g_expand_nesting;
    ++document_count_;
  }
  ~ExpandNesting() {
    --g_expand_nesting;
    --document_count_;
  }
  ExpandNesting(const ExpandNesting&) = delete;
  ExpandNesting& operator=(const ExpandNesting&) = delete;

 private:
  int& document_count_;
};

bool Evaluate(TVornParser& parser, std::string& value) {
  try {
    parser.Execute();
  } catch (const std::exception& e) {
    LogScriptMistake("VAR: " + ErrorText(e));
    return false;
  }
  if (!parser.LastError().empty()) {
    LogScriptMistake("VAR: " + LogText(parser.LastError()));
    return false;
  }
  if (parser.Result() == nullptr) {
    LogScriptMistake("VAR: the expression has no value");
    return false;
  }
  value = parser.Result()->GetAsString();
  return true;
}

// An expression as a log line shows it: its start, when it is long.
std::string Shown(const std::string& text) {
  constexpr std::size_t kShownBytes = 64;
  if (text.size() <= kShownBytes) return LogText(text);
  std::size_t end = 0;
  while (end < kShownBytes) end += CharLengthAt(text, end);
  return LogText(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool Compile(const std::string& text, std::string& value) {
  TMemoryStream stream;
  try {
    TBuildVornParser builder;
    builder.Compile(text);
    builder.SaveToStream(stream);
  } catch (const std::exception& e) {
    LogLine("VAR " + Shown(text) + ": " + ErrorText(e));
    return false;
  }
  stream.SetPosition(0);
  TVornParser parser;
  try {
    parser.LoadFromStream(stream);
  } catch (const std::exception& e) {
    LogLine("VAR " + Shown(text) + ": " + ErrorText(e));
    return false;
  }
  return Evaluate(parser, value);
}

// The document's stored value for the expression text, with line breaks back as CR.
bool StoredValue(const TZkWord& document, const std::string& name, std::string& value) {
  for (const std::string& line : document.VariableValues) {
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != '=') continue;
    value = line.substr(name.size() + 1);
    for (char& c : value) {
      if (c == '\x01') c = '\r';
    }
    return true;
  }
  return false;
}

}  // namespace

void TWdOpeVar::ExpandVar() {
  TZkWord& document = *document_;
  std::vector<std::unique_ptr<TWdGlyph>> made = MakeValueGlyphs();
  document.values_made_ = 0;
  document.NoteHeld();
  int at = document.IndexOf(this);
  if (at < 0) return;
  for (auto& glyph : made) inserted_.push_back(document.InsertGlyph(++at, std::move(glyph)));
}

std::vector<std::unique_ptr<TWdGlyph>> TWdOpeVar::MakeValueGlyphs() {
  TZkWord& document = *document_;
  std::vector<std::unique_ptr<TWdGlyph>> made;
  if (g_expand_nesting >= kMaxCalcNesting) {
    LogLine("VAR: nested too deeply, nothing inserted");
    return made;
  }
  const ExpandNesting nesting(document.expanding_);

  std::string value;
  if (!expression_text_.empty()) {
    if (!StoredValue(document, expression_text_, value)) {
      const std::string text = script_text::Trim(expression_text_);
      if (text.empty() || !Compile(text, value)) return made;
    }
  } else {
    if (expression_->Empty() || !Evaluate(*expression_, value)) return made;
  }

  const TDecorateRun style(document.Decorations, Decoration());
  for (std::size_t i = 0; i < value.size() && document.HasGlyphRoom();) {
    const std::size_t length = CharLengthAt(value, i);
    const auto lead = static_cast<std::uint8_t>(value[i]);
    std::unique_ptr<TWdGlyph> glyph;
    if (lead == '\r') {
      glyph = std::make_unique<TWdVarReturn>(&document);
    } else if (length == 2 || lead >= 32) {
      auto ch = std::make_unique<TWdVarChar>(&document);
      ch->AdoptDecoration(style.Record());
      ch->ShareLink(link_);
      ch->SetWait(wait_);
      ch->SetCode(length == 2 ? static_cast<std::uint16_t>(lead << 8 | static_cast<std::uint8_t>(value[i + 1])) : lead);
      glyph = std::move(ch);
    }
    i += length;
    if (glyph == nullptr) continue;
    made.push_back(std::move(glyph));
    ++document.values_made_;
    document.NoteHeld();
  }
  return made;
}

void TWdOpeVar::CollapseVar() {
  TZkWord& document = *document_;
  for (TWdGlyph* glyph : inserted_) {
    const int index = document.IndexOf(glyph);
    if (index >= 0) document.DeleteGlyph(index);
  }
  inserted_.clear();
}

std::string TWdOpeVar::ShownValue() const {
  std::string value;
  for (TWdGlyph* glyph : inserted_) {
    if (!document_->Holds(glyph)) continue;
    if (glyph->GetKind() == kGlyphReturn) {
      value += '\x01';
    } else {
      value += glyph->GetText();
    }
  }
  return value;
}

void TWdOpeVar::CollectVars(std::vector<std::string>& lines, std::set<std::string, std::less<>>& sorted) const {
  const std::string prefix = expression_text_ + "=";
  // A line that begins with the prefix is the first one not below it in order.
  if (const auto at = sorted.lower_bound(prefix); at != sorted.end() && at->starts_with(prefix)) return;
  lines.push_back(prefix + ShownValue());
  sorted.insert(lines.back());
}

// Every operator's value is made first, from the last operator down as the room goes, and all are
// put in place in one pass: inserting each where it belongs would move every glyph after it, once
// per operator.
void TZkWord::ExpandVars(int first, int last) {
  if (last < 0 || last >= GlyphCount()) last = GlyphCount() - 1;
  struct Made {
    TWdOpeVar* var;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs;
  };
  std::vector<Made> values;
  std::size_t total = 0;
  {
    // Made glyphs count in the room until they are in place, whatever ends the making.
    struct Uncount {
      TZkWord& document;
      ~Uncount() {
        document.values_made_ = 0;
        document.NoteHeld();
      }
    } uncount{*this};
    for (int i = last; i >= std::max(first, 0); --i) {
      auto* var = dynamic_cast<TWdOpeVar*>(GetGlyph(i));
      if (var == nullptr) continue;
      std::vector<std::unique_ptr<TWdGlyph>> glyphs = var->MakeValueGlyphs();
      total += glyphs.size();
      if (!glyphs.empty()) values.push_back(Made{var, std::move(glyphs)});
    }
  }
  if (values.empty()) return;
  std::reverse(values.begin(), values.end());
  std::vector<std::unique_ptr<TWdGlyph>> merged;
  merged.reserve(glyphs_.size() + total);
  auto next = values.begin();
  for (auto& glyph : glyphs_) {
    const TWdGlyph* placed = glyph.get();
    merged.push_back(std::move(glyph));
    if (next == values.end() || next->var != placed) continue;
    for (auto& value : next->glyphs) {
      next->var->inserted_.push_back(value.get());
      merged.push_back(std::move(value));
    }
    ++next;
  }
  glyphs_ = std::move(merged);
  NoteHeld();
}

// The glyphs of every operator's value go in one pass over the document.
void TZkWord::CollapseVars(int first, int last) {
  if (last < 0 || last >= GlyphCount()) last = GlyphCount() - 1;
  std::unordered_set<const TWdGlyph*> values;
  for (int i = last; i >= std::max(first, 0); --i) {
    auto* var = dynamic_cast<TWdOpeVar*>(GetGlyph(i));
    if (var == nullptr) continue;
    values.insert(var->inserted_.begin(), var->inserted_.end());
    var->inserted_.clear();
  }
  if (values.empty()) return;
  std::erase_if(glyphs_, [&values](const std::unique_ptr<TWdGlyph>& glyph) { return values.contains(glyph.get()); });
  NoteHeld();
}

}  // namespace vorn
