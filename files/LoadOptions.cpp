#include "files/LoadOptions.h"

namespace modFunc {

bool FileIsHex = false;
bool FileCancelled = false;
int64_t FileOffset = 0;
int64_t BufferOffset = 0;

}  // namespace modFunc
