# One interface target carries the language level, warnings and Qt safety macros for every target.
add_library(velto_options INTERFACE)
target_compile_features(velto_options INTERFACE cxx_std_20)
target_compile_options(velto_options INTERFACE -Wall -Wextra -pedantic -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(velto_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)
if(VELTO_WERROR)
    target_compile_options(velto_options INTERFACE -Werror)
endif()
if(VELTO_SANITIZE)
    target_compile_options(velto_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(velto_options INTERFACE -fsanitize=address,undefined)
endif()
