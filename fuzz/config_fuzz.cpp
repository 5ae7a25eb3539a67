// Arbitrary bytes as a configuration file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/mendwise-config-fuzz-" + std::to_string(getpid()) + ".toml";
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto config = mendwise::Config::parse_file(path);
  if (config) {
    mendwise::resolve_format(mendwise::Format::Text, *config);
    mendwise::resolve_severity(mendwise::SeverityLevel::Suggestion, *config);
  }
  return 0;
}
