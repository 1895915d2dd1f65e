# Warnings for every target of the kit, and the sanitizer build used by the tests.
add_compile_options(-Wall -Wextra)

if(ZARVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build: every library with libFuzzer's coverage and the sanitizers; the harnesses
# link libFuzzer itself (tests/fuzz).
if(ZARVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZARVO_FUZZ needs clang's libFuzzer: configure with "
                            "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined -O1)
    add_link_options(-fsanitize=address,undefined)
endif()

# Environment for tests that run the kit's programs: sanitizer reports fail the test, and the
# umockdev preload is allowed in front of the ASan runtime.
set(ZARVO_TEST_ENV
    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_QPA_PLATFORM=offscreen")

# Hardening of the builds that are shipped: checked buffer functions, stack protector, and a
# relocation table made read-only once the loader has bound every symbol. Fortification needs
# the optimiser, so the debug build goes without it.
set(ZARVO_RELEASE_CONFIG "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${ZARVO_RELEASE_CONFIG}:-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
add_link_options("$<${ZARVO_RELEASE_CONFIG}:LINKER:-z,relro,-z,now>")
