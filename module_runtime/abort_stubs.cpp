// What the compiler and the library headers call where C++ would throw or
// a call has no target: plug-in code is built without exceptions, so each
// of these stops the process, as an exception escaping a host's call
// would. Each sits in a section of its own; the link keeps only the ones a
// module calls.
#include <cstdlib>

extern "C" {
void __cxa_pure_virtual() { std::abort(); }
void __cxa_deleted_virtual() { std::abort(); }
}

namespace std {
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_system_error(int) { std::abort(); }
}  // namespace std
