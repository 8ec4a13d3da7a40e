#pragma once

// The mouse button that went down over a control.
enum class MouseButton { Left, Right, Middle, Other };
