#pragma once

// The SD interface stores an attribute as a vdata of class "Attr0.0" named after it: one field
// whose records hold the values (a text is one record of as many characters).

#include <string_view>

#include "hdf4/byte_source.h"
#include "hdf4/data_descriptors.h"
#include "hdf4/data_set.h"
#include "hdf4/read_result.h"
#include "hdf4/vdata.h"

namespace tervanta {

inline constexpr std::string_view kAttributeClass = "Attr0.0";

// The values of the attribute whose vdata has that description, read as the descriptor found.
ReadResult<Attribute> ReadAttribute(ByteSource& source, const DataDescriptors& descriptors,
                                    const DataDescriptor& descriptionElement, const VdataDescription& description);

}  // namespace tervanta
