/*
 * Each helper compiles text with a TBuildVornParser, saves the build to a memory stream, rewinds
 * it and loads it into a TVornParser, so tests pass through the same save-and-load step as stored
 * expressions; the evaluating helpers then run the loaded parser once.
 */
#include "support/script_expression.h"

#include "engine/build_vorn_parser.h"
#include "engine/param_collection.h"
#include "engine/vorn_parser.h"
#include "foundation/stream.h"

namespace vorn::testing {

namespace {

void Compile(std::string_view text, TVornParser& parser) {
  TBuildVornParser builder;
  builder.Compile(text);
  TMemoryStream stream;
  builder.SaveToStream(stream);
  // Rewinds so loading reads the bytes just written instead of starting after them.
  stream.SetPosition(0);
  parser.LoadFromStream(stream);
}

void CompileAndRun(std::string_view text, TVornParser& parser) {
  Compile(text, parser);
  parser.Execute();
}

}  // namespace

std::unique_ptr<TVornParser> CompiledExpression(std::string_view text) {
  auto parser = std::make_unique<TVornParser>();
  Compile(text, *parser);
  return parser;
}

std::string EvaluateScriptText(std::string_view text) {
  TVornParser parser;
  CompileAndRun(text, parser);
  // A null result means the run stored nothing; the last error goes into the answer so a failing
  // expectation shows why.
  if (parser.Result() == nullptr) return "(none: " + parser.LastError() + ")";
  return parser.Result()->GetAsString();
}

std::string RunScriptText(std::string_view text) {
  TVornParser parser;
  CompileAndRun(text, parser);
  return parser.LastError();
}

}  // namespace vorn::testing
