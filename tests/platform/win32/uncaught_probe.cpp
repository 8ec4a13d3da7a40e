// Ends with an exception that nothing catches, so that the test sees what the Windows programs'
// handler of uncaught exceptions prints (it comes with the platform layer).
#include <stdexcept>

int main() {
    throw std::runtime_error("the probe's own failure");
}
