# tovik_floored_library on the fixture tree (cmake -P), a copy of it for
# each case: floors that hold pass their floors test; a floor that reaches
# one beside its row and a header that climbs to a floor above fail it,
# with a line that names what was reached; a source beside the folders and
# a folder without a row stop the configuration, saying which; headers
# included by their floor's name reach no floor a row reached before a
# reconfiguration took it out. FIXTURE:
# the tree; FLOORS: cmake/TovikFloors.cmake; WORK: an empty folder; CXX:
# the compiler.
cmake_minimum_required(VERSION 3.18)
set(failed FALSE)
# check(case configures passes said [cmake options]): the case's copy
# configures or not, its floors test passes or not, and a line says said.
function(check case configures passes said)
  set(build ${WORK}/${case}/build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/${case}/src -B ${build} ${ARGN}
                          -DCMAKE_CXX_COMPILER=${CXX} -DTOVIK_FLOORS=${FLOORS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(configured TRUE)
  else()
    set(configured FALSE)
  endif()
  # CMake folds a long message over lines.
  string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
  if(NOT configured STREQUAL configures)
    message("FAILED: ${case}: the fixture ${configured} configures, expected ${configures}:\n${out}")
    set(failed TRUE PARENT_SCOPE)
  elseif(configured AND passes AND NOT status EQUAL 0)
    message("FAILED: ${case}: the floors test refused floors that hold:\n${out}")
    set(failed TRUE PARENT_SCOPE)
  elseif(configured AND NOT passes AND status EQUAL 0)
    message("FAILED: ${case}: the floors test let it pass:\n${out}")
    set(failed TRUE PARENT_SCOPE)
  elseif(said AND NOT flat MATCHES "${said}")
    message("FAILED: ${case}: no line says \"${said}\":\n${out}")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()
function(copy case)
  file(REMOVE_RECURSE ${WORK}/${case})
  file(COPY ${FIXTURE}/ DESTINATION ${WORK}/${case}/src)
endfunction()

copy(holds)
check(holds TRUE TRUE "")

copy(beside)
check(beside TRUE FALSE "FAILED: floor side reaches mid.h, which its row does not allow" -DBESIDE=ON)

copy(climbs)
file(READ ${WORK}/climbs/src/low/low.h low)
string(REPLACE "int Low();" "#include \"mid.h\"\nint Low();" low "${low}")
file(WRITE ${WORK}/climbs/src/low/low.h "${low}")
check(climbs TRUE FALSE "FAILED: low.h does not compile on floor low")

copy(stray)
file(WRITE ${WORK}/stray/src/stray.cpp "int Stray() { return 0; }\n")
check(stray FALSE FALSE "stray.cpp lies on no floor")

copy(rowless)
file(WRITE ${WORK}/rowless/src/top/top.h "int Top();\n")
check(rowless FALSE FALSE "top is on no floor")

# Included by their floor's name: side first stands on mid, then, in the
# same build folder, on low alone; mid is out of its reach again.
copy(reconfigured)
foreach(header mid/mid.h side/side.h)
  file(READ ${WORK}/reconfigured/src/${header} text)
  string(REPLACE "#include \"low.h\"" "#include \"low/low.h\"" text "${text}")
  file(WRITE ${WORK}/reconfigured/src/${header} "${text}")
endforeach()
check(reconfigured TRUE TRUE "" -DNAMED_FLOORS=ON -DSIDE_ON_MID=ON)
check(reconfigured TRUE TRUE "" -DNAMED_FLOORS=ON -DSIDE_ON_MID=OFF)

if(failed)
  message(FATAL_ERROR "tovik_floored_library does not hold the floors")
endif()
message("tovik_floored_library holds the fixture's floors and refuses a floor beside its row, a header that climbs, a source beside the folders, a folder without a row and a floor a reconfiguration took out of reach")
