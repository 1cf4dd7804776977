/*
 * Choices of letter-case change for a string, zero meaning none.
 */
#pragma once

namespace Stellkit {

enum class StringModification { DontModify = 0, ToTitle = 1, ToUpperFirst = 2, ToUpper = 3, ToLower = 4 };

}  // namespace Stellkit
