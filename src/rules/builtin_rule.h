// One row of the built-in rule tables that the build writes (tools/gen_rule_table.cpp) and
// compiles in: build/generated/rule_table.inc and careful_rule_table.inc.
#pragma once

#include "rules/rules.h"

namespace mendwise {

struct BuiltinRule {
  const char* id;
  RuleCategory category;
  RuleSeverity severity;
  const char* description;
  const char* pattern;
  bool has_fix;
  const char* fix;
};

}  // namespace mendwise
