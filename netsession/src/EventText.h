// The fields of an event text: decimal fields separated by ",", numbered
// from 0. A field past the end reads as empty, and an empty or non-numeric
// field as the number 0 (a number is read from the field's leading digits,
// as the service writes them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class EventText {
 public:
  explicit EventText(std::string_view text);

  // Commas plus one: empty fields count.
  int count() const { return static_cast<int>(fields_.size()); }
  std::string text(int index) const;
  int number(int index) const;

 private:
  std::vector<std::string_view> fields_;
  std::string storage_;
};
