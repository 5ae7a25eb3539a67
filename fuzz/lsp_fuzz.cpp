// The language server as a hostile or broken client drives it: bytes through the framer, in
// pieces, and every frame through the server's message handling, with the diagnostics of
// changed documents published after each.
//
// The first byte chooses the mode. Even: the rest is the raw input stream, framing and all.
// Odd: the rest is a list of message bodies separated by line feeds (which compact JSON never
// holds), each framed correctly after an `initialize`, so that the fuzzer reaches the message
// handling without having to find a matching Content-Length. The other bits of that byte pick
// the size of the pieces fed to the framer, the client's position encoding and whether the
// server runs carefully (building the careful policy is most of the time of a short input).
//
// Checked: nothing escapes or crashes; every message the server sends is JSON; no body is over
// the limit; the framer holds no more than one header, one body and one piece.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/lsp.h"

namespace {

// Small, so that the fuzzer reaches the skipping of bodies over the limit.
constexpr std::size_t kMaxBody = 4096;

/// The server writes the personal word file: into a scratch folder.
void scratch_home() {
  char dir[] = "/tmp/mendwise-lsp-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr) __builtin_trap();
  ::setenv("HOME", dir, 1);
  ::setenv("XDG_CONFIG_HOME", dir, 1);
  if (::chdir(dir) != 0) __builtin_trap();
}

const mendwise::lsp::ServerOptions& base_options() {
  static const mendwise::lsp::ServerOptions options = [] {
    scratch_home();
    mendwise::lsp::ServerOptions o;
    // A few rules of each kind: a server is built for every input, and compiling all the
    // rules each time would leave little time for the messages.
    o.rules = mendwise::load_embedded_rules();
    o.rules.resize(std::min<std::size_t>(o.rules.size(), 12));
    o.careful_rules = mendwise::load_careful_rules();
    o.careful_rules.resize(std::min<std::size_t>(o.careful_rules.size(), 6));
    o.version = "fuzz";
    o.max_body = kMaxBody;
    return o;
  }();
  return options;
}

std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string stream;
  if (mode & 1) {
    const bool utf8 = mode & 2;
    const bool careful = !(mode & 64);
    stream += frame(std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{)") +
                    R"("initializationOptions":{"careful":)" + (careful ? "true" : "false") +
                    R"(},"capabilities":{"general":{"positionEncodings":[")" +
                    (utf8 ? "utf-8" : "utf-16") + R"("]}}}})");
    stream += frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    std::size_t start = 0;
    while (start <= rest.size()) {
      std::size_t end = rest.find('\n', start);
      if (end == std::string_view::npos) end = rest.size();
      stream += frame(rest.substr(start, end - start));
      start = end + 1;
    }
  } else {
    stream.assign(rest);
  }

  const std::size_t piece = std::size_t{1} << ((mode >> 2) & 15);  // 1 byte to 32 KiB
  mendwise::lsp::Framer framer(kMaxBody);
  mendwise::lsp::Server server(base_options());
  mendwise::lsp::Output out;
  auto check_sent = [&] {
    for (const std::string& message : out.messages) {
      if (!nlohmann::json::accept(message)) __builtin_trap();
    }
    out.messages.clear();
    out.log.clear();
  };
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    framer.feed(std::string_view(stream).substr(at, piece));
    // Taken bytes may stay until the next feed, up to half the buffer.
    if (framer.buffered() > 2 * ((std::size_t{1} << 16) + kMaxBody + 256 + piece)) {
      __builtin_trap();
    }
    while (auto next = framer.next()) {
      if (next->kind == mendwise::lsp::Frame::Kind::Body && next->body.size() > kMaxBody) {
        __builtin_trap();
      }
      server.handle(*next, out);
      check_sent();
      if (server.exit_status()) return 0;
    }
    server.publish_pending(out);
    check_sent();
  }
  return 0;
}
