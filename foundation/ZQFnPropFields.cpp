/*
 * Forwards each number codec to one library conversion, so the codec templates in the header need
 * only plain declarations.
 */
#include "foundation/ZQFnPropFields.h"

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"

namespace zq::propcodec {

std::string EncodeInt(std::int64_t v) { return IntToStr(v); }

std::int64_t DecodeInt(const std::string& entry, double def) {
  // The default is cut toward zero before use, so 2.9 falls back to 2.
  return StrToIntDef(entry, static_cast<int>(def));
}

std::string EncodeInt62(std::uint32_t v) { return IntToStr62(v, 0); }

std::int32_t DecodeInt62(const std::string& entry) { return StrToInt62(entry); }

std::string EncodeFloat(double v) { return FloatToStrDot(v); }

double DecodeFloat(const std::string& entry, double def) { return StrToFloatDefDot(entry, def); }

}  // namespace zq::propcodec
