#pragma once
#include <string>

namespace Quorvane {

// View ids: the string naming a view; every caller in the app passes the default.
struct ViewCore {
  static inline const std::string ConstClient = "Client";
  static inline const std::string ConstNotSet = "NotSet";
};

}  // namespace Quorvane
