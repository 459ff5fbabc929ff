#pragma once

// A data set as the SD interface stores it: a vgroup of class "Var0.0" named after it holding
// its numeric data group (tag 720), which lists the dimension record (tag 701, the rank, the
// dimensions and the number type's reference), the number type (tag 106) and the data (tag
// 702); and its attributes, vdatas of class "Attr0.0" in the same vgroup.

#include <string_view>

#include "hdf4/byte_source.h"
#include "hdf4/data_descriptors.h"
#include "hdf4/data_set.h"
#include "hdf4/read_result.h"
#include "hdf4/vgroup.h"

namespace tervanta {

inline constexpr std::string_view kDataSetClass = "Var0.0";

// The data set whose vgroup that is, with its attributes and where its values are; a data set
// whose values could not fit in the file is refused.
ReadResult<DataSetInfo> ReadDataSet(ByteSource& source, const DataDescriptors& descriptors, const Vgroup& vgroup);

}  // namespace tervanta
