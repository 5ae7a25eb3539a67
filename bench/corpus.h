// The benchmarks' prose: $MENDWISE_CORPUS when set, else 1 MB made once by
// scripts/make-corpus in the temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

inline const std::string& corpus() {
  static const std::string text = [] {
    std::string path;
    if (const char* env = std::getenv("MENDWISE_CORPUS")) {
      path = env;
    } else {
      path = (std::filesystem::temp_directory_path() / "mendwise-corpus-1M.txt").string();
      if (!std::filesystem::exists(path)) {
        std::string cmd = std::string(MENDWISE_SOURCE_DIR) + "/scripts/make-corpus 1M " + path;
        if (std::system(cmd.c_str()) != 0) {
          std::cerr << "bench: '" << cmd << "' failed\n";
          std::exit(1);
        }
      }
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}
