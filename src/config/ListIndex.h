#pragma once

// The entry a list selects for a stored or asked-for index: the index when the list has that
// entry (0..count-1), else -1 (no entry selected).
constexpr int IndexOrNone(int index, int count) {
    return index >= 0 && index < count ? index : -1;
}
