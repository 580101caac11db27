# Standard C++ without compiler extensions, for every target.
set(CMAKE_CXX_EXTENSIONS OFF)

# velto_options: what every target gets (the program, the tools, the tests and the benchmarks): the language
# level, the warnings and the Qt safety macros. The program's libraries pass it on to whatever links them.
add_library(velto_options INTERFACE)
target_compile_features(velto_options INTERFACE cxx_std_20)
target_compile_options(velto_options INTERFACE -Wall -Wextra -pedantic -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(velto_options INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER
    # Nothing deprecated up to the oldest Qt the program is built with (Debian 12: Qt 6.4).
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(VELTO_WERROR)
    target_compile_options(velto_options INTERFACE -Werror)
endif()
if(VELTO_SANITIZE)
    target_compile_options(velto_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(velto_options INTERFACE -fsanitize=address,undefined)
endif()

# velto_program_options: the program, its tools and the benchmarks. Every text is built on purpose
# (QStringLiteral, QLatin1String, fromUtf8), never from a bare char pointer. Linked privately (see
# velto_use_program_options), so it does not reach the tests through the libraries they link.
add_library(velto_program_options INTERFACE)
target_link_libraries(velto_program_options INTERFACE velto_options)
target_compile_definitions(velto_program_options INTERFACE QT_NO_CAST_FROM_ASCII)

# velto_use_program_options(<dir>): links velto_program_options privately into every library and executable
# defined in <dir> and below, so a target added there later gets it too. Call it after the add_subdirectory.
function(velto_use_program_options dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
            target_link_libraries(${target} PRIVATE velto_program_options)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        velto_use_program_options(${subdir})
    endforeach()
endfunction()

# velto_test_options: the tests, which may build texts from string literals (but not from other char pointers).
add_library(velto_test_options INTERFACE)
target_link_libraries(velto_test_options INTERFACE velto_options)
target_compile_definitions(velto_test_options INTERFACE QT_RESTRICTED_CAST_FROM_ASCII)
