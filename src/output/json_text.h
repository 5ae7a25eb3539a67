// The JSON string writer of the reports, shared by the report files of this module only.
#pragma once

#include <string>
#include <string_view>

namespace mendwise {
class ReportStream;
}

namespace mendwise::detail {

/// Appends `text` as a JSON string, quotation marks included: the standard short escapes,
/// \u00XX for the other control characters, everything else as UTF-8 (an ill-formed sequence
/// becomes U+FFFD).
void append_json(std::string& out, std::string_view text);
void append_json(ReportStream& out, std::string_view text);

}  // namespace mendwise::detail
