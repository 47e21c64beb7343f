// The comma-separated texts that requests and answers carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kqvsim {

// Splits at every ","; "a,,b" gives three fields, "" gives one empty field.
std::vector<std::string_view> split_fields(std::string_view text);

// A whole field as a decimal int (optional leading "-"); false for anything
// else, including empty text, spaces and values outside int.
bool parse_int(std::string_view text, int& out);

}  // namespace kqvsim
