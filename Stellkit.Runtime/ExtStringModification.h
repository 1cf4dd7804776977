#pragma once
// Case changes of display texts. Title case upper-cases the first letter of each word and
// lower-cases the rest, leaving words written entirely in capitals as they are ("NASA").
// Case mapping is that of the invariant culture on ASCII letters; other characters pass through.
#include <string>
#include <string_view>

#include "StringModification.h"

namespace Stellkit {

class ExtStringModification {
 public:
  static std::string Modify(std::string_view value, StringModification modification = StringModification::DontModify);

 private:
  static std::string ToTitleExt(std::string_view value);
  static std::string ToUpperFirstExt(std::string_view value);
  static std::string ToUpperExt(std::string_view value);
  static std::string ToLowerExt(std::string_view value);
};

}  // namespace Stellkit
