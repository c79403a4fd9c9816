#pragma once

#include <string>
#include <vector>

namespace quorvant {

struct HeaderField {
  std::string name;  // as it goes out on the wire
  std::string value;
};

// The head lines of a request with fields, as they go out after the request line and Host:
// User-Agent and, for a POST, "Content-Length: 0" (the length of the empty body) lead; the other
// fields follow in byte order of their names, and "Accept-Encoding: gzip" closes the head. A
// Content-Length among fields is never sent, nor a Content-Type with a GET. For libcurl's list:
// a Connection line is joined to the line before it, so that it keeps its place on the wire.
std::vector<std::string> RequestHeadLines(const std::vector<HeaderField>& fields, bool post);

}  // namespace quorvant
