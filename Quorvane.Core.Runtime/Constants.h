#pragma once
// Addresses of the maker's tool service; nothing in the app reads them.
namespace Quorvane {

struct Constants {
  static constexpr const char* FRONTEND_ENDPOINT = "https://tools.quorvane.invalid/";
  static constexpr const char* BACKEND_ENDPOINT = "https://api.quorvane.invalid/";
};

}  // namespace Quorvane
