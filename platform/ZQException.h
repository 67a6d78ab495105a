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

// Reached a call into a subsystem that is not built yet.
class EPending : public Exception {
public:
  explicit EPending(const std::string& what) : Exception("Not built yet: " + what) {}
};

}  // namespace zq

// Marks the least body of a routine whose subsystem is not built yet; throws EPending when reached.
#define ZQ_PENDING(name) throw ::zq::EPending(name)
