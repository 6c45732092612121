# Run at build time: copies the editor's font files (FONTS, separated by
# "|") into the bundle's resource folder DEST, failing on a missing one.
string(REPLACE "|" ";" fonts "${FONTS}")
foreach(font ${fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font file ${font} is missing: run scripts/setup to fetch the editor's fonts.")
  endif()
endforeach()
file(MAKE_DIRECTORY ${DEST})
file(COPY ${fonts} DESTINATION ${DEST})
