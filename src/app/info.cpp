// The texts of the informational commands: version banner, update notice, rule list and the
// usage banner. The run driver decides when each is shown.
#include <string>

#include "app/driver.h"
#include "version.h"

#ifndef MENDWISE_RELEASE_URL
#error "MENDWISE_RELEASE_URL names the release page; the build defines it"
#endif

namespace mendwise::driver {

std::string version_banner() {
  return "MendWise v" + std::string(kVersion) +
         "\nRule-based grammar corrector for the AI content pipeline\n";
}

std::string update_notice() {
  // Nothing is fetched: the notice only says where releases are published.
  return version_banner() + "Check " MENDWISE_RELEASE_URL " for updates\n";
}

std::string rule_list(const std::vector<Rule>& rules) {
  std::string out;
  for (const Rule& rule : rules) {
    out += rule.id;
    out += " [";
    out += to_string(rule.severity);
    out += "] ";
    out += to_string(rule.category);
    out += " - ";
    out += rule.description;
    out += '\n';
  }
  return out;
}

std::string usage_banner() {
  return "MendWise v" + std::string(kVersion) +
         " — fix what humanizers break\n"
         "Usage: mendwise [OPTIONS] [INPUT]\n"
         "       echo \"text\" | mendwise [OPTIONS]\n"
         "Try 'mendwise --help' for more information.\n";
}

}  // namespace mendwise::driver
