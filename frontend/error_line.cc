#include "frontend/error_line.h"

#include <cstdio>

namespace quorvant {

std::string FormatErrorLine(std::string_view error, const std::tm& local_time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                local_time.tm_sec);
  return std::string(stamp) + "获取工商银行牌价错误：" + std::string(error) + "\r\n";
}

void WriteErrorLine(OutputStream& err, std::string_view error) {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  err.Write(FormatErrorLine(error, local_time));
}

}  // namespace quorvant
