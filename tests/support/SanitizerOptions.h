#pragma once
// Run-time options of the sanitizers for the test programs of the sanitizer build, compiled
// in so that every run of a test program (test discovery, ctest, a run by hand) checks the
// same way; options in ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still take precedence.
// Include this in exactly one source of a program: the one that holds main.
//
// Any finding ends the program with a non-zero exit: memory errors and leaks (AddressSanitizer
// and its leak checker) as well as undefined behaviour (the build already makes every check
// of UndefinedBehaviorSanitizer fatal; here it prints the stack of the finding as well).

#if defined(CORVELLE_SANITIZE_OPTIONS)

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
           ":strict_init_order=1:strict_string_checks=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

} // extern "C"

#endif
