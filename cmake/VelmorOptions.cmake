# Shared compile settings, applied per target through velmor_options: warnings, the Qt
# definitions every target of ours builds with, and the optional sanitizers.
add_library(velmor_options INTERFACE)
# GCC 12 reports members left out of a designated initializer as missing; they take their defaults.
target_compile_options(velmor_options INTERFACE
  -Wall -Wextra -Wshadow -Wold-style-cast -Woverloaded-virtual -Wno-missing-field-initializers)
if(VELMOR_WERROR)
  target_compile_options(velmor_options INTERFACE -Werror)
endif()
# Texts reach QString only through QStringLiteral, QLatin1String, tr() or an explicit
# conversion; `signals`, `slots` and `emit` are spelt Q_SIGNALS, Q_SLOTS and Q_EMIT.
target_compile_definitions(velmor_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)
if(VELMOR_SANITIZE)
  target_compile_options(velmor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velmor_options INTERFACE -fsanitize=address,undefined)
endif()
