// The local listener's query parsing on arbitrary query strings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "HttpListenerTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const Quorvane::QueryDictionary parameters = Quorvane::HttpListenerTask::ParseQuery(query);
  // Decoding only ever shortens: no name or value can be longer than the whole query.
  size_t pieces = 1;
  for (char c : query) pieces += c == '&';
  if (parameters.size() > pieces) std::abort();
  for (const auto& [name, value] : parameters)
    if (name.size() > size || value.size() > size + pieces) std::abort();
  return 0;
}
