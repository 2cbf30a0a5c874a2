#pragma once
// The oldest layout of actions.lst (versions 3 and 4): one record of fixed settings per profile with
// bit masks of the kinds that run on bad and good results, turned into profiles of actions.
#include <cstdint>

#include "core/files/list_file_stream.h"

namespace nv {

class TActionsList;

// Reads profile records up to the end of the stream (positioned after the version and the count,
// no key) and adds each as a new profile with a new id; a repeated name is dropped. Mail actions get
// mailTemplateId.
void ReadLegacyActionProfiles(TFileStreamEx& stream, TActionsList& into, int32_t mailTemplateId);

}  // namespace nv
