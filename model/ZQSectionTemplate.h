#pragma once
// Export of a planning product's report section settings (which report sections are selected,
// their custom names and order, and the manual sections), read from the product's registry key
// + "\Rpt", into "SectionTemplate" + ".kxr", ".rjr" or ".gqr" in a staging folder. The file holds
// one Str of the buffered files: selection part + "|" + names part, where the selection part ends
// with the manual sections after the marker "|%".
#include <string>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"

namespace zq {

// A registry value of the report section settings holds a character the export cannot read; the
// message names the product's key, the value and the position.
class ESectionSettingsError : public EConvertError {
public:
  using EConvertError::EConvertError;
};

// The text of the export for Product (PROD_KX, PROD_RJ or PROD_GQ) from the values of its "\Rpt"
// key. False, with Text untouched, when the key does not open for reading (or for another product).
// Raises ESectionSettingsError for a character of "SETTINGS" at a tested position that is not a
// decimal digit.
bool BuildSectionTemplateSettings(TProduct Product, std::string& Text);

// The values of a product's "\Rpt" key that the export reads (a missing value is empty).
struct TSectionTemplateValues {
  std::string Key;  // the key, for messages
  std::string Settings, RptOrd, RptNames, ManSec;
};
// The export's text of those values, as BuildSectionTemplateSettings makes it; empty for another
// product. Raises ESectionSettingsError as BuildSectionTemplateSettings.
std::string SectionTemplateText(TProduct Product, const TSectionTemplateValues& Values);

// Name of the export file for Product: "SectionTemplate.kxr", ".rjr" or ".gqr"; empty for another
// product.
std::string SectionTemplateFileName(TProduct Product);

// Writes StagingDir + SectionTemplateFileName(Product) when the product's "\Rpt" key opens for
// reading; returns false (and writes nothing) when it does not. StagingDir ends with a path
// delimiter. Raises ESectionSettingsError as BuildSectionTemplateSettings, and the writer's
// error when the file cannot be written.
bool WriteSectionTemplateSettings(TProduct Product, const std::string& StagingDir);

}  // namespace zq
