# The browser build's executable: drivesim.js, drivesim.wasm, drivesim.worker.js (the threads)
# and drivesim.data (the content and the fonts, packed), with the page beside them, in build/web/.
set(DRIVESIM_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web")
set_target_properties(drivesim PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${DRIVESIM_WEB_OUT}")
target_link_options(drivesim PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -Wno-pthreads-mem-growth
  # The game's threads (stores' writer, scene loading, fetches) come from a pool made at start-up,
  # since a thread made later only starts once the main thread returns to the browser.
  -sPTHREAD_POOL_SIZE=12
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1
  # What SDL's emscripten back end calls in JavaScript, which a port would have declared.
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/cmake/web/sdl-deps.js" -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=drivesim_sdl_deps
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
  -sEXIT_RUNTIME=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf@/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
)
# The content is packed at link time: a changed file relinks.
file(GLOB_RECURSE drivesim_web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET drivesim APPEND PROPERTY LINK_DEPENDS ${drivesim_web_content} "${CMAKE_SOURCE_DIR}/cmake/web/sdl-deps.js")

add_custom_target(drivesim_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory "${DRIVESIM_WEB_OUT}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/app/web/index.html" "${DRIVESIM_WEB_OUT}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/app/web/page.js" "${DRIVESIM_WEB_OUT}/page.js"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/app/web/serve.py" "${DRIVESIM_WEB_OUT}/serve.py"
  DEPENDS "${CMAKE_SOURCE_DIR}/app/web/index.html" "${CMAKE_SOURCE_DIR}/app/web/page.js" "${CMAKE_SOURCE_DIR}/app/web/serve.py"
  COMMENT "The page of the browser build")
target_sources(drivesim_window PRIVATE "${CMAKE_SOURCE_DIR}/app/web/PageExit.cpp" "${CMAKE_SOURCE_DIR}/app/web/PageInput.cpp")

option(DRIVESIM_WEB_TESTS "Build the browser build's own tests (run under node)" ON)
if(DRIVESIM_WEB_TESTS)
  include(${CMAKE_SOURCE_DIR}/cmake/web/WebTests.cmake)
endif()
