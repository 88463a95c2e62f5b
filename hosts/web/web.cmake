# The web page (make web): the editor compiled with Emscripten into
# sfxed.js + sfxed.wasm, the chip into sfxchip.wasm for the audio worklet,
# and the page's own files, all in the build folder.
#
# The chip is AdPlug's, compiled from the source of Debian's adplug package
# at the version of the installed libadplug-dev, so that the page runs the
# very emulators the desktop links (Nuked OPL3 by default); the tools'
# spectra are KISS FFT's, from the source of Debian's kissfft package at the
# version of the installed libkissfft-dev (Debian's emscripten cannot link
# FFTW, which sfxtool uses). The sources are fetched by
# scripts/fetch-debian-source with apt's own tools, into this build folder
# and with a private apt configuration; the repository carries no copy of
# either.

set(SFXED_WEB_OUTPUT "${CMAKE_BINARY_DIR}" CACHE PATH "Where the page's files go")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${SFXED_WEB_OUTPUT})

set(SFXED_HOST_BUILD "" CACHE PATH "The host build folder, whose generated/rom_font.inc the page uses")
if(NOT EXISTS "${SFXED_HOST_BUILD}/generated/rom_font.inc")
  message(FATAL_ERROR "The web build needs the font table of a host build: -DSFXED_HOST_BUILD=<build> (make web does it)")
endif()

# debian_source(VARIABLE BINARY_PACKAGE FILE): the unpacked source tree of
# the Debian package that built BINARY_PACKAGE, at its installed version,
# in VARIABLE; SFXED_<VARIABLE> names a tree of one's own instead.
function(debian_source variable binary file)
  set(SFXED_${variable} "" CACHE PATH "An unpacked source tree of what built ${binary} (empty: fetch Debian's)")
  if(NOT SFXED_${variable} STREQUAL "")
    set(${variable} ${SFXED_${variable}} PARENT_SCOPE)
    return()
  endif()
  execute_process(
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/fetch-debian-source ${CMAKE_BINARY_DIR}/debian-source ${binary} ${file}
    OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "Cannot get the source of Debian's package of ${binary} (see above)")
  endif()
  set(${variable} ${tree} PARENT_SCOPE)
endfunction()

debian_source(ADPLUG_SOURCE libadplug-dev src/nukedopl.c)
debian_source(KISSFFT_SOURCE libkissfft-dev kiss_fftr.c)
message(STATUS "AdPlug's emulators from ${ADPLUG_SOURCE}, KISS FFT from ${KISSFFT_SOURCE}")
# The code includes <adplug/...> and <kissfft/...> as on the desktop, where
# Debian installs the headers there.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian-include)
file(CREATE_LINK ${ADPLUG_SOURCE}/src ${CMAKE_BINARY_DIR}/debian-include/adplug SYMBOLIC)
file(CREATE_LINK ${KISSFFT_SOURCE} ${CMAKE_BINARY_DIR}/debian-include/kissfft SYMBOLIC)

# --------------------------------------------------------------- the chip
# Nuked OPL3 (the default, and the tools' only one), and MAME's and Woody's.
enable_language(C)
add_library(adplug_nuked STATIC ${ADPLUG_SOURCE}/src/nukedopl.c ${ADPLUG_SOURCE}/src/nemuopl.cpp)
add_library(adplug_emulators STATIC ${ADPLUG_SOURCE}/src/fmopl.c ${ADPLUG_SOURCE}/src/emuopl.cpp
  ${ADPLUG_SOURCE}/src/woodyopl.cpp)
target_link_libraries(adplug_emulators PUBLIC adplug_nuked)
foreach(emulators adplug_nuked adplug_emulators)
  # Their code as AdPlug ships it: its warnings are not ours to mend.
  target_compile_options(${emulators} PRIVATE -w -fno-exceptions)
  # Included as the desktop includes the installed headers: as the system's.
  target_include_directories(${emulators} SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/debian-include)
endforeach()

# KISS FFT's real transform, in double precision as sfxtool's FFTW.
add_library(kissfft STATIC ${KISSFFT_SOURCE}/kiss_fft.c ${KISSFFT_SOURCE}/kiss_fftr.c)
target_compile_options(kissfft PRIVATE -w)
target_compile_definitions(kissfft PUBLIC kiss_fft_scalar=double)
target_include_directories(kissfft SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/debian-include)

add_executable(sfxchip hosts/web/chip_worklet.cpp opl/opl_renderer.cpp opl/opl_emulator.cpp opl/plain_opl2.cpp
  opl/nuked_opl.cpp opl/emulator_list.cpp)
set_target_properties(sfxchip PROPERTIES SUFFIX ".wasm")
target_include_directories(sfxchip PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(sfxchip PRIVATE -fno-exceptions)
target_link_libraries(sfxchip PRIVATE adplug_emulators)
# A module with no JavaScript around it: the worklet instantiates it itself.
target_link_options(sfxchip PRIVATE -sSTANDALONE_WASM --no-entry -sTOTAL_STACK=256KB -sINITIAL_MEMORY=4MB)

# ------------------------------------------------------------- the editor
file(GLOB WEB_CORE_SOURCES CONFIGURE_DEPENDS
  app/*.cpp sound/*.cpp files/*.cpp screen/*.cpp editor/*.cpp bank/*.cpp machine/*.cpp dos/*.cpp
  hosts/common/*.cpp)
add_executable(sfxed ${WEB_CORE_SOURCES} app/main/web/sfxed_web.cpp host/host_file.cpp host/host_clock.cpp host/line_reader.cpp
  hosts/web/web_backend.cpp)
set_target_properties(sfxed PROPERTIES SUFFIX ".js")
target_include_directories(sfxed PRIVATE ${CMAKE_SOURCE_DIR} ${SFXED_HOST_BUILD}/generated)
# The program ends by an exception that its runner catches (dosExit).
target_compile_options(sfxed PRIVATE -fexceptions)
set(WEB_HOST_LIBRARY ${CMAKE_SOURCE_DIR}/hosts/web/web_host.js)
# The program's main loop never returns: it gives the browser its turn
# inside the platform calls that wait (sfxHostWait) and while the drive is
# copied into the browser's storage (sfxHostKeepDrive), by Asyncify.
target_link_options(sfxed PRIVATE
  -fexceptions
  -sMODULARIZE=1 -sEXPORT_NAME=createSfxed -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['sfxHostWait','sfxHostKeepDrive']" -sASYNCIFY_STACK_SIZE=65536
  "-sEXPORTED_FUNCTIONS=['_main','_sfxBankText','_sfxBankName','_sfxEffectTable','_sfxCurrentEffect']"
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','UTF8ToString','addRunDependency','removeRunDependency']"
  -lidbfs.js --js-library ${WEB_HOST_LIBRARY})
set_property(TARGET sfxed APPEND PROPERTY LINK_DEPENDS ${WEB_HOST_LIBRARY})

# ------------------------------------------------------------- the tools
# The bank library, the DOS name rules and sfxtool's sound design, renders
# and exports, for the page's worker (tools/sfxtool/web/page_tools.cpp).
set(SFXTOOL ${CMAKE_SOURCE_DIR}/tools/sfxtool)
file(GLOB WEB_BANK_SOURCES CONFIGURE_DEPENDS bank/*.cpp)
file(GLOB WEB_INSTRUMENT_SOURCES CONFIGURE_DEPENDS instruments/*.cpp)
add_executable(sfxtools tools/sfxtool/web/page_tools.cpp ${WEB_BANK_SOURCES} dos/dos_names.cpp
  opl/opl_emulator.cpp opl/plain_opl2.cpp opl/nuked_opl.cpp ${SFXTOOL}/web/nuked_only.cpp opl/envelope.cpp opl/voice.cpp
  ${SFXTOOL}/render/render.cpp host/parallel_work.cpp
  ${SFXTOOL}/design/recipes.cpp ${SFXTOOL}/design/variation.cpp ${SFXTOOL}/design/design_adapters.cpp
  ${SFXTOOL}/design/field_ranges.cpp ${SFXTOOL}/design/slot_effects.cpp ${SFXTOOL}/design/levels.cpp
  ${SFXTOOL}/export/dro_vgm.cpp ${SFXTOOL}/export/header.cpp
  ${WEB_INSTRUMENT_SOURCES} ${SFXTOOL}/render/wav_file.cpp
  ${SFXTOOL}/picture/plot_numbers.cpp ${SFXTOOL}/picture/spectrogram.cpp ${SFXTOOL}/design/spectrum.cpp
  ${SFXTOOL}/web/spectrum_kissfft.cpp)
set_target_properties(sfxtools PROPERTIES SUFFIX ".js")
target_include_directories(sfxtools PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(sfxtools PRIVATE adplug_nuked kissfft)
# Built for size: the tools answer a click, and a render of 10 s takes as
# long at -Oz as at -O3 within a few per cent (the chip itself, shared with
# the worklet, stays at -O3), while the module is a third smaller.
target_compile_options(sfxtools PRIVATE -Oz)
target_compile_options(kissfft PRIVATE -Oz)
target_link_options(sfxtools PRIVATE -Oz
  -sMODULARIZE=1 -sEXPORT_NAME=createSfxtools -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=['_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8']")

# --------------------------------------------------------- the page's files
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hosts/web/page/*)
set(WEB_PAGE_OUTPUTS "")
foreach(f ${WEB_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${SFXED_WEB_OUTPUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${SFXED_WEB_OUTPUT}/${name}
    DEPENDS ${f})
  list(APPEND WEB_PAGE_OUTPUTS ${SFXED_WEB_OUTPUT}/${name})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WEB_PAGE_OUTPUTS})
