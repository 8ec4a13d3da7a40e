#pragma once

#include "platform/FilePath.h"

// Makes the folder `path`, whose parent must exist, open to this user alone. False when it could
// not be made, also when something is there already.
bool MakePrivateFolder(const FilePath& path);
