# Writes the AppStream metadata from its template: corvelle_write_metainfo(TEMPLATE OUTPUT
# SCREENSHOT_URL), with CORVELLE_DESKTOP_ID, PROJECT_VERSION and CORVELLE_RELEASE_DATE set.
# The screenshot, the README's picture of the main window, needs a web address, which
# software centres fetch; without one the metadata has no screenshot rather than a made-up
# address. Run as a script (cmake -P) with the same names given by -D, it writes one file.

# The type of the set-up files, which the metadata, the desktop entry and the shared-mime-info
# file name.
set(CORVELLE_SETUP_MIME_TYPE application/x-corvelle-setup)

function(corvelle_write_metainfo template output screenshot_url)
  set(CORVELLE_SCREENSHOTS "")
  if(screenshot_url)
    # The address is XML text: its ampersands and angle brackets become entities.
    string(REPLACE "&" "&amp;" url "${screenshot_url}")
    string(REPLACE "<" "&lt;" url "${url}")
    string(REPLACE ">" "&gt;" url "${url}")
    string(CONCAT CORVELLE_SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The main window as it starts: an 8 kHz tone sampled at 44.1 kHz with 16 bits</caption>\n"
      "      <image>${url}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  corvelle_write_metainfo("${TEMPLATE}" "${OUTPUT}" "${SCREENSHOT_URL}")
endif()
