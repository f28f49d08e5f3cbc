/*
 * Converts text between UTF-8 and Windows wide strings and turns Win32 error codes into trimmed
 * UTF-8 messages. The error category routes std::error_code messages through SystemErrorText.
 */
#include "core/platform/win32/wide_text.h"

#include <windows.h>

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const int size = static_cast<int>(utf8.size());
  // Passing a null buffer asks only for the needed length, and the explicit size means no
  // terminator is counted.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty())
    return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t *buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::wstring text = n != 0 && buffer ? std::wstring(buffer, n) : std::wstring();
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is released with
  // LocalFree.
  if (buffer)
    LocalFree(buffer);
  // Strips the trailing line break and spaces the system text ends with.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  // Without a message, code 87 would give "error 87".
  if (text.empty())
    return "error " + std::to_string(code);
  return WideToUtf8(text);
}

namespace {

class CWin32ErrorCategory : public std::error_category {
public:
  const char *name() const noexcept override { return "win32"; }
  std::string message(int code) const override { return SystemErrorText(static_cast<unsigned long>(code)); }
};

} // namespace

const std::error_category &Win32ErrorCategory() {
  // A single function-local static keeps one category object, so error_code comparisons by
  // category identity match.
  static const CWin32ErrorCategory category;
  return category;
}
