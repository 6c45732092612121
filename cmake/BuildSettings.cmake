# Compile settings that several targets share, each stated once and taken by
# linking the interface target (PRIVATE, so nothing spreads to dependants).

# Code that goes into the bundle keeps its symbols hidden: the module exports
# only its entry points.
add_library(zarvelo_hidden_symbols INTERFACE)
target_compile_options(zarvelo_hidden_symbols INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)

# The audio path is optimised fully whatever the build type: its conversion
# and processing loops are meant to vectorise.
add_library(zarvelo_optimised INTERFACE)
target_compile_options(zarvelo_optimised INTERFACE -O3)

# The editor's fonts in the source tree (scripts/setup fetches them): the
# bundle copies them into its resources, and the tools, tests and benchmarks
# that draw or measure text without a bundle read them where they are.
set(ZARVELO_FONTS_DIR ${CMAKE_SOURCE_DIR}/resources/fonts)
add_library(zarvelo_fonts_dir INTERFACE)
target_compile_definitions(zarvelo_fonts_dir INTERFACE ZARVELO_FONTS_DIR="${ZARVELO_FONTS_DIR}")
