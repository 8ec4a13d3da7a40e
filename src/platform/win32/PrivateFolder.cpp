#include "platform/PrivateFolder.h"

#include <windows.h>

// With the access list that the parent passes on. The one folder the program makes is its own in
// this user's roaming application-data folder (%APPDATA%), and so open to this user alone (with
// the system and the administrators, as every folder of a user's profile is).
bool MakePrivateFolder(const FilePath& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}
