#pragma once
// Exceptions of the library. Every error the library raises derives from zq::Exception and carries
// the message text that the caller shows to the user or turns into a placeholder.
#include <stdexcept>
#include <string>

namespace zq {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
  std::string Message() const { return what(); }
};

// A text that is not a number, a date that does not exist, and similar conversion failures.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// An index or a size outside the allowed range.
class ERangeError : public Exception {
public:
  using Exception::Exception;
};

// A list operation on a position that does not exist.
class EListError : public Exception {
public:
  using Exception::Exception;
};

// A file or folder operation of the operating system failed.
class EFileError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace zq
