// The language server's latency: from a one-character change of an open document to its
// diagnostics, in the careful run the server uses by default, through the server core (the
// transport adds one read and one write). The document is a prose corpus file when one is
// named, else the sample article repeated to 100 KB.
//
//   cmake -S . -B build -G Ninja -DMENDWISE_BENCH=ON
//   cmake --build build --target lsp_bench -j2
//   scripts/make-corpus 100K build/100K.txt && build/lsp_bench build/100K.txt
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

using json = nlohmann::json;

std::string g_document;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "lsp_bench: %s\n", what);
    std::abort();
  }
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string message(const std::string& method, const json& params, int id = 0) {
  json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (id > 0) m["id"] = id;
  return m.dump();
}

void BM_ChangeToDiagnostics(benchmark::State& state) {
  Server server([] {
    ServerOptions options;
    options.rules = load_embedded_rules();
    return options;
  }());
  Output out;
  server.handle(message("initialize", {{"capabilities", json::object()}}, 1), out);
  const std::string uri = "file:///bench.md";
  server.handle(
      message("textDocument/didOpen",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "markdown"}, {"version", 1}, {"text", g_document}}}}),
      out);
  server.publish_pending(out);
  require(out.messages.size() == 2, "no diagnostics for the opened document");
  int version = 1;
  for (auto _ : state) {
    out.messages.clear();
    ++version;
    const json change = {{"range",
                          {{"start", {{"line", 3}, {"character", 0}}},
                           {"end", {{"line", 3}, {"character", version > 2 ? 1 : 0}}}}},
                         {"text", version % 2 ? "a" : "b"}};
    server.handle(
        message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                           {"contentChanges", json::array({change})}}),
        out);
    server.publish_pending(out);
    require(out.messages.size() == 1, "no diagnostics after the change");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_document.size()));
}
BENCHMARK(BM_ChangeToDiagnostics)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mendwise::lsp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  using mendwise::lsp::g_document;
  if (argc > 1) {
    g_document = mendwise::lsp::read(argv[1]);
  } else {
    const std::string article = mendwise::lsp::read(MENDWISE_SOURCE_DIR "/samples/article.md");
    mendwise::lsp::require(!article.empty(), "cannot read samples/article.md");
    while (g_document.size() < 100 * 1024) g_document += article + "\n";
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
