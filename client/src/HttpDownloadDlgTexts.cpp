// The download dialog's texts: sizes, time left, transfer rate, the caption
// and the file name, from the string table.
#include <cstdio>
#include <string>

#include "afx/format_string.h"
#include "client/HttpDownloadDlg.h"

namespace kt::client {
namespace {

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Format1(UINT id, const std::string& a) {
  std::string out;
  AfxFormatString1(out, id, a.c_str());
  return out;
}

std::string Format2(UINT id, const std::string& a, const std::string& b) {
  std::string out;
  AfxFormatString2(out, id, a.c_str(), b.c_str());
  return out;
}

}  // namespace

std::string DownloadSizeText(std::uint64_t bytes) {
  if (bytes < 1024) return Format1(IDS_HTTPDOWNLOAD_BYTES, std::to_string(bytes));
  if (bytes > 1048575) {
    return Format1(IDS_HTTPDOWNLOAD_MEGABYTES, Printf("%0.2f", static_cast<double>(bytes) / 1048576.0));
  }
  return Format1(IDS_HTTPDOWNLOAD_KILOBYTES, Printf("%0.1f", static_cast<double>(bytes) / 1024.0));
}

std::string DownloadTimeLeftText(std::uint64_t seconds, std::uint64_t total, std::uint64_t length) {
  const std::string copied = Format2(IDS_HTTPDOWNLOAD_OF, DownloadSizeText(total), DownloadSizeText(length));
  std::string time;
  if (seconds < 60) {
    time = Format1(IDS_HTTPDOWNLOAD_SECONDS, std::to_string(seconds));
  } else if (seconds % 60 == 0) {
    time = Format1(IDS_HTTPDOWNLOAD_MINUTES, std::to_string(seconds / 60));
  } else {
    time = Format2(IDS_HTTPDOWNLOAD_MINUTES_AND_SECONDS, std::to_string(seconds / 60),
                   std::to_string(seconds % 60));
  }
  return Format2(IDS_HTTPDOWNLOAD_TIMELEFT, time, copied);
}

std::string DownloadRateText(double bytes_per_ms) {
  if (bytes_per_ms >= 10) return Format1(IDS_HTTPDOWNLOAD_KILOBYTESPERSECOND, Printf("%0.0f", bytes_per_ms));
  if (bytes_per_ms >= 1) return Format1(IDS_HTTPDOWNLOAD_KILOBYTESPERSECOND, Printf("%0.2f", bytes_per_ms));
  return Format1(IDS_HTTPDOWNLOAD_BYTESPERSECOND, Printf("%0.0f", bytes_per_ms * 1024));
}

std::string DownloadPercentageText(int percentage, const std::string& file_name) {
  return Format2(IDS_HTTPDOWNLOAD_PERCENTAGE, std::to_string(percentage), file_name);
}

std::string DownloadFileName(const std::string& object) {
  const std::size_t slash = object.find_last_of("/\\");
  if (slash == std::string::npos) return object;
  std::string name = object.substr(slash + 1);
  return name.size() < 2 ? object : name;
}

}  // namespace kt::client
