/*
 * Decodes a vgroup front to back with one cursor, so the order of the reads is the stored layout.
 */
#include "hdf4/vgroup.h"

#include "hdf4/byte_cursor.h"

namespace tervanta {

ReadResult<Vgroup> ParseVgroup(Bytes bytes, std::uint64_t at) {
    const std::string where = "the vgroup at byte " + std::to_string(at);
    ByteCursor cursor(bytes);
    const std::uint16_t count = cursor.U16();
    // Each element takes 4 bytes, so a count of 3 in 11 bytes is refused before the resize.
    if (std::size_t{count} * 4 > bytes.size())
        return ReadResult<Vgroup>::Failure(where + " claims " + std::to_string(count) + " elements in " +
                                           std::to_string(bytes.size()) + " bytes");
    Vgroup vgroup;
    vgroup.entries.resize(count);
    // Every tag is stored before the first reference, hence two passes.
    for (VgroupEntry& entry : vgroup.entries) entry.tag = cursor.U16();
    for (VgroupEntry& entry : vgroup.entries) entry.reference = cursor.U16();
    vgroup.name = cursor.CountedText();
    vgroup.vgroupClass = cursor.CountedText();
    if (cursor.cutShort()) return ReadResult<Vgroup>::Failure(where + " ends before its class name");
    return vgroup;
}

}  // namespace tervanta
